/*
 * Checks the accessor against a scripted transport: the device tests queue replies, make a call,
 * then inspect the error code, the results and the bytes sent. Fixture ties the accessor to that
 * transport and to a clock that merely records sleeps, so retry pauses cost no real time. Replies
 * have to be queued before the call that consumes them. Get replies are built as plain blocks,
 * then framed and enciphered, while enciphered request bodies are deciphered before their fields
 * are compared. The last tests need no device and cover number parsing, error names and record
 * printing.
 */
#include "Listernak/DeviceAccess/PlovAccess/ScannerAccessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "Listernak/DeviceAccess/PABBytes.h"
#include "Listernak/DeviceAccess/PABRequest.h"
#include "Listernak/DeviceAccess/testing/ScriptedTransport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using lstktest::ScriptedReply;
using lstktest::ScriptedTransport;
using Scanner::Transport;

// Sleeps recorded, time moving on only by them.
class RecordingClock final : public Scanner::WaitClock {
public:
    std::uint64_t TickCount() override { return ticks_; }
    void SleepMilliseconds(int milliseconds) override {
        // Ticks run at 60 a second: a sleep of 1000 ms adds 60 and one of 500 ms adds 30. Integer
        // division drops the remainder, so a sleep of 16 ms or less adds none.
        ticks_ += static_cast<std::uint64_t>(milliseconds) * 60 / 1000;
        sleeps.push_back(milliseconds);
    }
    std::vector<int> sleeps;

private:
    std::uint64_t ticks_ = 100;
};

// One parameter block serves both directions: Deciphered opens what the accessor sent, and
// GetReply enciphers what it is going to read.
Transport::ParameterBlock Cipher() {
    Transport::ParameterBlock block;
    block.commandFlags = Transport::ParameterBlock::kEncryptFlag;
    return block;
}

// Takes its own copy, because the decryption works in place and the transport's record of the body
// should stay as sent.
Bytes Deciphered(Bytes body) {
    Cipher().DecryptData(body.data(), static_cast<std::uint32_t>(body.size()));
    return body;
}

ScriptedReply Status(std::uint8_t status) {
    ScriptedReply reply;
    // The status travels in the third header byte; the tests use 0 for success, 0x08 for busy,
    // 0x09 for scanning and 0x18 for a reservation conflict.
    reply.header = {0, 0, status, 0, 0, 0, 0, 0};
    return reply;
}

// A get reply as the device sends it: the length, the block, zeros to whole cipher blocks.
ScriptedReply GetReply(const Bytes& block) {
    Bytes plain(4, 0);
    // The length is that of the block before padding. A block of 200 bytes gets the prefix 200,
    // grows to 204 with it and is then padded to 208.
    PAB::Pack(plain.data(), static_cast<std::uint32_t>(block.size()));
    plain.insert(plain.end(), block.begin(), block.end());
    plain.resize((plain.size() + 7) & ~std::size_t{7}, 0);
    Cipher().EncryptData(plain.data(), plain.data(), static_cast<std::uint32_t>(plain.size()));
    ScriptedReply reply = Status(0);
    reply.data = plain;
    return reply;
}

// A record of fixed size: the id in bytes 0 and 1, the name from byte 2, zeros after it. The zero
// fill also ends the name, as strlen leaves the terminator out; a name must therefore stay under
// 88 characters.
Bytes FaxEntry(std::uint16_t id, const char* name) {
    Bytes entry(90, 0);
    PAB::Pack(entry.data(), id);
    std::memcpy(entry.data() + 2, name, std::strlen(name));
    return entry;
}

// Header 1 and one entries block of fax numbers; the checksum flag and sum as given.
Bytes FaxBlock(const std::vector<Bytes>& entries, std::uint8_t checksumFlag,
               std::optional<std::uint32_t> sum = std::nullopt) {
    // 14 bytes of header 1 plus 6 bytes of header 2 come before the first entry.
    std::size_t size = 20;
    for (const Bytes& entry : entries) size += entry.size();
    // Sized once: the header, the block's kind, first index and count, then the entries.
    Bytes block(size, 0);
    block[1] = 1;
    block[2] = 1;
    block[3] = checksumFlag;
    // Header 2 starts here: the kind, the info id, then the first index and the count as
    // big-endian pairs. Two entries give 18 and 19 the values 0 and 2.
    block[14] = 1;
    block[15] = PAB::kFaxNumber;
    block[17] = 1;
    block[18] = static_cast<std::uint8_t>(entries.size() >> 8);
    block[19] = static_cast<std::uint8_t>(entries.size());
    auto at = block.begin() + 20;
    for (const Bytes& entry : entries) at = std::copy(entry.begin(), entry.end(), at);
    // Has to follow the copying of the entries, since the sum runs over everything from byte 14
    // on. Header 1, which holds the sum itself at byte 10, is left out.
    PAB::Pack(block.data() + 10,
              sum.value_or(PAB::CalcCheckSum(block.data() + 14, block.size() - 14)));
    return block;
}

