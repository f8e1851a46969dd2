// The PC-fax address file against byte fixtures, and every text of a written file against
// python3's utf-16-le codec.
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookGAD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "FWKCTVCommon/Classes/PABParser/MRVPABRecordMapping.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVGADParser.h"
#include "FWKCTVCommon/Classes/testing/MRVFileTestSupport.h"

namespace {

using namespace mrv_files_test;
using GAD = comKorvalenNdLoomfieldScannerMRVAddressBookGAD;
using Parser = comKorvalenNdLoomfieldScannerMRVGADParser;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
using MyFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup;
using Server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress;
using Info = comKorvalenNdLoomfieldScannerMRVDeviceInformation;

// Repeated here because the reader's constant is local to its source file.
constexpr std::uint32_t kFormatError = 0x20000008;

// The PC-fax header is the expected one for both variants. Device files from write() are therefore
// accepted by the direct comparison, and fixtures with "PLOV-WQS" by the fixed name. The data set
// is not cleared, so tests can fill it beforehand.
std::uint32_t read(const Bytes& bytes, Datas& data, bool isMyFax = true,
                   const Info* device = nullptr) {
    MRVGADBuffer in(bytes);
    return GAD().readGADToRecordData_outRecordDatas_inHeader_isMyFax_connectingDeviceInfo(
        in, &data, kMRVGADHeader, isMyFax, device);
}

// Returns whatever the writer left in the buffer, also after a refusal; a test that cares has to
// pass a status.
Bytes write(const Datas& data, bool isMyFax = true, std::uint32_t* status = nullptr) {
    Bytes out;
    const std::uint32_t s = GAD().writeGADWithRecordData_inHeader_isMyFax_outGADData(
        &data, kMRVGADHeader, isMyFax, &out);
    if (status != nullptr) *status = s;
    return out;
}

// An entry the writer accepts when number, name and fax number are valid; the refusal tests spoil
// one of them at a time. The time is fixed at 0 so that the written bytes are known.
std::shared_ptr<MyFax> entry(std::int32_t number, const std::string& name, const std::string& fax) {
    auto r = MyFax::create();
    r->setNumber(number);
    r->setName(name);
    r->setFaxNumber(fax);
    r->setTimestamp(platform::text::Date{0});
    return r;
}

// Type 0 is FTP and type 1 SMB in these tests. Path, user and password are not set here, so a test
// adds the one it needs.
std::shared_ptr<Server> server(std::int32_t type, const std::string& share) {
    auto r = Server::create();
    r->setNumber(1);
    r->setName("scan");
    r->setServerType(type);
    r->setServer("host");
    r->setShare(share);
    return r;
}

// The 44 bytes are 22 units: tag, number and separator make 3, "Ann" and "123" with their
// separators 8, the empty company and memo 2, mode and separator 2, the time with its separator 5,
// and the reserved unit and end marker 2.
TEST(GADFormatTest, TheEntryOfTheExampleIs44BytesAndReadsBack) {
    Datas data;
    auto ann = entry(7, "Ann", "123");
    // The 123 milliseconds show that the file keeps whole seconds: 1700000000 is written, and
    // 1700000000000 milliseconds come back.
    ann->setTimestamp(platform::text::Date{1700000000123});
    data.myFaxAddrs().push_back(ann);
    const Bytes file = write(data);
    // The header takes 62 bytes: 30 characters of two bytes each and the two-byte end marker.
    ASSERT_EQ(file.size(), 62u + 44u);
    const Bytes expected = GADBytes().entry(7, u"Ann", u"123", 1700000000).bytes;
    EXPECT_EQ(Bytes(file.begin() + 62, file.end()), expected);

    Datas back;
    ASSERT_EQ(read(file, back), 0u);
    ASSERT_EQ(back.myFaxAddrs().size(), 1u);
    const auto& r = *back.myFaxAddrs()[0];
    EXPECT_EQ(r.number(), 7);
    EXPECT_EQ(r.name(), "Ann");
    EXPECT_EQ(r.faxNumber(), "123");
    // A company that was never set comes back as an empty text.
    EXPECT_EQ(r.company(), "");
    EXPECT_EQ(r.timestamp()->milliseconds, 1700000000000);
}

TEST(GADFormatTest, HeadersOfEachVariant) {
    Datas empty;
    // An empty data set still gives a file, made of the header alone, which the reader accepts in
    // the cases below.
    const Bytes file = write(empty);
    EXPECT_EQ(file, GADBytes().header().bytes);
    ASSERT_EQ(file.size(), 62u);
    // Each header is tried where it belongs, and two of them also under the other variant. The
    // last one lacks only its final digit, so a comparison by prefix would wrongly let it through.
    const struct {
        std::u16string header;
        bool isMyFax;
        std::uint32_t status;
    } cases[] = {
        {u"KORVALEN_AIO_ADDRESS_BOOK_1000", true, 0},
        {u"DALO_MORVI_AIO_ADDRESS_BOOK_1000", true, 0},
        {u"DALO_MORVI_AIO_ADDRESS_BOOK_1000", false, kFormatError},
        {u"PLOV-WQS", false, 0},
        {u"PLOV-WQS", true, kFormatError},
        {u"KORVALEN_AIO_ADDRESS_BOOK_100", true, kFormatError},
    };
    for (const auto& c : cases) {
        Datas data;
        EXPECT_EQ(read(GADBytes().header(c.header).bytes, data, c.isMyFax), c.status) << c.isMyFax;
    }
    Datas data;
    // Without the end marker the search for the header's end fails, whatever the text says.
    EXPECT_EQ(read(GADBytes().text(u"KORVALEN").bytes, data), kFormatError);  // no end marker
    // No bytes at all is reported as a bad argument and not as a format error.
    EXPECT_EQ(read({}, data), 0x20000006u);
}

TEST(GADFormatTest, RefusedRecordsAndStrayBytes) {
    // The last column counts the entries left in the data set. It is 0 when the first record is
    // refused and 1 when a good record precedes the fault, because records already added stay.
    const struct {
        const char* what;
        Bytes body;
        std::uint32_t status;
        std::size_t entries;
    } cases[] = {
        {"empty fax number", GADBytes().entry(1, u"A", u"").bytes, kFormatError, 0},
        {"number 0", GADBytes().entry(0, u"A", u"1").bytes, kFormatError, 0},
        {"empty name", GADBytes().entry(2, u"", u"1").bytes, kFormatError, 0},
        {"tag at the very end", GADBytes().entry(1, u"A", u"1").word(1).bytes, kFormatError, 1},
        {"stray last byte",
         [] {
             // The byte 0x01 would be the low half of an entry's tag, so a reader that padded an
             // odd ending would see a valid tag here.
             auto b = GADBytes().entry(1, u"A", u"1").bytes;
             b.push_back(0x01);
             return b;
         }(),
         kFormatError, 1},
        {"tag of the other variant",
         GADBytes().word(5).word(1).sep().text(u"A").sep().sep().end().bytes, kFormatError, 0},
        {"end marker missing", GADBytes().entry(1, u"A", u"1").bytes, 0, 1},
    };
    for (const auto& c : cases) {
        Bytes file = GADBytes().header().bytes;
        file.insert(file.end(), c.body.begin(), c.body.end());
        // This row is handled apart: the last two bytes of the complete entry are cut off, and the
        // expected status is given here instead of in the table. The string_view compares the text
        // and not the pointers.
        if (std::string_view(c.what) == "end marker missing") {
            file.resize(file.size() - 2);
            Datas data;
            EXPECT_EQ(read(file, data), kFormatError) << c.what;
            continue;
        }
        Datas data;
        EXPECT_EQ(read(file, data), c.status) << c.what;
        EXPECT_EQ(data.myFaxAddrs().size(), c.entries) << c.what;
    }
    // One stray byte reads as tag 65535 through the primitive.
    const Bytes one{0x01};
    // The failed read gives 65535 and does not consume the byte. The reader depends on this: the
    // buffer is not empty afterwards, so the file is refused for its unknown tag and the loop
    // cannot run on.
    MRVGADBuffer in(one);
    EXPECT_EQ(Parser::GADRead_Tag(in), 65535);
    EXPECT_EQ(in.size(), 1u);
}

// The two characters lie in the file as 91 03 00 30. A search by bytes would find the separator 03
// 00 across their border and cut the name after half a character.
TEST(GADFormatTest, SeparatorSearchCountsWholeUnits) {
    // U+0391 has the high byte 0x03; U+3000 the low byte 0x00: neither may end the text.
    Bytes file = GADBytes().header().entry(1, u"\u0391\u3000x", u"1").bytes;
    Datas data;
    ASSERT_EQ(read(file, data), 0u);
    ASSERT_EQ(data.myFaxAddrs().size(), 1u);
    EXPECT_EQ(data.myFaxAddrs()[0]->name(), "\xCE\x91\xE3\x80\x80x");
}

// ASCII runs of every length up to 40, the vector step's full and partial blocks, end at the
// first unit that is not ASCII, however its bytes lie.
TEST(GADFormatTest, TextsDecodeWhereverTheirFirstOtherUnitFalls) {
    // Each row is what follows the ASCII run, with its UTF-8 form. U+0080 is the first value past
    // ASCII, U+7F00 has a zero low byte under a high byte that is ASCII by itself, and U+1F600
    // takes two units.
    const std::pair<std::u16string, std::string> others[] = {
        {u"", ""},
        {u"\u0080", "\xC2\x80"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u0141", "\xC5\x81"},  // an ASCII low byte under a high byte
        {u"\u7F00", "\xE7\xBC\x80"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\xD800", "\xEF\xBF\xBD"},  // unpaired
    };
    // Length 0 puts the other unit at the very start, so the decoder meets it before any ASCII.
    for (std::size_t n = 0; n <= 40; ++n) {
        std::u16string units;
        std::string ascii;
        // The letters run through the alphabet and start again after 26, so a block that is
        // skipped, repeated or moved changes the text.
        for (std::size_t i = 0; i < n; ++i) {
            units.push_back(static_cast<char16_t>('a' + i % 26));
            ascii.push_back(static_cast<char>('a' + i % 26));
        }
        for (const auto& [unit, utf8] : others) {
            SCOPED_TRACE(testing::Message() << n << " " << utf8);
            // The "xyz" behind the unit proves that decoding goes on after it. For the unpaired
            // surrogate it also shows that only that unit is replaced and the following "x"
            // survives.
            const Bytes bytes = GADBytes().text(units + unit + u"xyz").bytes;
            EXPECT_EQ(Parser::convLittleEndianDataToString(bytes), ascii + utf8 + "xyz");
        }
    }
}

// A recipient read from a file is a new one's fields with the file's texts and time.
TEST(GADFormatTest, ARecipientReadHoldsANewOnesFields) {
    const Bytes file = GADBytes().header().entry(5, u"Ann", u"12", 1700000000).bytes;
    Datas data;
    ASSERT_EQ(read(file, data), 0u);
    ASSERT_EQ(data.myFaxAddrs().size(), 1u);
    const auto& r = *data.myFaxAddrs()[0];
    // Comparing with a new record instead of literal values keeps the test valid when a default
    // changes; it fails only if reading and creating drift apart.
    const auto fresh = MyFax::create();
    EXPECT_EQ(r.indexKey(), fresh->indexKey());
    EXPECT_EQ(r.isFavorite(), fresh->isFavorite());
    EXPECT_EQ(r.commMode(), fresh->commMode());
    EXPECT_EQ(r.changeCount(), fresh->changeCount());
    EXPECT_EQ(r.company(), "");
    EXPECT_EQ(r.memo(), "");
    EXPECT_EQ(r.timestamp()->milliseconds, 1700000000000);
}

TEST(GADFormatTest, GroupMemberLists) {
    // The count is given apart from the members so that the two can disagree with what the file
    // holds. The file always has the two entries 5 and 6, which makes a count of 3 too large and
    // leaves 9 without an entry.
    const struct {
        const char* what;
        std::uint16_t count;
        std::initializer_list<std::uint16_t> members;
        bool taken;
        std::vector<std::int32_t> linked;
    } cases[] = {
        {"5 then 0 ends the list", 2, {5, 0}, true, {5}},
        {"0 first leaves 5 where the separator belongs", 2, {0, 5}, false, {}},
        {"a number naming no entry is dropped", 2, {5, 9}, true, {5}},
        {"more members than entries read before", 3, {5, 6, 7}, false, {}},
        {"no members", 0, {}, true, {}},
    };
    for (const auto& c : cases) {
        // The entries are placed before the group, as the member lookup requires.
        const Bytes file = GADBytes()
                               .header()
                               .entry(5, u"Five", u"5")
                               .entry(6, u"Six", u"6")
                               .group(1, u"G", c.count, c.members)
                               .bytes;
        Datas data;
        EXPECT_EQ(read(file, data), c.taken ? 0u : kFormatError) << c.what;
        // A refused group must not be left in the list half filled, though the two entries before
        // it stay.
        if (!c.taken) {
            EXPECT_TRUE(data.myFaxGroups().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(data.myFaxGroups().size(), 1u) << c.what;
        std::vector<std::int32_t> linked;
        for (const auto& m : data.myFaxGroups()[0]->members()) linked.push_back(m->number());
        EXPECT_EQ(linked, c.linked) << c.what;
        // The number list drops the same numbers as the member set: after 5 and 9 both hold only
        // 5.
        EXPECT_EQ(data.myFaxGroups()[0]->memIDList(), c.linked) << c.what;
    }
}

// A group of hundreds of members, some listed twice: each entry joins once, in the order of its
// first mention, while the number list keeps every mention.
TEST(GADFormatTest, LargeGroupLinksEachMemberOnceInFileOrder) {
    GADBytes file;
    file.header();
    // All entries share one name and fax number. Reading accepts that; only the appending step of
    // the add file operation refuses duplicates.
    for (std::uint16_t n = 1; n <= 300; ++n) file.entry(n, u"E", u"1");
    std::vector<std::uint16_t> listed;
    // The numbers 300 down to 51 give 250 members, and 300 down to 251 repeat 50 of them. That
    // makes 300 mentions, no more than the 300 entries, so the count is not refused as too large.
    for (std::uint16_t n = 300; n > 50; --n) listed.push_back(n);
    for (std::uint16_t n = 300; n > 250; --n) listed.push_back(n);
    // The group is put together by hand: tag 2, number 1, name, time and count, each part closed
    // by a separator, and then the bare member numbers.
    file.word(2).word(1).sep().text(u"Big").sep().seconds(0).sep();
    file.word(static_cast<std::uint16_t>(listed.size())).sep();
    for (const std::uint16_t n : listed) file.word(n);
    file.sep().end();

    Datas data;
    ASSERT_EQ(read(file.bytes, data), 0u);
    ASSERT_EQ(data.myFaxGroups().size(), 1u);
    const auto& group = *data.myFaxGroups()[0];
    std::vector<std::int32_t> linked;
    for (const auto& m : group.members()) linked.push_back(m->number());
    // The repeated mentions all lie behind the first 250, so cutting the list there leaves each
    // number once and in order.
    const std::vector<std::int32_t> firstMentions(listed.begin(), listed.begin() + 250);
    EXPECT_EQ(linked, firstMentions);
    EXPECT_EQ(group.memIDList(), std::vector<std::int32_t>(listed.begin(), listed.end()));
    // Looking up each entry checks both directions: those above 50 are members, and 1 to 50 are
    // not.
    for (const auto& r : data.myFaxAddrs())
        EXPECT_EQ(group.members().contains(r.get()), r->number() > 50) << r->number();
}

TEST(GADFormatTest, LimitPassedKeepsTheRecordThatPassedIt) {
    GADBytes file;
    file.header();
    // One entry more than the 500 allowed. The reader adds it and then reports the limit, whereas
    // appendMyFaxData_inMax_outNewRecords checks first and leaves the entry out.
    for (std::uint16_t n = 1; n <= 501; ++n) file.entry(n, u"N", u"1");
    Datas data;
    EXPECT_EQ(read(file.bytes, data), 0x20000002u);
    EXPECT_EQ(data.myFaxAddrs().size(), 501u);
}

// One data set takes entries, a group, a server and a subject through the file and back, then
// hand-made server records cover the rule for shares.
TEST(GADFormatTest, DeviceDataVariant) {
    Datas data;
    auto fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    fax->setNumber(9);
    fax->setName("F9");
    fax->setFaxNumber("99");
    auto fax2 = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    fax2->setNumber(2);
    fax2->setName("F2");
    fax2->setFaxNumber("22");
    // The higher number is put first here and in the group, so an ascending member list in the
    // file can only come from the writer.
    data.deviceFaxAddrs() = {fax, fax2};
    auto group = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create();
    group->setNumber(1);
    group->setName("G");
    group->members().insert(fax);
    group->members().insert(fax2);
    data.deviceFaxGroups().push_back(group);
    auto ftp = server(0, "");
    // The record holds its password encrypted, so the check after reading has to decode it before
    // comparing with "pw".
    ftp->setPassword(comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::encryptedData("pw"));
    data.deviceServerAddrs().push_back(ftp);
    data.setEmailSubject("Hello");
    const Bytes file = write(data, false);

    // Members go out ascending whatever the set's order: 2, 9.
    const Bytes members = GADBytes().word(2).sep().word(2).word(9).sep().end().bytes;
    // Searching for the whole run, from the count to the end marker, avoids fixing the offset of
    // the group in the file.
    EXPECT_NE(std::search(file.begin(), file.end(), members.begin(), members.end()), file.end());

    Datas back;
    // Set before reading to show that the file's empty body does not overwrite a text the data set
    // already has.
    back.setEmailBody("kept");
    ASSERT_EQ(read(file, back, false), 0u);
    EXPECT_EQ(back.deviceFaxAddrs().size(), 2u);
    ASSERT_EQ(back.deviceFaxGroups().size(), 1u);
    EXPECT_EQ(back.deviceFaxGroups()[0]->members().size(), 2u);
    ASSERT_EQ(back.deviceServerAddrs().size(), 1u);
    EXPECT_EQ(mrv_pab::plainServerPassword(back.deviceServerAddrs()[0]->password()), "pw");
    EXPECT_EQ(back.emailSubject(), "Hello");
    EXPECT_EQ(back.emailBody(), "kept");  // the empty body record leaves it

    // SMB needs a share; FTP does not.
    const struct {
        std::uint16_t type;
        std::u16string share;
        std::uint32_t status;
    } servers[] = {{1, u"", kFormatError}, {1, u"docs", 0}, {0, u"", 0}, {2, u"x", kFormatError}};
    // The rows differ only in type and share, so the status depends on these two. Type 2 is
    // refused even with a share.
    for (const auto& c : servers) {
        // Tag 9 is a server record. After the name "s" and the host "h" come a number and three
        // empty texts, and the share closes the record.
        const Bytes bytes = GADBytes()
                                .header(u"PLOV-WQS")
                                .word(9)
                                .word(1)
                                .sep()
                                .word(c.type)
                                .sep()
                                .text(u"s")
                                .sep()
                                .text(u"h")
                                .sep()
                                .word(21)
                                .sep()
                                .sep()
                                .sep()
                                .sep()
                                .text(c.share)
                                .sep()
                                .end()
                                .bytes;
        Datas in;
        EXPECT_EQ(read(bytes, in, false), c.status) << c.type;
    }
}

TEST(GADFormatTest, ServerCheckOfAnAnsiOnlyDevice) {
    Info device;
    // Only the SMB flag is set, so FTP records are not checked for this device.
    device.setServerAddrSmbAnsiOnly(true);
    const GAD gad;
    auto smb = server(1, "docs");
    // Without a device the answer is yes, and the same record also passes with one because "docs"
    // is plain ASCII.
    EXPECT_TRUE(gad.validateServerRecordFieldsInfo_withConnectingDeviceInfo(smb.get(), nullptr));
    EXPECT_TRUE(gad.validateServerRecordFieldsInfo_withConnectingDeviceInfo(smb.get(), &device));
    // The literal is split because a hex escape takes every hex digit that follows, and "d" is
    // one: written in one piece, the escape before it would run on into the letter.
    smb->setShare(
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA");  // past Latin-1
    EXPECT_FALSE(gad.validateServerRecordFieldsInfo_withConnectingDeviceInfo(smb.get(), &device));
    // A null record fails only because a device is given; without one the check answers yes before
    // it looks at the record.
    EXPECT_FALSE(gad.validateServerRecordFieldsInfo_withConnectingDeviceInfo(nullptr, &device));
    auto ftp = server(0, "");
    ftp->setUser("\xC3\xA9");
    // This user name is not ASCII, but the device has no FTP flag, so the name is not looked at.
    EXPECT_TRUE(gad.validateServerRecordFieldsInfo_withConnectingDeviceInfo(ftp.get(), &device));

    Datas data;
    data.deviceServerAddrs().push_back(smb);
    Datas in;
    // The writer knows nothing of the device and writes the share; the refusal comes from the
    // reader, which is given the device.
    EXPECT_EQ(read(write(data, false), in, false, &device), kFormatError);
}

// A written file always reads back: what the reader would refuse is refused on writing, the
// old file untouched by the caller; U+0003 and U+0004 are left out of texts.
TEST(GADWriterTest, RefusesWhatItsReaderWouldRefuse) {
    // Each row adds one bad record to an empty data set. 65536 is refused because its low 16 bits
    // are 0, and a name made only of separators because nothing is left once they are taken out.
    const struct {
        const char* what;
        std::function<void(Datas&)> fill;
    } refused[] = {
        {"number 0", [](Datas& d) { d.myFaxAddrs().push_back(entry(0, "A", "1")); }},
        {"number 65536", [](Datas& d) { d.myFaxAddrs().push_back(entry(65536, "A", "1")); }},
        {"empty name", [](Datas& d) { d.myFaxAddrs().push_back(entry(1, "", "1")); }},
        {"name of separators",
         [](Datas& d) { d.myFaxAddrs().push_back(entry(1, "\x03\x04", "1")); }},
        {"empty fax number", [](Datas& d) { d.myFaxAddrs().push_back(entry(1, "A", "")); }},
        {"group without name",
         [](Datas& d) {
             auto g = MyFaxGroup::create();
             g->setNumber(1);
             d.myFaxGroups().push_back(g);
         }},
    };
    for (const auto& c : refused) {
        Datas data;
        c.fill(data);
        // Starts as success, so the test fails if the writer does not report the refusal.
        std::uint32_t status = 0;
        write(data, true, &status);
        EXPECT_EQ(status, 0x20000006u) << c.what;
    }
    // The device variant has rules of its own: the type must be 0 or 1, SMB needs a share, and
    // each server needs a host.
    const struct {
        const char* what;
        std::function<void(Datas&)> fill;
    } deviceRefused[] = {
        {"server type 2", [](Datas& d) { d.deviceServerAddrs().push_back(server(2, "x")); }},
        {"SMB without share", [](Datas& d) { d.deviceServerAddrs().push_back(server(1, "")); }},
        {"empty server",
         [](Datas& d) {
             auto s = server(0, "");
             s->setServer("");
             d.deviceServerAddrs().push_back(s);
         }},
        {"fax entry number 0",
         [](Datas& d) {
             auto f = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
             f->setName("F");
             d.deviceFaxAddrs().push_back(f);
         }},
    };
    for (const auto& c : deviceRefused) {
        Datas data;
        c.fill(data);
        std::uint32_t status = 0;
        write(data, false, &status);
        EXPECT_EQ(status, 0x20000006u) << c.what;
    }

    Datas data;
    data.myFaxAddrs().push_back(entry(3, "A\x03n\x04n", "1\x032"));
    // Starts as a failure, so the 0 expected below has to come from the writer.
    std::uint32_t status = 1;
    const Bytes file = write(data, true, &status);
    ASSERT_EQ(status, 0u);
    Datas back;
    ASSERT_EQ(read(file, back), 0u);
    ASSERT_EQ(back.myFaxAddrs().size(), 1u);
    // U+0003 and U+0004 stood between the letters of the name. Had they been written, the first
    // would have ended the name after "A".
    EXPECT_EQ(back.myFaxAddrs()[0]->name(), "Ann");
    EXPECT_EQ(back.myFaxAddrs()[0]->faxNumber(), "12");
}

// A member that is no entry of the file (deleted from the list, still in the group) is left
// out: the reader refuses a file whose group names an unknown member.
TEST(GADWriterTest, GroupsKeepOnlyMembersThatAreEntries) {
    Datas data;
    // Both records are members of the group, but only this one is added to the entry list.
    const auto kept = entry(1, "Kept", "1");
    const auto gone = entry(2, "Gone", "2");
    data.myFaxAddrs().push_back(kept);
    auto group = MyFaxGroup::create();
    group->setNumber(1);
    group->setName("G");
    group->setMembers(MRVRecordSet{kept, gone});
    data.myFaxGroups().push_back(group);
    std::uint32_t status = 1;
    const Bytes file = write(data, true, &status);
    ASSERT_EQ(status, 0u);
    Datas back;
    ASSERT_EQ(read(file, back), 0u);
    ASSERT_EQ(back.myFaxGroups().size(), 1u);
    // The file is read with success because the writer also reduced the member count; the other
    // number does not appear in the group.
    ASSERT_EQ(back.myFaxGroups()[0]->members().size(), 1u);
    EXPECT_EQ((*back.myFaxGroups()[0]->members().begin())->name(), "Kept");
    EXPECT_EQ(group->members().size(), 2u) << "the caller's group is left as it was";
}

// python3 walks the written file unit by unit and decodes each text with its utf-16-le codec.
TEST(GADWriterTest, TextsMatchPythonsCodec) {
    Datas data;
    // The names cover plain ASCII, the pair whose bytes imitate a separator, a Latin-1 letter, a
    // character of two units and CJK characters, so each width of UTF-8 from one to four bytes
    // occurs.
    const std::vector<std::string> names = {"Ann", "\xCE\x91\xE3\x80\x80", "Zo\xC3\xAB",
                                            "\xF0\x9F\x98\x80 smile", "\xE6\x9D\xB1\xE4\xBA\xAC"};
    std::int32_t n = 1;
    for (const auto& name : names) {
        auto r = entry(n++, name, "0301-555");
        r->setCompany("Caf\xC3\xA9, Ltd.");
        // U+2028 is a line separator to Unicode but not to the file format, so it must come
        // through as an ordinary character.
        r->setMemo("line\xE2\x80\xA8two");
        data.myFaxAddrs().push_back(r);
    }
    ScratchFolder folder;
    const std::string path = folder.file("book.pxd");
    writeBytes(path, write(data));
    // The script shares no code with the parser, so an error made alike in writing and reading
    // would still show. It skips the header up to the first unit 4, then reads four texts per
    // entry, each up to a unit 3, and steps over nine fixed units. A single unit too many or too
    // few shifts everything after it.
    const std::string script = R"(import struct, sys
b = open(sys.argv[1], "rb").read()
units = struct.unpack("<%dH" % (len(b) // 2), b)
start = units.index(4) + 1
i = start
fields = []
cur = []
while i < len(units):
    tag = units[i]; i += 1
    def text():
        global i
        j = i
        while units[j] != 3: j += 1
        t = b[2 * i:2 * j].decode("utf-16-le"); i = j + 1; return t
    i += 2  # number and separator
    name, fax, company, memo = text(), text(), text(), text()
    i += 2 + 4 + 1 + 1 + 1  # mode, separator, time, separator, reserved, end
    sys.stdout.write("|".join([name, fax, company, memo]) + "\n")
)";
    std::string expected;
    // The expected lines come from the records and not from reading the file back, which keeps the
    // reader out of this test.
    for (const auto& r : data.myFaxAddrs())
        expected +=
            *r->name() + "|" + *r->faxNumber() + "|" + *r->company() + "|" + *r->memo() + "\n";
    // Starts at a value other than 0, so the check below passes only if the script's exit code was
    // really stored.
    int rc = -1;
    EXPECT_EQ(runPython(script, {path}, &rc), expected);
    EXPECT_EQ(rc, 0);
}

}  // namespace
