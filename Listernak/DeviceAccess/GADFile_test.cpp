/*
 * Checks the reading, writing, appending and updating of PC-fax address files, first on byte
 * vectors in memory and then on files in a scratch folder. Input for the reader comes mostly from
 * a small builder that spells out the units itself, so the reader is held to the layout and not
 * just to agreement with the writer. The tests on disk write a file, run an append or an update on
 * it, and then compare the ids, names or raw bytes left behind. Where an update may ask the user,
 * the answer is queued before the call, because the alert is answered while the call runs.
 */
#include "Listernak/DeviceAccess/GADFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "Common/testing/MemoryCeiling.h"
#include "Listernak/DeviceAccess/GADFileIds.h"
#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "Listernak/DeviceAccess/testing/RecordingLogger.h"
#include "platform/cf/CFText.h"
#include "platform/cf/testing/CFTestSupport.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using lstktest::SetText;

// A file built unit by unit, independent of the writer: texts as UTF-16, tags as numbers.
class PXD {
public:
    // Writes the low byte first whatever the byte order of the machine, so 0x5678 becomes 78 56.
    // The builder returns itself so that records can be chained.
    PXD& Units(std::u16string_view units) {
        for (const char16_t unit : units) {
            bytes.push_back(static_cast<std::uint8_t>(unit));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        return *this;
    }
    // The string is built with an explicit length of one, so a unit of zero is written too and
    // does not count as a terminator.
    PXD& Unit(std::uint16_t unit) { return Units(std::u16string(1, unit)); }
    // The closing 4 ends the header just as it ends a record. Passing another text gives a file
    // that differs from a good one in the header alone.
    PXD& Header(std::u16string_view text = u"KORVALEN_AIO_ADDRESS_BOOK_1000") {
        return Units(text).Unit(4);
    }
    // Lays out tag 1, the id, then name, number, company, note, mode, timestamp and an empty last
    // field, each closed by a 3, with a 4 to end the record. The timestamp takes four units with
    // the lowest first, so 0x5678, 0x1234, 0, 0 reads back as 0x12345678. The view needs its
    // explicit length of 4, since the two zeros would otherwise end it.
    PXD& Entry(std::uint16_t id, std::u16string_view name, std::u16string_view number = u"0123") {
        Unit(1).Unit(id).Unit(3).Units(name).Unit(3).Units(number).Unit(3);
        Units(u"Co").Unit(3).Units(u"Memo").Unit(3).Unit(2).Unit(3);
        return Units(std::u16string_view(u"\x5678\x1234\0\0", 4)).Unit(3).Unit(3).Unit(4);
    }
    // The member ids follow their count with no separator between them, and a single 3 closes the
    // list. Members 3 and 4 therefore look exactly like tags, and a reader has to go by the count
    // to get past them.
    PXD& Group(std::uint16_t id, std::u16string_view name, std::vector<std::uint16_t> members) {
        Unit(2).Unit(id).Unit(3).Units(name).Unit(3).Units(std::u16string(4, 0)).Unit(3);
        Unit(static_cast<std::uint16_t>(members.size())).Unit(3);
        for (const auto member : members) Unit(member);
        return Unit(3).Unit(4);
    }
    std::vector<std::uint8_t> bytes;
};

// Reads up to the first zero unit, so the field must be terminated within its array.
std::u16string Text(const UniChar* units) {
    return std::u16string(reinterpret_cast<const char16_t*>(units));
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before the function returns.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Status and completeness are separate results. A damaged entry stops the reading with no error
// but clears the flag, and the entries before it are kept; a wrong header or an unknown tag is a
// format error that leaves the flag true.
TEST(GADFileReadTest, HeadersAndDamagedRecords) {
    const PXD cut = [] {
        PXD file;
        file.Header().Entry(1, u"A").Entry(2, u"B").Entry(3, u"C");
        // Twelve bytes are six units: the closing 4, the two 3s before it and three units of the
        // timestamp. The third entry thus breaks off after the first timestamp unit, and the first
        // two remain whole.
        file.bytes.resize(file.bytes.size() - 12);
        return file;
    }();
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t status;
        std::size_t entries;
        bool complete;
    } cases[] = {
        {"header alone", PXD().Header().bytes, LSTKERR_NOERR, 0, true},
        {"last header digit", PXD().Header(u"KORVALEN_AIO_ADDRESS_BOOK_1001").Entry(1, u"A").bytes,
         LSTKERR_FILE_FORMAT, 0, true},
        {"older header", PXD().Header(u"DALO_MORVI_AIO_ADDRESS_BOOK_1000").bytes,
         LSTKERR_FILE_FORMAT, 0, true},
        {"no tag after header", PXD().Units(u"KORVALEN_AIO_ADDRESS_BOOK_1000").bytes,
         LSTKERR_FILE_FORMAT, 0, true},
        {"third entry cut", cut.bytes, LSTKERR_NOERR, 2, false},
        {"second entry damaged",
         PXD().Header().Entry(1, u"A").Unit(1).Unit(2).Unit(9).Unit(4).Entry(3, u"C").bytes,
         LSTKERR_NOERR, 1, false},
        {"tag 5 after two", PXD().Header().Entry(1, u"A").Entry(2, u"B").Unit(5).Unit(1).bytes,
         LSTKERR_FILE_FORMAT, 2, true},
        {"odd last byte",
         [] {
             // A single byte after the last record is half a unit. The reader is expected to
             // ignore it, although its value matches the low byte of an entry's tag.
             auto b = PXD().Header().Entry(1, u"A").bytes;
             b.push_back(1);
             return b;
         }(),
         LSTKERR_NOERR, 1, true},
    };
    for (const auto& c : cases) {
        LSTKDATA set;
        // Starts as the opposite of the expected value, so a reader that leaves the flag unset
        // fails the case.
        bool complete = !c.complete;
        EXPECT_EQ(Lstk::GADReadBytes(c.bytes, set, &complete), c.status) << c.what;
        EXPECT_EQ(set.Records<tag_LSTK_MYFAX>().size(), c.entries) << c.what;
        EXPECT_EQ(complete, c.complete) << c.what;
    }
}

TEST(GADFileReadTest, FieldsCapacitiesAndLimits) {
    PXD file;
    // The name of 40 units is longer than the field holds and must come back cut to 32, without
    // disturbing the fields after it.
    file.Header().Entry(9, std::u16string(40, u'n'), u"0123\u00e9").Group(4, u"G", {1, 2});
    // Forty members exceed the group's 30 places. The ids run from 1 upwards, so 3 and 4 are among
    // them and must be taken as ids.
    std::vector<std::uint16_t> many(40);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint16_t>(i + 1);
    file.Group(5, u"Many", many);
    LSTKDATA set;
    ASSERT_EQ(Lstk::GADReadBytes(file.bytes, set), LSTKERR_NOERR);
    const tag_LSTK_MYFAX& entry = set.Records<tag_LSTK_MYFAX>().at(0);
    EXPECT_EQ(entry.id, 9);
    EXPECT_EQ(Text(entry.name), std::u16string(32, u'n'));
    EXPECT_EQ(Text(entry.faxNumber), u"0123\u00e9");
    EXPECT_EQ(Text(entry.company), u"Co");
    EXPECT_EQ(Text(entry.note), u"Memo");
    EXPECT_EQ(entry.commMode, 2);
    EXPECT_EQ(entry.timestamp, 0x12345678);
    const auto& groups = set.Records<tag_LSTK_MYFAX_GROUP>();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].memberCount, 2);
    EXPECT_EQ(groups[0].memberIds[1], 2);
    EXPECT_EQ(groups[1].memberCount, 30);  // never above the array's capacity
    EXPECT_EQ(groups[1].memberIds[29], 30);

    PXD big;
    big.Header();
    // With the default limit, reading stops at 500 of the 600 entries, and that still counts as
    // success.
    for (int i = 1; i <= 600; ++i) big.Entry(static_cast<std::uint16_t>(i), u"N");
    LSTKDATA limited;
    EXPECT_EQ(Lstk::GADReadBytes(big.bytes, limited), LSTKERR_NOERR);
    EXPECT_EQ(limited.Records<tag_LSTK_MYFAX>().size(), 500u);
}

