/*
 * Exercises the keyed archiver and unarchiver end to end: records go out through KeyedArchiver,
 * come back through KeyedUnarchiver and are compared field by field. Other tests read the bytes
 * with outside programs, feed hand-built property lists that break the expected layout, cut a good
 * archive short and load seed files from disk. The fixture registers the record class before its
 * first test, because decoding finds a class by the name stored in the archive.
 */
#include "platform/archive/KeyedArchive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/archive/testing/ArchiveTestRecord.h"
#include "platform/spawn/ChildProcess.h"

namespace {

using namespace platform::archive;
using platform::PlistValue;
using platform::archive::testing::ArchiveTestRecord;

class KeyedArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ArchiveTestRecord::registerClass(); }

    static std::shared_ptr<ArchiveTestRecord> record(std::int32_t number,
                                                     std::optional<std::string> name) {
        auto r = std::make_shared<ArchiveTestRecord>();
        r->number = number;
        r->name = std::move(name);
        return r;
    }
    // Casting to a reference makes an object of another class throw std::bad_cast, which fails the
    // test. The pointer is dereferenced first, so it must not be null.
    static const ArchiveTestRecord& as(const ArchivablePtr& p) {
        return dynamic_cast<const ArchiveTestRecord&>(*p);
    }
    // mkstemp writes the unique name into the pattern, which is why that is a writable array. The
    // temporary stream closes at the end of its statement, so the bytes are in the file before
    // another program opens the returned path.
    std::string writeTemp(const std::vector<std::uint8_t>& bytes) {
        char pattern[] = "/tmp/archive_test.XXXXXX";
        const int fd = ::mkstemp(pattern);
        ::close(fd);
        std::ofstream(pattern, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files_.push_back(pattern);
        return pattern;
    }
    // GoogleTest runs this even when a fatal assertion has ended the test body early, so the
    // temporary files go away then too.
    void TearDown() override {
        for (const auto& f : files_) std::filesystem::remove(f);
    }
    std::vector<std::string> files_;
};

TEST_F(KeyedArchiveTest, ListOfRecordsRoundTripsEveryValueKind) {
    auto group = record(7, "Team");
    group->indexKey = "";  // empty, not absent
    group->favorite = true;
    // The zero byte would show a picture cut off like C text, and 255 one whose bytes change with
    // sign.
    group->picture = std::vector<std::uint8_t>{0, 1, 255};
    group->timestamp = platform::PlistDate{1797479645, 250000};
    group->members = {record(1, "Anna"), record(2, std::nullopt)};
    // 99 matches no member (they are 1 and 2), which shows that the number list travels by itself
    // and is not rebuilt from the members.
    group->memIDList = {1, 2, 99};
    group->company = record(3, "Korvalen");
    const ArchivableList root = {group, record(8, "")};

    const auto data = KeyedArchiver::archivedDataWithRootObject(root);
    ASSERT_FALSE(data.empty());
    const auto decoded = KeyedUnarchiver::unarchiveObjectWithData(data);
    ASSERT_TRUE(decoded);
    // get_if answers null when the root was decoded as a single object, so the pointer is asserted
    // before it is used.
    const auto* list = std::get_if<ArchivableList>(&*decoded);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);

    const ArchiveTestRecord& g = as((*list)[0]);
    EXPECT_EQ(g.number, 7);
    EXPECT_EQ(g.name, "Team");
    EXPECT_EQ(g.indexKey, "");
    EXPECT_TRUE(g.favorite);
    EXPECT_EQ(g.picture, group->picture);
    EXPECT_EQ(g.timestamp, group->timestamp);
    EXPECT_EQ(g.memIDList, group->memIDList);
    // Reading by index relies on the set coming back in the order it was encoded: Anna first, the
    // nameless record second.
    ASSERT_EQ(g.members.size(), 2u);
    EXPECT_EQ(as(g.members[0]).name, "Anna");
    EXPECT_FALSE(as(g.members[1]).name);  // absent stays absent
    EXPECT_FALSE(as(g.members[1]).indexKey);
    ASSERT_TRUE(g.company);
    EXPECT_EQ(as(g.company).name, "Korvalen");
    EXPECT_EQ(as((*list)[1]).name, "");

    // A single object as root.
    const auto single = KeyedUnarchiver::unarchiveObjectWithData(
        KeyedArchiver::archivedDataWithRootObject(*record(5, "One")));
    // A lone object must come back as the pointer alternative, not as a list of one.
    ASSERT_TRUE(single && std::holds_alternative<ArchivablePtr>(*single));
    EXPECT_EQ(as(std::get<ArchivablePtr>(*single)).number, 5);
}