struct Fixture {
    Fixture() {
        auto owned = std::make_unique<ScriptedTransport>();
        // The raw pointer is taken before the move, which leaves `owned` empty. The accessor owns
        // the transport from then on, so the pointer is good only while the accessor lives.
        transport = owned.get();
        accessor = std::make_unique<Scanner::Accessor>(std::move(owned));
        accessor->SetWaitClock(&clock);
    }
    // The code the call failed with; 0 when it succeeded.
    template <class Call>
    std::int64_t CodeOf(Call&& call) {
        try {
            call();
        } catch (const MacUtilities::ErrorCodeException& e) {
            // Only error-code exceptions are turned into a number; any other type escapes and
            // fails the test.
            return e.GetErrorCode();
        }
        return 0;
    }
    // Declared before the accessor and therefore destroyed after it, so the clock pointer the
    // accessor was given never dangles.
    RecordingClock clock;
    ScriptedTransport* transport;
    std::unique_ptr<Scanner::Accessor> accessor;
};

TEST(ScannerAccessorTest, SetRequestsTravelBehindTheirLengthPaddedToWholeCipherBlocks) {
    // Packed sizes build up from 14 for header 1, 6 for a header 2 and 2 for an id: three ids give
    // 14 + 6 + 6 = 26. With the prefix that makes 30, rounded up to 32. The empty block's 20 + 4 =
    // 24 is already whole and gains no padding.
    const struct {
        std::size_t ids;  // deletions filed
        bool emptyBlock;  // one header 2 without records
        std::size_t packed;
        std::size_t travelling;
    } rows[] = {{0, false, 14, 24}, {0, true, 20, 24}, {1, false, 22, 32}, {3, false, 26, 32}};
    for (const auto& row : rows) {
        Fixture f;
        f.transport->Queue(Status(0));
        if (row.emptyBlock) {
            PAB::Request request(PAB::kSecurityNone, 0);
            request.insert(PAB::Header2(PAB::kInfoEntries, PAB::kEMail, 0, 0));
            f.accessor->SetPAB(request);
        } else {
            PAB::IDList ids;
            for (std::size_t i = 0; i < row.ids; ++i)
                ids.push_back(static_cast<std::uint16_t>(i + 1));
            f.accessor->DeleteAndSetPABDataEntry(PAB::kSecurityNone, 0, PAB::kFaxNumber, ids, {});
        }
        ASSERT_EQ(f.transport->Sent().size(), 1u);
        const auto& sent = f.transport->Sent()[0];
        EXPECT_EQ(sent.header[1], Transport::kSetPAB);
        EXPECT_EQ(PAB::Scaler<std::uint32_t>(sent.header.data(), 4), row.travelling);
        const Bytes plain = Deciphered(sent.body);
        ASSERT_EQ(plain.size(), row.travelling);
        EXPECT_EQ(PAB::Scaler<std::uint32_t>(plain.data(), 0), row.packed);
        // The block starts with its count of headers 2. All deletions share one header, so the
        // count is 1 for three ids too, and 0 only when nothing was filed.
        EXPECT_EQ(PAB::Scaler<std::uint16_t>(plain.data(), 4), row.packed == 14 ? 0 : 1);
        for (std::size_t i = 4 + row.packed; i < plain.size(); ++i) EXPECT_EQ(plain[i], 0) << i;
    }
}