TEST(GADFileReadTest, RepeatedIdsAreKeptAndLogged) {
    LogUtils::InitInfrastructure();
    lstktest::RecordingLogger log;
    LSTKDATA set;
    ASSERT_EQ(Lstk::GADReadBytes(PXD().Header().Entry(7, u"A").Entry(7, u"B").bytes, set), 0u);
    EXPECT_EQ(set.Records<tag_LSTK_MYFAX>().size(), 2u);
    bool conflict = false, summary = false;
    for (const auto& m : log.Messages()) {
        // Text and code must match in the same message. Other messages may come between, as the
        // flags are only ever raised.
        conflict |= m.text == "ID conflicted. 7\n" && m.code == 0x40064;
        summary |= m.text == "ReadGAD: myFax's id conflicted.\n" && m.code == 0x400A0;
    }
    EXPECT_TRUE(conflict && summary);
}

// Repeats among the entries held before and those read: one line per pair, by ascending id,
// then the summary; groups alike.
TEST(GADFileReadTest, EveryPairOfRepeatedIdsIsLoggedInIdOrder) {
    LogUtils::InitInfrastructure();
    lstktest::RecordingLogger log;
    LSTKDATA set;
    tag_LSTK_MYFAX held{};
    held.id = 9;
    SetText(held.name, u"Held");
    set.Records<tag_LSTK_MYFAX>().push_back(held);
    PXD file;
    // Together with the held entry, id 9 occurs three times and makes three pairs (3 * 2 / 2), id
    // 7 occurs twice and makes one, and id 5 makes none. The 9s come first here, yet the log must
    // start with 7.
    file.Header().Entry(9, u"A").Entry(7, u"B").Entry(9, u"C").Entry(5, u"D").Entry(7, u"E");
    file.Group(3, u"G", {}).Group(3, u"H", {});
    ASSERT_EQ(Lstk::GADReadBytes(file.bytes, set), 0u);
    EXPECT_EQ(set.Records<tag_LSTK_MYFAX>().size(), 6u);
    std::vector<std::string> lines;
    for (const auto& m : log.Messages()) {
        // Filtering by code keeps the order of the conflict lines and drops unrelated messages, so
        // the whole list can be compared.
        if (m.code == 0x40064 || m.code == 0x400A0) lines.push_back(m.text);
    }
    const std::vector<std::string> expected = {"ID conflicted. 7\n",
                                               "ID conflicted. 9\n",
                                               "ID conflicted. 9\n",
                                               "ID conflicted. 9\n",
                                               "ReadGAD: myFax's id conflicted.\n",
                                               "ID conflicted. 3\n",
                                               "ReadGAD: myFaxGroup's id conflicted.\n"};
    EXPECT_EQ(lines, expected);
}

