/*
 * Checks address-book requests byte by byte against hand-written blocks, then reads blocks back
 * through the two nested iterators. Packed turns a request into bytes, the Append helpers build
 * the expected or received bytes, and Walk collects the records of a block with their kinds. The
 * sizes follow one layout: 14 bytes of header 1 (10 in version 0), then for each block a 6-byte
 * header 2 and its records. Numbers are big-endian.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/PABIterator.h"
#include "Listernak/DeviceAccess/PABRequest.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sizes the buffer with GetPackedSize, so it also checks that Pack writes exactly that many bytes.
// EXPECT is needed because the ASSERT macros do not compile in a function that returns a value.
Bytes Packed(PAB::Request& request) {
    Bytes out(request.GetPackedSize());
    EXPECT_EQ(request.Pack(out), out.size());
    return out;
}

// Keeps the low 8 bits of each int, so the caller splits wider numbers, high byte first.
void Append(Bytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

// Writes a zero-padded field of fixed width. The text must not be longer than width, because
// std::copy does not check the end of the field.
void AppendText(Bytes& out, const std::string& text, std::size_t width) {
    Bytes field(width, 0);
    std::copy(text.begin(), text.end(), field.begin());
    out.insert(out.end(), field.begin(), field.end());
}

// A fax entry as the device sends it: 90 bytes, or 88 in version-0 blocks.
void AppendFax(Bytes& out, int id, const std::string& name, const std::string& number,
               bool version0) {
    Append(out, {id >> 8, id & 0xFF});
    AppendText(out, name, 34);
    AppendText(out, number, 52);
    // The fields before this take 2 + 34 + 52 = 88 bytes, so the flag is byte 88 of the entry.
    if (!version0) Append(out, {1, 0});
}

// kinds[i] belongs to records[i]; the records outlive the iterators that made them.
struct Walked {
    std::vector<int> kinds;  // GetInfoID of every record, in order
    std::vector<std::unique_ptr<PAB::Info>> records;
};

// Lets MalformedBlock through when a count or size runs past the end of the block.
Walked Walk(const Bytes& block) {
    const PAB::Header1 header1(block.data(), block.size());
    Walked walked;
    for (PAB::Header2Iterator blocks(header1, block.data(), block.size()); !blocks.IsEnd();
         blocks.Next()) {
        for (PAB::InfoIterator records(blocks); !records.IsEnd(); records.Next()) {
            // The kind is read first, because Release hands the record over.
            walked.kinds.push_back(records->GetInfoID());
            walked.records.push_back(records.Release());
        }
    }
    return walked;
}

TEST(PABRequest, GetRequestPacksToTwentyBytesWithTheSumOfItsHeader2) {
    PAB::Request request(PAB::kSecurityAdmin, 1234);
    request.insert(PAB::Header2(PAB::kInfoEntries, PAB::kFaxNumber, 1, 10));
    // Counts room for the reply as well: ten entries of 90 bytes make 920, while the request
    // itself packs to 20.
    EXPECT_EQ(request.CalcBufferSize(), 14u + 6 + 10 * 90);
    // Bytes 8 and 9 hold the password, 1234 = 0x04D2. Bytes 10 to 13 hold the checksum, the sum of
    // the 16-bit words after header 1: 0x0103 + 0x0001 + 0x000A = 0x010E.
    const Bytes expected = {0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x04, 0xD2,
                            0x00, 0x00, 0x01, 0x0E, 0x01, 0x03, 0x00, 0x01, 0x00, 0x0A};
    EXPECT_EQ(Packed(request), expected);
    EXPECT_EQ(PAB::Header2(PAB::kInfoEntries, PAB::kFaxNumber, 1, 10).CalcCheckSum(), 0x010Eu);
}

TEST(PABRequest, TwoFaxEntriesPackTo200Bytes) {
    PAB::Info::list records;
    records.insert(new PAB::FaxNumberInfo(7, "Alice", "0123", 1));
    records.insert(new PAB::FaxNumberInfo(9, "Bob", "0456", 0));
    PAB::Request request(PAB::kSecurityNone, 0);
    // Two entries of the same kind in a row share one block, so the expected bytes have a single
    // header 2 with Number 2.
    request.insert(records[0]);
    request.insert(records[1]);

    const Bytes packed = Packed(request);
    ASSERT_EQ(packed.size(), 200u);
    Bytes expected;
    Append(expected, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 2});
    AppendFax(expected, 7, "Alice", "0123", false);
    AppendFax(expected, 9, "Bob", "0456", false);
    // AppendFax writes flag 1 for both entries; these two lines set each flag to the value given
    // to its record.
    expected[14 + 6 + 88] = 1;
    expected[14 + 6 + 90 + 88] = 0;
    // The checksum covers what follows header 1, 200 - 14 = 186 bytes, so it is set last, once the
    // flags are in place.
    PAB::SetCheckSum(expected.data(), 1, PAB::CalcCheckSum(expected.data() + 14, 186));
    EXPECT_EQ(packed, expected);
    EXPECT_EQ(request.CalcBufferSize(), 14u + 6 + 2 * 90);
}

TEST(PABRequest, DeletionsThenAnEntryOfOneKindMakeTwoBlocks) {
    PAB::Info::list records;
    records.insert(new PAB::DeleteInfo(3));
    records.insert(new PAB::DeleteInfo(5));
    records.insert(new PAB::FaxNumberInfo(11, "Carol", "789", 0));
    PAB::Request request(PAB::kSecurityFax, 0);
    // The list gives back plain Info pointers, while this overload needs a DeleteInfo; the kind is
    // passed beside it, since a deletion is packed as just its ID.
    request.insert(PAB::kFaxNumber, static_cast<PAB::DeleteInfo*>(records[0]));
    request.insert(PAB::kFaxNumber, static_cast<PAB::DeleteInfo*>(records[1]));
    request.insert(records[2]);

    const Bytes packed = Packed(request);
    ASSERT_EQ(packed.size(), 14u + 6 + 4 + 6 + 90);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 4), (Bytes{0, 2, 1, 1}));
    // The deletion block has type 2, kind 3 and Number 2, followed by the IDs 3 and 5. The entry
    // then starts its own block, with type 1 and the same kind.
    EXPECT_EQ(Bytes(packed.begin() + 14, packed.begin() + 30),
              (Bytes{2, 3, 0, 0, 0, 2, 0, 3, 0, 5, 1, 3, 0, 0, 0, 1}));
    EXPECT_EQ(request.CalcBufferSize(), 14u + (6 + 4) + (6 + 90));

    // Our own walk reads the same records back.
    const Walked walked = Walk(packed);
    EXPECT_EQ(walked.kinds, (std::vector<int>{PAB::Info::kDeleteInfoID, PAB::Info::kDeleteInfoID,
                                              PAB::kFaxNumber}));
}

// Sizes are given without the 14 bytes of header 1. The subject row asks for 3 records but counts
// one of 52 bytes, 6 + 52 = 58. The rows 1/8 and 3/0 add nothing, not even their header 2.
TEST(PABRequest, BufferSizesOfEveryBlockKind) {
    struct Case {
        std::uint8_t type, kind;
        std::uint16_t number;
        std::size_t size;
    } const cases[] = {
        {0, 3, 1, 10},      {2, 0, 4, 6 + 8},   {1, 0, 2, 6 + 204}, {1, 1, 2, 6 + 116},
        {1, 2, 1, 6 + 370}, {1, 4, 1, 6 + 438}, {1, 5, 3, 58},      {1, 6, 1, 208},
        {1, 7, 1, 10},      {1, 8, 1, 0},       {3, 0, 1, 0},
    };
    for (const Case& c : cases) {
        PAB::Request request(PAB::kSecurityNone, 0);
        request.insert(PAB::Header2(c.type, c.kind, 1, c.number));
        EXPECT_EQ(request.CalcBufferSize(), 14 + c.size) << int{c.type} << "/" << int{c.kind};
    }
}

TEST(PABRequest, BlocksOf64KiBAreRefused) {
    PAB::Info::list records;
    PAB::Request request(PAB::kSecurityNone, 0);
    // 14 + 6 + 177 * 370 = 65510 fits; one more entry passes 65535.
    for (int i = 0; i < 178; ++i) {
        records.insert(
            new PAB::ServerAddressInfo(i, PAB::kServerFTP, "n", "a", 21, "l", "p", "/", "s"));
        // The last record stays out of the request until the largest size that fits has been
        // checked.
        if (i < 177) request.insert(records[i]);
    }
    // Larger than either request, so the exception below comes from the 65535 limit, 65510 + 370 =
    // 65880, and not from a short buffer.
    Bytes out(70000);
    EXPECT_EQ(request.Pack(out), 65510u);
    request.insert(records[177]);
    EXPECT_THROW(request.Pack(out), std::length_error);
    Bytes small(100);
    PAB::Request get(PAB::kSecurityNone, 0);
    get.insert(PAB::Header2(1, 0, 1, 1));
    // The request packs to 14 + 6 = 20 bytes, so this span is one byte too short.
    EXPECT_THROW(get.Pack(std::span(small).first(19)), std::length_error);
}

TEST(PABString, ExactWidthPassesAndOneMoreIsRefused) {
    const std::string exact(32, 'x');
    const PAB::EMailInfo entry(1, exact, "a@b");
    // The name takes 34 bytes on the wire but holds at most 32 characters, so a name of full width
    // is still followed by two zero bytes, at offsets 34 and 35.
    Bytes wire(PAB::EMailInfo::kPackedSize);
    entry.Pack(wire.data());
    EXPECT_EQ(wire[2 + 31], 'x');
    EXPECT_EQ(wire[2 + 32], 0);
    EXPECT_EQ(wire[2 + 33], 0);
    try {
        PAB::EMailInfo(1, exact + "y", "a@b");
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "PAB::String : too long source.");
    }
    // A device that fills a whole field still gives at most the width.
    Bytes full(PAB::EMailInfo::kPackedSize, 'z');
    EXPECT_EQ(PAB::EMailInfo(full.data()).Name.Text(), std::string(32, 'z'));
    Bytes server(PAB::ServerAddressInfo::kPackedSize, 'q');
    EXPECT_EQ(PAB::ServerAddressInfo(server.data()).LoginName.Text(), std::string(97, 'q'));
}

TEST(PABWalk, Version0ReplyHasShortHeaderFaxAndLockEntries) {
    Bytes reply;
    Append(reply, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    Append(reply, {1, 3, 0, 0, 0, 1});
    AppendFax(reply, 4, "Dave", "555", true);
    Append(reply, {1, 7, 0, 0, 0, 1, 1, 0});
    const PAB::Header1 header1(reply.data(), reply.size());
    EXPECT_EQ(header1.GetPackedSize(), 10u);
    EXPECT_EQ(header1.CheckSumData, 0u);

    const Walked walked = Walk(reply);
    // ASSERT stops the test when a kind differs, because the static casts below are valid only for
    // these two record types.
    ASSERT_EQ(walked.kinds, (std::vector<int>{PAB::kFaxNumber, PAB::kPasswordLock}));
    const auto& fax = static_cast<const PAB::FaxNumberInfo&>(*walked.records[0]);
    EXPECT_EQ(fax.ID, 4);
    EXPECT_EQ(fax.Name.Text(), "Dave");
    EXPECT_EQ(fax.Number.Text(), "555");
    EXPECT_EQ(fax.GetPackedSize(), 88u);
    // A version-0 entry brings no flag bytes, so the field reads 0.
    EXPECT_EQ(fax.Flag, 0);
    const auto& lock = static_cast<const PAB::PasswordLockInfo&>(*walked.records[1]);
    EXPECT_EQ(lock.AdminLock, 1);
    EXPECT_EQ(lock.FaxLock, 0);
    EXPECT_EQ(lock.GetPackedSize(), 2u);
}

TEST(PABWalk, CountsThatTheLayoutOverrules) {
    Bytes reply;
    // CheckSum 0: bytes 10 to 13 hold anything.
    Append(reply, {0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF});
    Append(reply, {1, 5, 0, 0, 0, 3});  // subject: one record whatever Number says
    AppendText(reply, "Hello", 52);
    Append(reply, {1, 4, 0, 0, 0, 1});  // a fax group with no members: 38 bytes
    Append(reply, {0, 9});
    AppendText(reply, "Team", 34);
    // The member count is 0, which ends the group after 2 + 34 + 2 = 38 bytes.
    Append(reply, {0, 0});
    Append(reply, {0, 0, 0, 0, 0, 1, 0, 200, 0, 17});  // book information
    Append(reply, {1, 9, 0, 0, 0, 5});                 // unknown kind: the walk stops here
    Append(reply, {1, 0, 0, 0, 0, 1});

    const PAB::Header1 header1(reply.data(), reply.size());
    EXPECT_EQ(header1.CheckSum, 0);
    const Walked walked = Walk(reply);
    EXPECT_EQ(walked.kinds,
              (std::vector<int>{PAB::kEMailSubject, PAB::kFaxGroup, PAB::Info::kBookInfoID}));
    const auto& group = static_cast<const PAB::FaxGroupInfo&>(*walked.records[1]);
    EXPECT_EQ(group.GetPackedSize(), 38u);
    EXPECT_TRUE(group.IDs.empty());
    const auto& book = static_cast<const PAB::BookInfo&>(*walked.records[2]);
    EXPECT_EQ(book.MaxEntry, 200);
    EXPECT_EQ(book.CurrentEntry, 17);

    Bytes empty = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Walk(empty).kinds.empty());
    const PAB::Header1 none(empty.data(), empty.size());
    // With no blocks declared the outer iterator is at its end from the start, and a record
    // iterator built on it must be at its end too.
    const PAB::Header2Iterator ended(none, empty.data(), empty.size());
    EXPECT_TRUE(PAB::InfoIterator(ended).IsEnd());
}

TEST(PABWalk, CountsPastTheBytesReceivedAreRefused) {
    PAB::Info::list records;
    records.insert(new PAB::FaxGroupInfo(1, "G", PAB::IDList{3, 4, 5}));
    records.insert(new PAB::EMailInfo(2, "E", "e@x"));
    PAB::Request request(PAB::kSecurityNone, 0);
    request.insert(records[0]);
    request.insert(records[1]);
    // The group takes 38 + 3 * 2 = 44 bytes and the e-mail entry 102, so the whole is 14 + (6 +
    // 44) + (6 + 102) = 172 bytes.
    const Bytes packed = Packed(request);
    ASSERT_EQ(Walk(packed).kinds.size(), 2u);

    // A row either shortens the block or raises one count. Offset 69 is the low byte of Number in
    // the second header 2, asking for two entries where one was sent. Offset 57 is the low byte of
    // the member count, where 200 members would need 400 bytes.
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t offset;
        std::uint8_t value;
    } const cases[] = {
        {"short header 1", 13, 0, 0},
        {"short version-0 header 1", 9, 2, 0},
        {"short header 2", 14 + 5, 0, 0},
        {"cut inside the group members", 14 + 6 + 40, 0, 0},
        {"cut inside the last entry", packed.size() - 1, 0, 0},
        {"one header 2 too many", packed.size(), 1, 3},
        {"more records than sent", packed.size(), 14 + 6 + 44 + 5, 2},
        {"more members than sent", packed.size(), 14 + 6 + 37, 200},
    };
    for (const Case& c : cases) {
        Bytes block(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(c.length));
        // Value 0 leaves the bytes as packed, so those rows test the length alone.
        if (c.value != 0) block[c.offset] = c.value;
        EXPECT_THROW(Walk(block), PAB::MalformedBlock) << c.what;
    }
}

TEST(PABDump, PasswordsAreMasked) {
    std::ostringstream out;
    // 16 is the label column before the colon, including the two-space indent.
    PAB::Formatter formatter(out, 16);
    PAB::Header1 header(PAB::kSecurityAdmin, 4321);
    header.Print(formatter);
    PAB::ServerAddressInfo server(3, PAB::kServerSMB, "Share", "host", 445, "user", "s3cret",
                                  "/scan", "docs");
    server.Print(formatter);
    PAB::FaxGroupInfo(5, "All", PAB::IDList{1, 2, 3, 4, 5, 6, 7, 8, 9}).Print(formatter);
    const std::string dump = out.str();
    EXPECT_EQ(dump.find("4321"), std::string::npos);
    EXPECT_EQ(dump.find("s3cret"), std::string::npos);
    // The mask has eight asterisks although the password has six characters.
    EXPECT_NE(dump.find("  Passwd        : ********\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  Type          : SMB\n"), std::string::npos) << dump;
    // Nine IDs were given, and the line must break after the eighth.
    EXPECT_NE(dump.find("IDs           :      1     2     3     4     5     6     7     8\n"),
              std::string::npos)
        << dump;
    EXPECT_STREQ(PAB::GetTitle(4), "FAX_GROUP");
    EXPECT_STREQ(PAB::GetTitle(8), "Unknown");
    EXPECT_STREQ(PAB::GetTtitle(2), "Unknown");
}

}  // namespace