TEST(ScannerAccessorTest, DeleteAndSetSendsTheDeletionBlockBeforeTheEntries) {
    Fixture f;
    f.transport->Queue(Status(0));
    PAB::Info::list records;
    records.insert(new PAB::FaxNumberInfo(9, "Nine", "099", 0));
    f.accessor->DeleteAndSetPABDataEntry(PAB::kSecurityFax, 1234, PAB::kFaxNumber, {3, 5}, records);
    const Bytes plain = Deciphered(f.transport->Sent().at(0).body);
    // Skips the length prefix, so the offsets below count from the start of header 1.
    const std::uint8_t* block = plain.data() + 4;
    EXPECT_EQ(PAB::Scaler<std::uint16_t>(block, 0), 2);      // two headers 2
    EXPECT_EQ(PAB::Scaler<std::uint16_t>(block, 4), 2);      // security check
    EXPECT_EQ(PAB::Scaler<std::uint32_t>(block, 6), 1234u);  // passcode
    // Kind 2 for deletions, info id 3, first index 0, count 2, then the ids 3 and 5 as 16-bit
    // values. The entries block follows directly at 14 + 6 + 4 = 24.
    EXPECT_EQ(Bytes(block + 14, block + 24), (Bytes{2, 3, 0, 0, 0, 2, 0, 3, 0, 5}));
    EXPECT_EQ(Bytes(block + 24, block + 30), (Bytes{1, 3, 0, 0, 0, 1}));
    EXPECT_EQ(PAB::Scaler<std::uint16_t>(block, 30), 9);
}

TEST(ScannerAccessorTest, GetReplyChecksumAndBounds) {
    const Bytes one = FaxEntry(1, "One");
    const Bytes two = FaxEntry(2, "Two");
    // The checksum flag is 0, so the failure can come only from running out of bytes. After two
    // entries just the 4 padding bytes remain, too few for a third record of 90.
    Bytes overrun = FaxBlock({one, two}, 0);
    PAB::Pack(overrun.data() + 18, std::uint16_t{3});  // announces a third that never came
    const struct {
        const char* what;
        Bytes block;
        std::int64_t code;
        std::size_t records;
    } rows[] = {
        {"matching checksum", FaxBlock({one, two}, 1), 0, 2},
        {"no checksum, any sum", FaxBlock({one, two}, 0, 0xDEADBEEF), 0, 2},
        {"wrong checksum", FaxBlock({one, two}, 1, 0xDEADBEEF), 1018, 2},
        {"records past the bytes received", overrun, 1000, 2},
    };
    for (const auto& row : rows) {
        Fixture f;
        f.transport->Queue(GetReply(row.block));
        PAB::Info::list list;
        EXPECT_EQ(f.CodeOf([&] {
            f.accessor->GetPABDataEntry(PAB::kSecurityNone, 0, PAB::kFaxNumber, 1, 200, list);
        }),
                  row.code)
            << row.what;
        // Asserted rather than expected, because list[1] is read next. The failing rows hold two
        // records as well, since a failed get keeps what was already decoded.
        ASSERT_EQ(list.size(), row.records) << row.what;
        EXPECT_EQ(static_cast<const PAB::FaxNumberInfo*>(list[1])->Name.Text(), "Two");
        // The get asks for entries 1 to 200 of fax numbers, in a reply area for all of them.
        const auto& sent = f.transport->Sent().at(0);
        EXPECT_EQ(sent.replyCapacity, (14 + 6 + 200 * 90 + 4 + 7) & ~7u);
        const Bytes plain = Deciphered(sent.body);
        // Offset 18 is the 4-byte prefix plus the 14 bytes of header 1. The bytes read: entries,
        // fax numbers, first index 1, count 200.
        EXPECT_EQ(Bytes(plain.begin() + 18, plain.begin() + 24), (Bytes{1, 3, 0, 1, 0, 200}));
    }
}