// Units whose low or high byte is 3 are text, not the field's end, wherever they stand.
TEST(GADFileReadTest, UnitsHoldingTheTagByteStayText) {
    // U+0303 has a 3 in both bytes and U+0103 in the low one. U+0300 followed by U+0100 is stored
    // as 00 03 00 01, where the middle bytes read as tag 3 at an odd offset; a search for the tag
    // has to keep to whole units.
    const std::u16string name = u"\u0303\u0103a\u0300\u0100\u0300A";
    LSTKDATA set;
    // The 3 inside the number closes that field early and moves the later ones along by one, so
    // "Memo" lands where the mode belongs. The record is not taken, though the status stays 0. The
    // set remains empty and can be used again below.
    ASSERT_EQ(Lstk::GADReadBytes(PXD().Header().Entry(1, name, u"0\u0003").bytes, set), 0u);
    ASSERT_EQ(set.Records<tag_LSTK_MYFAX>().size(), 0u) << "a tag 3 in the number ends it early";

    ASSERT_EQ(Lstk::GADReadBytes(PXD().Header().Entry(1, name).Entry(2, u"\u0300").bytes, set), 0u);
    ASSERT_EQ(set.Records<tag_LSTK_MYFAX>().size(), 2u);
    EXPECT_EQ(Text(set.Records<tag_LSTK_MYFAX>()[0].name), name);
    EXPECT_EQ(Text(set.Records<tag_LSTK_MYFAX>()[1].name), u"\u0300");
}