TEST_F(KeyedArchiveTest, OutsideReadersSeeTheKeysAndTheAbsentText) {
    auto r = record(4, "Fax");
    r->indexKey = "";
    const std::string path =
        writeTemp(KeyedArchiver::archivedDataWithRootObject(ArchivableList{r}));

    const auto xml = platform::spawn::runCapturingOutput("/usr/bin/plistutil", {"-i", path},
                                                         std::chrono::seconds(20), 1 << 20);
    ASSERT_EQ(xml.exitStatus, 0);
    for (const char* key :
         {"<key>Number</key>", "<key>Name</key>", "<key>Index Key</key>", "<key>Favorite</key>",
          "<key>$class</key>", "<string>ArchiveTestRecord</string>"}) {
        EXPECT_NE(xml.output.find(key), std::string::npos) << key;
    }

    // Python's own binary reader: "Index Key" empty, no "Name" in the second record.
    auto second = record(5, std::nullopt);
    const std::string both =
        writeTemp(KeyedArchiver::archivedDataWithRootObject(ArchivableList{r, second}));
    // An unset variable and an empty one are treated alike: both fall back to the system's Python.
    const char* python = std::getenv("MFP_PYTHON3");
    const auto check = platform::spawn::runCapturingOutput(
        python != nullptr && *python != '\0' ? python : "/usr/bin/python3",
        {"-c",
         "import plistlib,sys\n"
         "a=plistlib.load(open(sys.argv[1],'rb'))\n"
         "o=a['$top']['root']['$items']\n"
         "print(repr(o[0]['Index Key']), 'Name' in o[1], o[1]['Number'])\n",
         both},
        std::chrono::seconds(20), 4096);
    // The empty text prints as '', the missing name as False because its key was never written,
    // and the number as 5. The whole line is compared, so a failed script does not pass either.
    EXPECT_EQ(check.output, "'' False 5\n");
}

// Builds depth + 1 objects, each held by the one before under "Company": nested(0) is a lone
// object, nested(2) a chain of three. Being a plain property list, it can go deeper than the
// unarchiver allows.
PlistValue nested(int depth) {
    PlistValue object;
    object.set("$class", PlistValue::string(ArchiveTestRecord::kClassName));
    if (depth > 0) object.set("Company", nested(depth - 1));
    return object;
}

// Wraps a root in the outer layout the unarchiver reads, without going through the archiver, so
// that malformed roots can be tried too.
std::vector<std::uint8_t> archiveOf(PlistValue root) {
    PlistValue top;
    top.set("root", std::move(root));
    PlistValue archive;
    archive.set("$archiver", PlistValue::string("KeyedArchiver"));
    archive.set("$top", std::move(top));
    return archive.serialize(platform::PlistFormat::Binary);
}

TEST_F(KeyedArchiveTest, HostileArchivesAnswerNone) {
    PlistValue unknown;
    unknown.set("$class", PlistValue::string("ShellTask"));
    // The record itself is valid and only an element of its set is not. The refusal therefore has
    // to pass from the set through the record's factory up to the root.
    PlistValue memberUnknown = nested(0);
    PlistValue set;
    set.set("$class", PlistValue::string("$Set"));
    set.set("$items", PlistValue::array({unknown}));
    memberUnknown.set("Members", set);
    PlistValue notAList;
    notAList.set("$class", PlistValue::string("$List"));
    notAList.set("$items", PlistValue::string("x"));

    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"unknown root class", archiveOf(unknown)},
        {"unknown class inside a set", archiveOf(memberUnknown)},
        {"nesting past the bound", archiveOf(nested(kMaxArchiveDepth + 1))},
        {"list without items", archiveOf(notAList)},
        {"root without class", archiveOf(PlistValue::string("text"))},
        {"not an archive", PlistValue::array({}).serialize(platform::PlistFormat::Binary)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(c.data)) << c.what;
    }
    // The depth counts links, not objects: with a bound of 10, this archive holds 10 objects and
    // must be read, while the refused one above holds 12. A chain of 11 is not checked by either.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(archiveOf(nested(kMaxArchiveDepth - 1))));

    // Every cut of a good archive is refused or read without harm.
    const auto good = KeyedArchiver::archivedDataWithRootObject(ArchivableList{record(1, "A")});
    // The lengths run from 0 to one byte short of the whole. The answer is dropped because either
    // outcome is allowed; the loop is there to catch a crash.
    for (std::size_t n = 0; n < good.size(); ++n) {
        (void)KeyedUnarchiver::unarchiveObjectWithData(std::span(good.data(), n));
    }
}

// An object that contains itself cannot be archived.
class Loop : public Archivable {
public:
    std::string archiveClassName() const override { return "Loop"; }
    // Encoding the object asks for the same object again, so the archiver has to give up with an
    // empty result instead of recursing until the stack ends.
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeObject_forKey(this, "Self");
    }
};

TEST_F(KeyedArchiveTest, CyclesAreNotArchived) {
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(Loop()).empty());
}

}  // namespace

namespace {

TEST_F(KeyedArchiveTest, FuzzSeedsReadAsExpected) {
    const std::string folder =
        std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fuzz/keyed_archive/";
    struct Seed {
        const char* file;
        bool readable;
    } seeds[] = {{"good_list", true},     {"cut_file", false},   {"unknown_class", false},
                 {"deep_nesting", false}, {"huge_count", false}, {"nul_in_key", false}};
    for (const Seed& seed : seeds) {
        std::ifstream in(folder + seed.file, std::ios::binary);
        // A file that cannot be opened would read as no bytes, and the five seeds expected to be
        // unreadable would then pass for the wrong reason.
        ASSERT_TRUE(in) << seed.file;
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(bytes).has_value(), seed.readable)
            << seed.file;
    }
}

}  // namespace