// The IsPlov family: the block bare at offset 0, neither prefixed nor padded nor enciphered.
TEST(ScannerAccessorTest, PlovFamilyBlocksTravelBare) {
    auto owned = std::make_unique<ScriptedTransport>(true);
    ScriptedTransport* transport = owned.get();
    Scanner::Accessor accessor(std::move(owned));
    EXPECT_TRUE(accessor.IsPlov());
    ScriptedReply reply = Status(0);
    // The reply is the plain block, not run through GetReply. Its checksum flag is set, so the sum
    // must also come out right with the block at offset 0.
    reply.data = FaxBlock({FaxEntry(4, "Four")}, 1);
    transport->Queue(reply);
    PAB::Info::list list;
    accessor.GetPABDataEntry(PAB::kSecurityNone, 0, PAB::kFaxNumber, 1, 10, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(static_cast<const PAB::FaxNumberInfo*>(list[0])->ID, 4);
    const auto& sent = transport->Sent().at(0);
    EXPECT_EQ(sent.header[3], 0);  // no cipher
    // 14 + 6 bytes as packed; with prefix and padding it would have been 24.
    ASSERT_EQ(sent.body.size(), 20u);
    EXPECT_EQ(Bytes(sent.body.begin() + 14, sent.body.end()), (Bytes{1, 3, 0, 1, 0, 10}));
    EXPECT_EQ(sent.replyCapacity, 14u + 6 + 10 * 90);

    transport->Queue(Status(0));
    accessor.DeletePABDataEntry(PAB::kSecurityNone, 0, PAB::kFaxGroup, {2});
    // One deletion packs to 14 + 6 + 2 = 22 bytes, which is not a multiple of 8 and goes out
    // unrounded.
    EXPECT_EQ(transport->Sent().at(1).body.size(), 22u);
}

TEST(ScannerAccessorTest, SpecInfoOfAReplyWithoutBookInformationFails) {
    Fixture f;
    // Header 1 alone with no header 2 behind it, so decoding succeeds with an empty list and the
    // error comes from GetPABSpecInfo itself.
    Bytes empty(14, 0);
    empty[2] = 1;
    f.transport->Queue(GetReply(empty));
    int maxEntry = -1, currentEntry = -1;
    EXPECT_EQ(f.CodeOf([&] {
        f.accessor->GetPABSpecInfo(PAB::kSecurityNone, 0, PAB::kFaxNumber, maxEntry, currentEntry);
    }),
              1000);
    EXPECT_EQ(maxEntry, -1);

    Bytes book(14, 0);
    book[1] = 1;
    book[2] = 1;
    // Six bytes of header 2 with kind 0 and a count of 0, then the book record: maximum 6 and
    // current 2. The record is delivered although the count is 0.
    book.insert(book.end(), {0, PAB::kFaxGroup, 0, 0, 0, 0, 0, 6, 0, 2});
    f.transport->Queue(GetReply(book));
    f.accessor->GetPABSpecInfo(PAB::kSecurityNone, 0, PAB::kFaxGroup, maxEntry, currentEntry);
    EXPECT_EQ(maxEntry, 6);
    EXPECT_EQ(currentEntry, 2);
}

TEST(ScannerAccessorTest, TestUnitReadyRetries) {
    {  // busy twice, then ready: two pauses of a second
        Fixture f;
        f.transport->Queue(Status(0x08));
        f.transport->Queue(Status(0x08));
        f.transport->Queue(Status(0));
        f.accessor->TestUnitReady(false);
        EXPECT_EQ(f.transport->Sent().size(), 3u);
        EXPECT_EQ(std::count(f.clock.sleeps.begin(), f.clock.sleeps.end(), 1000), 2);
    }
    {  // scanning ends the call at once when asked to
        Fixture f;
        f.transport->Queue(Status(0x09));
        f.accessor->TestUnitReady(true);
        EXPECT_EQ(f.transport->Sent().size(), 1u);
    }
    {  // the 30th busy answer is passed on; another failure at once
        Fixture f;
        // Exactly as many replies as attempts; the size check below shows that no 31st command was
        // sent.
        for (int i = 0; i < 30; ++i) f.transport->Queue(Status(0x09));
        EXPECT_EQ(f.CodeOf([&] { f.accessor->TestUnitReady(false); }), 1007);
        EXPECT_EQ(f.transport->Sent().size(), 30u);
        // Unlike busy or scanning, this status is not retried: a single queued reply is enough to
        // end the call.
        f.transport->Queue(Status(0x81));
        EXPECT_EQ(f.CodeOf([&] { f.accessor->TestUnitReady(false); }), 1013);
    }
    {  // the idle procedure cancels before the next attempt
        Fixture f;
        f.transport->Queue(Status(0x08));
        int calls = 0;
        // Answers false on its first call and true from the second on, so the cancel comes during
        // the wait after the first busy reply. The call then fails with -128, the Mac code for a
        // user cancel, having sent one command.
        auto idle = [](void* data) { return ++*static_cast<int*>(data) > 1; };
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.CodeOf([&] { f.accessor->TestUnitReady(idle, &calls); }), -128);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("+"), std::string::npos);
        EXPECT_NE(err.find("throw : FILE=DeviceAccess/PlovAccess/ScannerAccessor, LINE=547"),
                  std::string::npos);
        EXPECT_EQ(f.transport->Sent().size(), 1u);
    }
}