// A large file with raised limits: every entry, in file order, each field whole.
TEST(GADFileReadTest, ManyEntriesWithARaisedLimit) {
    PXD file;
    file.Header();
    for (int i = 1; i <= 5000; ++i) {
        // The length is 1 + i % 10, from one digit at i = 10 to ten at i = 9. Neighbouring records
        // differ in size, so a field boundary that is carried over wrongly shows up.
        const std::u16string digits(std::u16string(u"0123456789").substr(0, 1 + i % 10));
        file.Entry(static_cast<std::uint16_t>(i), u"N" + digits, digits);
    }
    LSTKDATA set;
    // Above the default of 500 but one below the 5000 entries in the file, so the last entry must
    // be left out.
    set.Limit<tag_LSTK_MYFAX>() = 4999;
    bool complete = false;
    ASSERT_EQ(Lstk::GADReadBytes(file.bytes, set, &complete), 0u);
    // Stopping at the limit does not count as damage.
    EXPECT_TRUE(complete);
    const auto& entries = set.Records<tag_LSTK_MYFAX>();
    ASSERT_EQ(entries.size(), 4999u);
    for (int i = 1; i <= 4999; ++i) {
        const auto& e = entries[static_cast<std::size_t>(i - 1)];
        const std::u16string digits(std::u16string(u"0123456789").substr(0, 1 + i % 10));
        ASSERT_EQ(e.id, i);
        ASSERT_EQ(Text(e.name), u"N" + digits);
        ASSERT_EQ(Text(e.faxNumber), digits);
        ASSERT_EQ(Text(e.note), u"Memo");
        ASSERT_EQ(e.timestamp, 0x12345678);
    }
}

TEST(GADFileWriteTest, RoundTripDropsTagUnitsFromTexts) {
    LSTKDATA set;
    tag_LSTK_MYFAX entry{};
    entry.id = 3;
    // Units 3 and 4 inside a text would end the field or the record when read back. The writer
    // leaves them out, which turns this name into "ABC".
    SetText(entry.name, u"A\u0003B\u0004C");
    SetText(entry.faxNumber, u"123");
    SetText(entry.reserved, u"r");
    // A negative value shows that the sign survives the four units of the timestamp.
    entry.timestamp = -5;
    // A second entry after the one with the dropped units shows that the record boundary still
    // falls in the right place.
    tag_LSTK_MYFAX next = entry;
    next.id = 4;
    SetText(next.name, u"Next");
    set.Records<tag_LSTK_MYFAX>() = {entry, next};
    tag_LSTK_MYFAX_GROUP group{};
    group.id = 1;
    group.memberCount = 200;  // more than the array holds: only its ids are written
    // Index 29 is the last place of the array. Finding it again with a count of 30 shows that the
    // writer cut the count and still wrote the whole array.
    group.memberIds[29] = 4;
    set.Records<tag_LSTK_MYFAX_GROUP>() = {group};

    LSTKDATA back;
    ASSERT_EQ(Lstk::GADReadBytes(Lstk::GADWriteBytes(set), back), LSTKERR_NOERR);
    const auto& entries = back.Records<tag_LSTK_MYFAX>();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Text(entries[0].name), u"ABC");
    EXPECT_EQ(Text(entries[0].reserved), u"r");
    EXPECT_EQ(entries[0].timestamp, -5);
    EXPECT_EQ(Text(entries[1].name), u"Next");
    ASSERT_EQ(back.Records<tag_LSTK_MYFAX_GROUP>().size(), 1u);
    EXPECT_EQ(back.Records<tag_LSTK_MYFAX_GROUP>()[0].memberCount, 30);
    EXPECT_EQ(back.Records<tag_LSTK_MYFAX_GROUP>()[0].memberIds[29], 4);
}

// The framework makes a new fixture for each test, and with it a folder of its own, so file names
// may repeat between tests.
class GADFileOnDiskTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return folder_.path() + "/" + name; }
    // The caller owns the string and has to release it after the last call that takes it.
    static CFStringRef String(const std::string& text) {
        return platform::cf::createString(std::string_view(text));
    }

    // The file at the path as `LstkGADFile_Add` leaves it, with the status.
    std::uint32_t Add(const std::string& path, const LSTKDATA& add) {
        const CFStringRef string = String(path);
        const std::uint32_t status = LstkGADFile_Add(string, &add);
        CFRelease(string);
        return status;
    }
    // Lists the ids in file order. The raised limit matters for files with more than 500 entries,
    // which the default would cut short without an error.
    static std::vector<std::uint16_t> EntryIds(const std::string& path) {
        LSTKDATA set;
        set.Limit<tag_LSTK_MYFAX>() = 100000;
        EXPECT_EQ(Lstk::GADFileRead(path, set), 0u);
        std::vector<std::uint16_t> ids;
        for (const auto& entry : set.Records<tag_LSTK_MYFAX>()) ids.push_back(entry.id);
        return ids;
    }
    // The fax number is fixed at "0". Two entries made here with the same name therefore count as
    // duplicates, which go by name and number.
    static tag_LSTK_MYFAX Entry(std::uint16_t id, std::u16string_view name) {
        tag_LSTK_MYFAX entry{};
        entry.id = id;
        SetText(entry.name, name);
        SetText(entry.faxNumber, u"0");
        return entry;
    }
    // Both member ids are set but the name stays empty, as the tests look at the ids alone.
    static tag_LSTK_MYFAX_GROUP Group(std::uint16_t id, std::uint16_t a, std::uint16_t b) {
        tag_LSTK_MYFAX_GROUP group{};
        group.id = id;
        group.memberCount = 2;
        group.memberIds[0] = a;
        group.memberIds[1] = b;
        return group;
    }
    cftest::ScratchFolder folder_;
};

TEST_F(GADFileOnDiskTest, AddGivesFreshIdsAndRemapsGroups) {
    using Ids = std::vector<std::uint16_t>;
    // Appended entries get the lowest free ids, whatever ids they bring. In the last case 5
    // becomes 2 and 2 becomes 3, even though 2 was free in the file. The group's members must be
    // renamed once each: applying the second pair to the result of the first would turn 5 into 3.
    const struct {
        Ids file;
        Ids added;
        Ids expected;
    } cases[] = {
        {{1, 2, 5}, {0}, {1, 2, 5, 3}},
        {{1, 2, 5}, {2, 4}, {1, 2, 5, 3, 4}},
        {{1, 5}, {5, 2}, {1, 5, 2, 3}},
    };
    for (const auto& c : cases) {
        PXD file;
        file.Header();
        // The number "9" and the names starting with F keep these entries from being duplicates of
        // the added ones.
        for (const auto id : c.file) file.Entry(id, u"F" + std::u16string(1, u'0' + id), u"9");
        const std::string path = Path("add.pxd");
        WriteBytes(path, file.bytes);
        LSTKDATA add;
        for (std::size_t i = 0; i < c.added.size(); ++i) {
            add.Records<tag_LSTK_MYFAX>().push_back(
                Entry(c.added[i], u"New" + std::u16string(1, u'a' + i)));
        }
        // The group names the added entries by the ids they had before the append, which is what
        // the renaming has to translate.
        if (c.added.size() == 2)
            add.Records<tag_LSTK_MYFAX_GROUP>().push_back(Group(0, c.added[0], c.added[1]));
        ASSERT_EQ(Add(path, add), LSTKERR_NOERR);
        EXPECT_EQ(EntryIds(path), c.expected);
        if (c.added.size() == 2) {
            LSTKDATA back;
            ASSERT_EQ(Lstk::GADFileRead(path, back), 0u);
            const auto& group = back.Records<tag_LSTK_MYFAX_GROUP>().at(0);
            // Groups draw from ids of their own. The file held no group, so the first one gets 1
            // although an entry already has that id.
            EXPECT_EQ(group.id, 1);
            // The appended entries follow those of the file, so the first new id stands at the
            // index equal to the file's entry count.
            EXPECT_EQ(group.memberIds[0], c.expected[c.file.size()]);
            EXPECT_EQ(group.memberIds[1], c.expected[c.file.size() + 1]);
        }
    }
}

// 16 MiB of record boundaries (a tag 4, then a tag 1) look like 4 million entries of about a
// kilobyte each; the file is read without limits, within 1 GiB, and found damaged.
TEST_F(GADFileOnDiskTest, AddToAFileOfSeemingEntriesStaysWithinMemory) {
    PXD file;
    file.Header();
    file.bytes.reserve(std::size_t{16} << 20);
    while (file.bytes.size() < (std::size_t{16} << 20)) file.Unit(1).Unit(4);
    const std::string path = Path("boundaries.pxd");
    WriteBytes(path, file.bytes);
    file.bytes = {};
    LSTKDATA add;
    add.Records<tag_LSTK_MYFAX>().push_back(Entry(1, u"New"));
    // The status is compared inside the measured call, so the outcome covers the format error as
    // well as the memory.
    const auto outcome = mfp::testing::RunUnderMemoryCeiling(
        mfp::testing::kOneGiB, [&] { return Add(path, add) == LSTKERR_FILE_FORMAT; });
    EXPECT_EQ(outcome, mfp::testing::CeilingOutcome::kPassed);
}