TEST(ScannerAccessorTest, ReserverPassesTheThirdConflictOnAndReleasesOnlyWhatItReserved) {
    {
        Fixture f;
        for (int i = 0; i < 3; ++i) f.transport->Queue(Status(0x18));
        testing::internal::CaptureStderr();
        EXPECT_EQ(f.CodeOf([&] {
            Scanner::Reserver reserver(*f.accessor, Scanner::ReserveRequestType{}, "", "host",
                                       "user", "", "");
        }),
                  1008);
        // Attempts are numbered from 0, so retry=1 belongs to the second. The third conflict is
        // thrown without a message or a pause, which leaves two sleeps for three commands.
        EXPECT_NE(
            testing::internal::GetCapturedStderr().find("m_Accessor.Reserve failed. retry=1\n"),
            std::string::npos);
        ASSERT_EQ(f.transport->Sent().size(), 3u);  // no Initialize, no Release
        EXPECT_EQ(std::count(f.clock.sleeps.begin(), f.clock.sleeps.end(), 1000), 2);
    }
    {
        Fixture f;
        // The replies are used in order: a conflict, the successful reservation, Initialize, and
        // then a Release that answers busy.
        f.transport->Queue(Status(0x18));
        f.transport->Queue(Status(0));
        f.transport->Queue(Status(0));
        f.transport->Queue(Status(0x08));  // a failing release is swallowed
        testing::internal::CaptureStderr();
        {
            // The inner scope runs the destructor, and with it Initialize and Release, before the
            // sent commands are examined.
            Scanner::Reserver reserver(*f.accessor, static_cast<Scanner::ReserveRequestType>(1),
                                       "UTF-8", "scanhost", "alice", "staff", "pw");
            EXPECT_TRUE(reserver.IsReserved());
        }
        testing::internal::GetCapturedStderr();
        const auto& sent = f.transport->Sent();
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent[2].header[1], Transport::kInitialize);
        EXPECT_EQ(Bytes(sent[2].body.begin(), sent[2].body.end()), (Bytes{0, 0, 0, 0}));
        EXPECT_EQ(sent[3].header[1], Transport::kRelease);
        // The reservation body: request type in the high bits, then the texts at their places.
        const Bytes body = Deciphered(sent[1].body);
        // Request type 1 moved into the high four bits gives 0x10. The texts start at bytes 4, 38,
        // 72, 106 and 140, each 34 after the one before, and end with a zero byte.
        ASSERT_EQ(body.size(), 272u);
        EXPECT_EQ(body[0], 0x10);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[4])), "UTF-8");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[38])), "scanhost");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[72])), "alice");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[106])), "staff");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&body[140])), "pw");
    }
}

TEST(ScannerAccessorTest, StringToNumberReadsHexadecimalFirst) {
    // Digits that look decimal are still read as hexadecimal: "10" is 16 and "1234" is 4660.
    // Leading blanks are skipped, and text without a usable digit gives 0.
    const struct {
        const char* text;
        std::uint32_t value;
    } rows[] = {{"10", 16},  {"0", 0}, {"0x0B6E", 0x0B6E}, {"1234", 0x1234},
                {"none", 0}, {"", 0},  {"  7", 7},         {"0x", 0}};
    for (const auto& row : rows)
        EXPECT_EQ(Scanner::StringToNumber(row.text), row.value) << row.text;
    // The cast picks the overload; a bare nullptr would fit both pointer types and not compile.
    EXPECT_EQ(Scanner::StringToNumber(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(Scanner::StringToNumber(CFSTR("0730")), 0x730u);
    EXPECT_EQ(Scanner::StringToNumber(static_cast<CFStringRef>(nullptr)), 0u);
}

TEST(ScannerAccessorTest, ErrorNames) {
    EXPECT_STREQ(Scanner::GetErrorString(1008), "DEVICE_RESERVATION_CONFLICT");
    EXPECT_STREQ(Scanner::GetErrorString(1036), "INVALID_FILED_IN_PARAMETER_LIST");
    EXPECT_STREQ(Scanner::GetErrorString(static_cast<int>(0xE0004051)), "USB_TIMEOUT_ERROR");
    // Codes without a table entry answer null, among them 1018, which a checksum mismatch raises.
    for (const int unnamed : {0, 1, 1018, 1019, 1025, 1042}) {
        EXPECT_EQ(Scanner::GetErrorString(unnamed), nullptr) << unnamed;
    }
}

TEST(ScannerAccessorTest, RecordsPrintOneLabelledLinePerField) {
    std::ostringstream out;
    // Fields left unset print as 0, so each label still gets its line.
    Scanner::BlockHeaderData header;
    header.compression = 2;
    header.originalSize = 300;
    out << header;
    EXPECT_EQ(out.str(),
              "  ImageCompression       : 2 (0x2)\n"
              "  OriginalImageSize      : 300 (0x12c)\n"
              "  CompressedImageSize    : 0 (0x0)\n");
}

}  // namespace