TEST_F(GADFileOnDiskTest, AddRefusesDuplicatesAndKeepsLimits) {
    const std::string path = Path("dup.pxd");
    WriteBytes(path, PXD().Header().Entry(1, u"Same", u"0").bytes);
    const auto before = FileBytes(path);
    LSTKDATA add;
    // The first entry alone could be appended. The second repeats a name and number already in the
    // file, which must refuse the whole append and leave the bytes as they were.
    add.Records<tag_LSTK_MYFAX>() = {Entry(0, u"Other"), Entry(0, u"Same")};
    EXPECT_EQ(Add(path, add), LSTKERR_DUPLICATE);
    EXPECT_EQ(FileBytes(path), before);

    // The limit is 500. With 495 entries, five of the ten still fit and are written although the
    // status reports the limit; with 600, none is added and the entries above the limit are not
    // cut off.
    for (const int held : {495, 600}) {
        PXD file;
        file.Header();
        for (int i = 1; i <= held; ++i)
            file.Entry(static_cast<std::uint16_t>(i * 2), u"E" + std::u16string(1, u'0' + i % 10),
                       u"1");
        WriteBytes(path, file.bytes);
        LSTKDATA ten;
        for (int i = 0; i < 10; ++i)
            ten.Records<tag_LSTK_MYFAX>().push_back(Entry(0, u"T" + std::u16string(1, u'0' + i)));
        EXPECT_EQ(Add(path, ten), LSTKERR_LIMIT_OVER);
        const auto ids = EntryIds(path);
        ASSERT_EQ(ids.size(), held == 495 ? 500u : 600u);
        if (held == 495) {
            // The file holds the even ids from 2 to 990, so the lowest free ones are the first
            // five odd numbers.
            EXPECT_EQ(std::vector<std::uint16_t>(ids.end() - 5, ids.end()),
                      (std::vector<std::uint16_t>{1, 3, 5, 7, 9}));
        }
    }
    // An append needs an existing file and must not create one when it fails.
    EXPECT_EQ(Add(Path("missing.pxd"), add), LSTKERR_FILE_IO);
    EXPECT_FALSE(std::filesystem::exists(Path("missing.pxd")));
}

TEST_F(GADFileOnDiskTest, UpdateAsksWhenTheFileChangedMeanwhile) {
    const std::string path = Path("up.pxd");
    LSTKDATA oldData;
    oldData.Records<tag_LSTK_MYFAX>() = {Entry(1, u"Old")};
    LSTKDATA newData;
    newData.Records<tag_LSTK_MYFAX>() = {Entry(1, u"New")};
    LSTKDATA elsewhere;
    elsewhere.Records<tag_LSTK_MYFAX>() = {Entry(1, u"Elsewhere")};
    const CFStringRef string = String(path);
    // Cancel comes first and OK second. The check after the loop relies on this order, since the
    // confirmed round leaves "New" in the file.
    for (const bool confirm : {false, true}) {
        // Puts an entry on disk that differs from both the old and the new data, so each round
        // starts with the same conflict.
        ASSERT_EQ(Lstk::GADFileWrite(path, elsewhere), 0u);
        platform::ui::testing::ScriptedUser user;
        user.answerNextAlertWithButton(Lstk::LocalizedText(confirm ? "IDOK" : "IDCANCEL"));
        LSTKDATA out;
        EXPECT_EQ(LstkGADFile_Update(string, &oldData, &newData, &out, 0x20),
                  confirm ? LSTKERR_NOERR : LSTKERR_CANCEL);
        ASSERT_EQ(user.shownAlerts().size(), 1u);
        EXPECT_EQ(user.shownAlerts()[0].message, Lstk::LocalizedText("IDS_DEV_WRN_OVERWRITE"));
        // After Cancel the caller's output stays empty; after OK it holds what was written.
        EXPECT_EQ(out.Records<tag_LSTK_MYFAX>().size(), confirm ? 1u : 0u);
        if (confirm) {
            EXPECT_EQ(Text(out.Records<tag_LSTK_MYFAX>()[0].name), u"New");
        }
    }
    LSTKDATA out;
    // With no old data and these flags the call succeeds without writing the given data: the
    // output shows "New" from the file, not "Elsewhere".
    EXPECT_EQ(LstkGADFile_Update(string, nullptr, &elsewhere, &out, 0x40), LSTKERR_NOERR);
    EXPECT_EQ(Text(out.Records<tag_LSTK_MYFAX>().at(0).name), u"New");
    CFRelease(string);
}

// Writing back what was read before a damaged record would drop every record after it.
TEST_F(GADFileOnDiskTest, AddAndUpdateLeaveAFileWithADamagedRecordAsItIs) {
    const std::string path = Path("damaged.pxd");
    PXD file;
    // The third record has a 9 where the 3 after its id belongs. Intact entries and a group follow
    // it, and those are what a careless rewrite would lose.
    file.Header().Entry(1, u"A").Entry(2, u"B").Unit(1).Unit(3).Unit(9).Unit(4);
    file.Entry(4, u"D").Entry(5, u"E").Entry(6, u"F").Group(7, u"G", {1, 5});
    WriteBytes(path, file.bytes);
    LSTKDATA add;
    add.Records<tag_LSTK_MYFAX>() = {Entry(0, u"New")};
    EXPECT_EQ(Add(path, add), LSTKERR_FILE_FORMAT);
    EXPECT_EQ(FileBytes(path), file.bytes);

    LSTKDATA oldData;
    // Reading succeeds here in spite of the damage, so the caller holds a shortened set without
    // being told. The update has to notice the damage itself.
    ASSERT_EQ(Lstk::GADFileRead(path, oldData), 0u);
    LSTKDATA newData = oldData;
    SetText(newData.Records<tag_LSTK_MYFAX>().at(0).name, u"Renamed");
    const CFStringRef string = String(path);
    LSTKDATA out;
    EXPECT_EQ(LstkGADFile_Update(string, &oldData, &newData, &out, 0x1020), LSTKERR_FILE_FORMAT);
    CFRelease(string);
    EXPECT_EQ(FileBytes(path), file.bytes);
}

// A file that only another program changed since the read keeps that program's entries.
TEST_F(GADFileOnDiskTest, UpdateWithoutEditsKeepsAnotherWritersEntry) {
    const std::string path = Path("other.pxd");
    LSTKDATA read;
    read.Records<tag_LSTK_MYFAX>() = {Entry(1, u"Alice")};
    ASSERT_EQ(Lstk::GADFileWrite(path, read), 0u);
    LSTKDATA other = read;
    other.Records<tag_LSTK_MYFAX>().push_back(Entry(2, u"Bob"));
    ASSERT_EQ(Lstk::GADFileWrite(path, other), 0u);
    const CFStringRef string = String(path);
    for (const std::uint32_t flags : {0x0u, 0x20u, 0x1020u}) {
        platform::ui::testing::ScriptedUser user;
        LSTKDATA out;
        // The same data is passed as old and new, so the caller has no edits to bring in. The
        // result must include Bob, whom the caller has not seen, with no question asked under any
        // of these flags.
        EXPECT_EQ(LstkGADFile_Update(string, &read, &read, &out, flags), LSTKERR_NOERR) << flags;
        EXPECT_EQ(EntryIds(path), (std::vector<std::uint16_t>{1, 2})) << flags;
        EXPECT_EQ(out.Records<tag_LSTK_MYFAX>().size(), 2u) << flags;
        EXPECT_TRUE(user.shownAlerts().empty()) << flags;
    }
    CFRelease(string);
}

// Both the caller and another program changed the file since the read: the update merges by
// id and asks only for an entry both changed differently.
TEST_F(GADFileOnDiskTest, UpdateMergesByIdWithAnotherWritersChanges) {
    using Edit = std::function<void(LSTKDATA&)>;
    // The inner lambda copies the id and the pointer because it runs after this call has returned.
    // The pointer stays valid since the names are string literals.
    const auto rename = [](std::uint16_t id, const char16_t* name) -> Edit {
        return [id, name](LSTKDATA& d) {
            for (auto& e : d.Records<tag_LSTK_MYFAX>())
                if (e.id == id) SetText(e.name, name);
        };
    };
    const auto add = [](std::uint16_t id, const char16_t* name) -> Edit {
        return [id, name](LSTKDATA& d) { d.Records<tag_LSTK_MYFAX>().push_back(Entry(id, name)); };
    };
    const auto remove = [](std::uint16_t id) -> Edit {
        return [id](LSTKDATA& d) {
            std::erase_if(d.Records<tag_LSTK_MYFAX>(), [id](const auto& e) { return e.id == id; });
        };
    };
    enum Answer { kNoQuestion, kOK, kCancel };
    // The expected names are in file order, with an entry added elsewhere at the end. In the last
    // two cases both sides rename entry 2: OK puts the caller's name in and still keeps Dan, while
    // Cancel leaves the other writer's file as it was.
    const struct {
        const char* what;
        std::vector<Edit> mine, theirs;
        Answer answer;
        std::vector<std::u16string> file;
    } cases[] = {
        {"they add, I rename",
         {rename(1, u"Anna")},
         {add(4, u"Dan")},
         kNoQuestion,
         {u"Anna", u"Bob", u"Cid", u"Dan"}},
        {"I delete, they rename another",
         {remove(3)},
         {rename(2, u"Bobby")},
         kNoQuestion,
         {u"Ann", u"Bobby"}},
        {"one entry both ways, OK",
         {rename(2, u"Mine")},
         {rename(2, u"Theirs"), add(4, u"Dan")},
         kOK,
         {u"Ann", u"Mine", u"Cid", u"Dan"}},
        {"one entry both ways, Cancel",
         {rename(2, u"Mine")},
         {rename(2, u"Theirs"), add(4, u"Dan")},
         kCancel,
         {u"Ann", u"Theirs", u"Cid", u"Dan"}},
    };
    const std::string path = Path("merge.pxd");
    const CFStringRef string = String(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LSTKDATA read;
        read.Records<tag_LSTK_MYFAX>() = {Entry(1, u"Ann"), Entry(2, u"Bob"), Entry(3, u"Cid")};
        ASSERT_EQ(Lstk::GADFileWrite(path, read), 0u);
        // Both copies start from the data that was written, so any difference from it is an edit
        // of that side alone.
        LSTKDATA mine = read, theirs = read;
        for (const auto& edit : c.mine) edit(mine);
        for (const auto& edit : c.theirs) edit(theirs);
        ASSERT_EQ(Lstk::GADFileWrite(path, theirs), 0u);

        platform::ui::testing::ScriptedUser user;
        // An answer is queued just for the cases that expect a question; the alert count below
        // catches one asked without need.
        if (c.answer != kNoQuestion)
            user.answerNextAlertWithButton(
                Lstk::LocalizedText(c.answer == kOK ? "IDOK" : "IDCANCEL"));
        LSTKDATA out;
        EXPECT_EQ(LstkGADFile_Update(string, &read, &mine, &out, 0x1020),
                  c.answer == kCancel ? LSTKERR_CANCEL : LSTKERR_NOERR);
        EXPECT_EQ(user.shownAlerts().size(), c.answer == kNoQuestion ? 0u : 1u);
        LSTKDATA file;
        ASSERT_EQ(Lstk::GADFileRead(path, file), 0u);
        std::vector<std::u16string> names;
        for (const auto& e : file.Records<tag_LSTK_MYFAX>()) names.push_back(Text(e.name));
        EXPECT_EQ(names, c.file);
    }
    CFRelease(string);
}

TEST_F(GADFileOnDiskTest, FailedWriteKeepsTheOldFileAndLinksStayLinks) {
    const std::string path = Path("keep.pxd");
    LSTKDATA small;
    small.Records<tag_LSTK_MYFAX>() = {Entry(1, u"Small")};
    ASSERT_EQ(Lstk::GADFileWrite(path, small), 0u);
    const auto before = FileBytes(path);
    LSTKDATA big;
    big.Limit<tag_LSTK_MYFAX>() = 1000;
    // By the layout above, such an entry takes 20 units, or 40 bytes. Two hundred of them come to
    // about 8000 bytes, well over the 4096 allowed in the child.
    big.Records<tag_LSTK_MYFAX>().assign(200, Entry(2, u"Big"));
    // The size limit and the ignored signal belong to the process, so the failing write runs in a
    // child and the later writes of this test are unaffected.
    const pid_t child = fork();
    if (child == 0) {
        // The default action of this signal would kill the child at the limit. Ignored, it lets
        // the write call fail with an error that the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Leaves without running destructors or exit handlers, so the child does not clean up the
        // fixture it shares with the parent. The exit code carries the result back.
        _exit(Lstk::GADFileWrite(path, big) == LSTKERR_FILE_IO ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileBytes(path), before);
    // The old file must be the sole entry in the folder, so a failed write may leave no partial
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);

    const std::string link = Path("link.pxd");
    std::filesystem::create_symlink(path, link);
    // Writing through the link must change its target. A writer that moved a new file onto the
    // given path would replace the link itself.
    ASSERT_EQ(Lstk::GADFileWrite(link, big), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), path);
    EXPECT_EQ(EntryIds(path).size(), 200u);
}

}  // namespace
