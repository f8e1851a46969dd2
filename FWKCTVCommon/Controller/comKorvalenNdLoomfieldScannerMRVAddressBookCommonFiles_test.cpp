// The facade's PC-fax file operations: read, write, update with another writer in between, add
// with numbering, duplicates and limits, the folder and its list, and the CSV entry points.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "Common/testing/TestPaths.h"
#include "FWKCTVCommon/Classes/testing/MRVFileTestSupport.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using namespace mrv_files_test;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
using MyFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup;
namespace fs = std::filesystem;

// Sets only the three fields the tests compare; everything else stays as create() leaves it.
std::shared_ptr<MyFax> entry(std::int32_t number, const std::string& name, const std::string& fax) {
    auto r = MyFax::create();
    r->setNumber(number);
    r->setName(name);
    r->setFaxNumber(fax);
    return r;
}

// Members are given as numbers only. They become entry objects in members() once
// linkMembersFromPool has matched the numbers against a list of entries.
std::shared_ptr<MyFaxGroup> group(std::int32_t number, const std::string& name,
                                  std::initializer_list<std::int32_t> members) {
    auto g = MyFaxGroup::create();
    g->setNumber(number);
    g->setName(name);
    g->memIDList() = members;
    return g;
}

// Keeps the order of the list, so a comparison checks the entries' positions as well as their
// numbers.
std::vector<std::int32_t> numbers(const Datas& data) {
    std::vector<std::int32_t> out;
    for (const auto& r : data.myFaxAddrs()) out.push_back(r->number());
    return out;
}

// Dereferences name() without a check, so it may be used only on data whose entries all have a
// name.
std::vector<std::string> names(const Datas& data) {
    std::vector<std::string> out;
    for (const auto& r : data.myFaxAddrs()) out.push_back(*r->name());
    return out;
}

// Gives each test its own folder and file path. The bundles, the defaults and XDG_DATA_HOME belong
// to the whole process, so they are set again before each test instead of being left over from the
// one before.
class FacadeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        // The reset has to come first, as it would also drop the main bundle and framework
        // registered below it.
        platform::resetBundlesForTesting();
        platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", ""});
        // Lstk_Initialize succeeds only while this framework is registered; FolderAndFileList
        // resets the bundles again to see it fail.
        platform::registerLoadedFramework({"com.korvalen.nd.loomfield.framework.QUANDRELZU",
                                           mfp::testing::SourcePath(MFP_QUANDREL_BUNDLE)});
        // Cleared before and after each test, so that numbering starts from the default even if an
        // earlier run stopped before its TearDown.
        defaults().removeObjectForKey("AllocateNumberFromLargest");
    }
    void TearDown() override {
        defaults().removeObjectForKey("AllocateNumberFromLargest");
        ::unsetenv("XDG_DATA_HOME");
    }
    // The standard defaults are shared with the code under test, which is how
    // AddNumbersEntriesAndKeepsGroupsWithTheirMembers switches the numbering.
    static platform::defaults::UserDefaults& defaults() {
        return platform::defaults::UserDefaults::standardUserDefaults();
    }
    // A file of the given entries, written by the facade.
    void writeFile(std::initializer_list<std::shared_ptr<MyFax>> entries,
                   std::initializer_list<std::shared_ptr<MyFaxGroup>> groups = {}) {
        Datas data;
        data.myFaxAddrs() = entries;
        data.myFaxGroups() = groups;
        // group() fills in numbers only, so they are tied to the entries of this same data set
        // before the write.
        for (const auto& g : data.myFaxGroups()) g->linkMembersFromPool(data.myFaxAddrs());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(path, &data, 0x1000), 0u);
    }
    // Uses EXPECT because ASSERT does not compile in a function that returns a value. After a
    // failed read the test goes on with whatever data holds.
    Datas readFile() {
        Datas data;
        EXPECT_EQ(facade.LstkGADFile_Read_outRecordData_withFlag(path, &data, 1), 0u);
        return data;
    }

    // Must stay declared before path: members are initialised in order of declaration, and path is
    // built from folder.
    ScratchFolder folder;
    std::string path = folder.file("book.pxd");
    Facade facade;
};

TEST_F(FacadeFilesTest, ReadAndWrite) {
    Datas data;
    // The scratch folder is still empty, so this is the status for a missing file.
    EXPECT_EQ(facade.LstkGADFile_Read_outRecordData_withFlag(path, &data, 1), 0x20000102u);
    // A file that exists but holds no bytes gets a status of its own, different from that of a
    // missing file.
    writeBytes(path, "");
    EXPECT_EQ(facade.LstkGADFile_Read_outRecordData_withFlag(path, &data, 1), 0x20000008u);
    EXPECT_EQ(facade.LstkGADFile_Read_outRecordData_withFlag("", &data, 1), 0x20000006u);
    // The file is still empty, yet the status is that of the null data set and not 0x20000008: the
    // arguments are checked before the file is read.
    EXPECT_EQ(facade.LstkGADFile_Read_outRecordData_withFlag(path, nullptr, 1), 0x2000000au);
    EXPECT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(path, nullptr, 0), 0x2000000au);

    // None of the folders a, b and c exists, so the write has to make all three levels.
    const std::string deep = folder.file("a/b/c/new.pxd");
    EXPECT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(deep, &data, 0x1000), 0u);
    // A data set without entries or groups still gives a file of 62 bytes, which sets it apart
    // from the empty file refused above.
    EXPECT_EQ(readBytes(deep).size(), 62u);

    // A link stays a link, its target gets the content; a refused data set leaves it as it was.
    writeFile({entry(1, "Ann", "1")});
    const std::string link = folder.file("link.pxd");
    // The write below goes to the link and the check reads through path, so it passes only if the
    // target itself was changed.
    fs::create_symlink(path, link);
    Datas two;
    two.myFaxAddrs() = {entry(1, "Ann", "1"), entry(2, "Bob", "2")};
    ASSERT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(link, &two, 0x1000), 0u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(names(readFile()), (std::vector<std::string>{"Ann", "Bob"}));
    const Bytes before = readBytes(path);
    Datas bad;
    // The empty name makes the encoder refuse the set. Encoding is finished before the file is
    // touched, so the old bytes must still be there.
    bad.myFaxAddrs() = {entry(3, "", "3")};
    EXPECT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(link, &bad, 0x1000), 0x20000006u);
    EXPECT_EQ(readBytes(path), before);
    // PC-fax files keep the usual permissions; device-data files are the owner's alone.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // 0044 holds the read bits of group and others. One of them is enough here, so a umask that
    // removes just one does not fail the test.
    EXPECT_NE(info.st_mode & 0044, 0u);
    const std::string device = folder.file("device.pxd");
    // The false selects the device-data form, and the same argument makes the writer ask for
    // owner-only permissions, mode 0600.
    ASSERT_EQ(facade.GADFileWrite_isMyFax_inNewData(device, false, &data), 0u);
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Datas deviceBack;
    // The form is not detected here but passed in, so the file is read back with the same false it
    // was written with.
    EXPECT_EQ(facade.GADFileRead_isMyFax_outNewData(device, false, &deviceBack), 0u);
}

// Each row starts from a file with Ann alone, takes that as the old data, and may then add New on
// the user's side and Other on the other writer's side before the update runs.
TEST_F(FacadeFilesTest, UpdateWithAnotherWriterInBetween) {
    const struct {
        const char* what;
        bool otherWriter;
        bool edited;
        // 0x1020 is 0x1000 with 0x20 added, and 0x1060 is that with 0x40 as well. Comparing the
        // rows with both writers shows what each bit changes.
        std::uint32_t flags;
        std::vector<std::string> file;  // after the update
    } cases[] = {
        {"edited, file as read", false, true, 0x1020, {"Ann", "New"}},
        {"nothing edited", false, false, 0x1020, {"Ann"}},
        {"other writer, no 0x20", true, true, 0x1000, {"Ann", "Other"}},
        {"other writer, 0x20 merges", true, true, 0x1020, {"Ann", "Other", "New"}},
        // A save that brings no PC-fax edit leaves the other writer's entry in the file.
        {"other writer, nothing edited", true, false, 0x1020, {"Ann", "Other"}},
        {"0x40 only re-reads", true, true, 0x1060, {"Ann", "Other"}},
    };
    for (const auto& c : cases) {
        writeFile({entry(1, "Ann", "1")});
        // Has to be read before the other writer's file is written, since Update tells who changed
        // what by comparing both sides with this state.
        Datas old = readFile();
        // The edit goes into a copy, as old must stay as it was read.
        Datas edited = old.copyWithZone();
        if (c.edited) edited.myFaxAddrs().push_back(entry(2, "New", "2"));
        // Other gets number 3, so it does not clash with New, which has 2. In the merged file the
        // entries already there come first, hence Ann, Other, New.
        if (c.otherWriter) writeFile({entry(1, "Ann", "1"), entry(3, "Other", "3")});
        Datas result;
        EXPECT_EQ(facade.LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag(
                      path, &old, &edited, &result, c.flags),
                  0u)
            << c.what;
        EXPECT_EQ(names(readFile()), c.file) << c.what;
        // The caller's result must match the file in the rows where nothing is written too; there
        // it comes from the state just read from the file.
        EXPECT_EQ(names(result), c.file) << c.what;
    }
    // One object can stand for all the other arguments, because the null old data ends the call
    // before any of them is used.
    Datas any;
    EXPECT_EQ(facade.LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag(path, nullptr, &any,
                                                                                &any, 0),
              0x2000000au);
    // The flags lack 0x40, so the update begins by reading the file and returns the status of that
    // read; it does not create the file.
    EXPECT_EQ(facade.LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag(
                  folder.file("none.pxd"), &any, &any, &any, 0),
              0x20000102u);
}

// The user edits the file as read while another program changes it; the save merges entry by
// entry and asks only when both changed the same entry differently.
TEST_F(FacadeFilesTest, UpdateMergesPerEntryWithAnotherWritersChanges) {
    using Edit = std::function<void(Datas&)>;
    // Puts a changed copy in the list instead of changing the entry in place, so data sets that
    // share the object are not affected. The group is left alone, yet the team column expects the
    // new name after the update.
    const auto rename = [](std::int32_t number, const char* name) -> Edit {
        return [number, name](Datas& d) {
            for (auto& r : d.myFaxAddrs()) {
                if (r->number() != number) continue;
                // Only the name: both sides' same rename is then the same entry.
                auto renamed = std::static_pointer_cast<MyFax>(r->copyWithZone());
                renamed->setName(std::string(name));
                r = renamed;
            }
        };
    };
    // Appends at the end with a number the caller chooses; the rows use 4 and 5, which are free in
    // the starting file.
    const auto add = [](std::int32_t number, const char* name) -> Edit {
        return [number, name](Datas& d) { d.myFaxAddrs().push_back(entry(number, name, "9")); };
    };
    const auto remove = [](std::int32_t number) -> Edit {
        return [number](Datas& d) {
            std::erase_if(d.myFaxAddrs(),
                          [number](const auto& r) { return r->number() == number; });
        };
    };
    // The comma runs a before b, so the second edit sees the result of the first.
    const auto both = [](Edit a, Edit b) -> Edit { return [a, b](Datas& d) { a(d), b(d); }; };
    // Inserts the very object from the entry list, so no number has to be resolved again. It
    // relies on the data having at least one group.
    const auto join = [](std::int32_t member) -> Edit {
        return [member](Datas& d) {
            for (const auto& r : d.myFaxAddrs())
                if (r->number() == member) d.myFaxGroups()[0]->members().insert(r);
        };
    };
    // kNoQuestion is an expectation as well: the row fails if an alert appears.
    enum Answer { kNoQuestion, kYes, kCancel };
    const struct {
        const char* what;
        Edit mine, theirs;
        Answer answer;
        std::vector<std::string> file;
        std::vector<std::string> team;
    } cases[] = {
        {"they add, I rename",
         rename(1, "Anna"),
         add(4, "Dan"),
         kNoQuestion,
         {"Anna", "Bob", "Cid", "Dan"},
         {"Anna", "Bob"}},
        {"they rename, I add",
         add(5, "Eve"),
         rename(2, "Bobby"),
         kNoQuestion,
         {"Ann", "Bobby", "Cid", "Eve"},
         {"Ann", "Bobby"}},
        {"I delete, they rename another",
         remove(3),
         rename(2, "Bobby"),
         kNoQuestion,
         {"Ann", "Bobby"},
         {"Ann", "Bobby"}},
        {"they delete, I rename another",
         rename(1, "Anna"),
         remove(3),
         kNoQuestion,
         {"Anna", "Bob"},
         {"Anna", "Bob"}},
        {"the same change on both sides",
         rename(2, "Bobby"),
         both(rename(2, "Bobby"), add(4, "Dan")),
         kNoQuestion,
         {"Ann", "Bobby", "Cid", "Dan"},
         {"Ann", "Bobby"}},
        {"they widen the group, I rename a member",
         rename(2, "Bobby"),
         join(3),
         kNoQuestion,
         {"Ann", "Bobby", "Cid"},
         {"Ann", "Bobby", "Cid"}},
        {"one entry both ways, overwrite",
         rename(2, "Mine"),
         both(rename(2, "Theirs"), add(4, "Dan")),
         kYes,
         {"Ann", "Mine", "Cid", "Dan"},
         {"Ann", "Mine"}},
        {"one entry both ways, cancelled",
         rename(2, "Mine"),
         both(rename(2, "Theirs"), add(4, "Dan")),
         kCancel,
         {"Ann", "Theirs", "Cid", "Dan"},
         {"Ann", "Theirs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile({entry(1, "Ann", "1"), entry(2, "Bob", "2"), entry(3, "Cid", "3")},
                  {group(1, "Team", {1, 2})});
        Datas old = readFile();
        Datas mine = old.copyWithZone();
        c.mine(mine);
        Datas theirs = old.copyWithZone();
        c.theirs(theirs);
        // Written after old was read and before the update, so the update finds a file that
        // differs from the user's starting point.
        ASSERT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(path, &theirs, 0x1000), 0u);

        platform::ui::testing::ScriptedUser user;
        // 1000 answers with overwrite and 1001 with cancel. The answer is queued beforehand
        // because the alert is shown inside the update call.
        if (c.answer != kNoQuestion) user.answerNextAlertWithCode(c.answer == kYes ? 1000 : 1001);
        Datas result;
        EXPECT_EQ(facade.LstkGADFile_Update_inOldData_inNewData_outNewData_withFlag(
                      path, &old, &mine, &result, 0x1020),
                  c.answer == kCancel ? 0x20000004u : 0u);
        // Checks both ways: no question when the changes can be merged, and exactly one when the
        // same entry was changed differently.
        EXPECT_EQ(user.shownAlerts().size(), c.answer == kNoQuestion ? 0u : 1u);
        const Datas file = readFile();
        EXPECT_EQ(names(file), c.file);
        // The group is indexed just below, so the test has to stop here if it is gone.
        ASSERT_EQ(file.myFaxGroups().size(), 1u);
        std::vector<std::string> team;
        for (const auto& m : file.myFaxGroups()[0]->members()) team.push_back(*m->name());
        // Sorted because the table lists names alphabetically and the order of the member set is
        // not what is tested.
        std::sort(team.begin(), team.end());
        EXPECT_EQ(team, c.team);
        // A cancelled update returns before it fills the result, so there is nothing to compare.
        if (c.answer != kCancel) {
            EXPECT_EQ(names(result), c.file);
        }
    }
}

TEST_F(FacadeFilesTest, AddNumbersEntriesAndKeepsGroupsWithTheirMembers) {
    const struct {
        const char* what;
        bool fromLargest;
        // Numbers 1, 2 and 4 are taken. The lowest free ones are 3 and then 5, as 4 is in use;
        // after the largest come 5 and 6. New entries go to the end, so the list is not sorted by
        // number.
        std::vector<std::int32_t> numbers;
    } cases[] = {{"lowest free", false, {1, 2, 4, 3, 5}},
                 {"after the largest", true, {1, 2, 4, 5, 6}}};
    for (const auto& c : cases) {
        defaults().setBool_forKey(c.fromLargest, "AllocateNumberFromLargest");
        writeFile({entry(1, "A", "1"), entry(2, "B", "2"), entry(4, "D", "4")});
        Datas add;
        // These numbers are also those of A and B in the file. A group matched against the file,
        // or only after the renumbering, would not end up with X and Y.
        add.myFaxAddrs() = {entry(1, "X", "7"), entry(2, "Y", "8")};
        // The group names its members by the add data set's numbers: X and Y.
        add.myFaxGroups() = {group(1, "Pair", {1, 2})};
        EXPECT_EQ(facade.LstkGADFile_Add_inAddData_withFlag(path, &add, 0), 0u) << c.what;
        const Datas file = readFile();
        EXPECT_EQ(numbers(file), c.numbers) << c.what;
        ASSERT_EQ(file.myFaxGroups().size(), 1u);
        std::vector<std::string> members;
        for (const auto& m : file.myFaxGroups()[0]->members()) members.push_back(*m->name());
        EXPECT_EQ(members, (std::vector<std::string>{"X", "Y"})) << c.what;
        // The add writes the new number into the caller's own entry: X came in as 1 and leaves as
        // 3 or 5.
        EXPECT_EQ(add.myFaxAddrs()[0]->number(), c.numbers[3]) << c.what;
    }
}

TEST_F(FacadeFilesTest, AddRefusesDuplicatesAndStopsAtTheLimit) {
    writeFile({entry(1, "Ann", "1")});
    const Bytes before = readBytes(path);
    Datas duplicate;
    // Only the second entry is a duplicate, but the whole add is refused: New must not reach the
    // file either.
    duplicate.myFaxAddrs() = {entry(5, "New", "5"), entry(6, "Ann", "1")};
    EXPECT_EQ(facade.LstkGADFile_Add_inAddData_withFlag(path, &duplicate, 0), 0x20000010u);
    EXPECT_EQ(readBytes(path), before);

    Datas sameName;
    // The same name with another fax number is no duplicate. The clash of number 1 does not
    // matter, as added entries are renumbered.
    sameName.myFaxAddrs() = {entry(1, "Ann", "2")};
    EXPECT_EQ(facade.LstkGADFile_Add_inAddData_withFlag(path, &sameName, 0), 0u);
    EXPECT_EQ(readFile().myFaxAddrs().size(), 2u);

    Datas full;
    // Fills the file up to the limit of 500. Each name is different, so the shared fax number
    // makes no duplicates.
    for (int n = 1; n <= 500; ++n)
        full.myFaxAddrs().push_back(entry(n, "N" + std::to_string(n), "1"));
    ASSERT_EQ(facade.LstkGADFile_Write_inRecordData_withFlag(path, &full, 0), 0u);
    Datas more;
    more.myFaxAddrs() = {entry(1, "Extra", "9")};
    more.myFaxGroups() = {group(1, "G", {1})};
    // Unlike a duplicate, a reached limit does not stop the write. The status reports it, but the
    // group is still stored.
    EXPECT_EQ(facade.LstkGADFile_Add_inAddData_withFlag(path, &more, 0), 0x20000002u);
    const Datas file = readFile();
    EXPECT_EQ(file.myFaxAddrs().size(), 500u);
    ASSERT_EQ(file.myFaxGroups().size(), 1u);
    EXPECT_TRUE(file.myFaxGroups()[0]->members().empty());  // "Extra" did not reach the file

    const std::string missing = folder.file("missing.pxd");
    // The add starts by reading the file, so a missing one ends it there and is not created.
    EXPECT_EQ(facade.LstkGADFile_Add_inAddData_withFlag(missing, &more, 0), 0x20000102u);
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(FacadeFilesTest, FolderAndFileList) {
    const auto directory = Facade::LstkGADFile_GetFileDirectory();
    ASSERT_TRUE(directory);
    // SetUp pointed XDG_DATA_HOME at the scratch folder, which therefore takes the place of the
    // user's library folder.
    EXPECT_EQ(*directory, folder.path() + "/Application Support/KORVALEN/Utilities/Contavel ZU");
    // Asking for the path does not create the folder. A folder that does not exist gives an empty
    // list, not an error.
    EXPECT_EQ(Facade::LstkGADFile_GetFileList(), "");
    fs::create_directories(*directory);
    // b.PXD is there to show that the extension is compared with case, and c.txt that other files
    // are left out.
    for (const char* name : {"a.pxd", "b.PXD", "c.txt"}) writeBytes(*directory + "/" + name, "");
    // The null character after the name is part of the list, so the expected string has six
    // characters.
    EXPECT_EQ(Facade::LstkGADFile_GetFileList(), std::string("a.pxd", 5) + '\0');

    EXPECT_EQ(facade.LstkGADFile_SetIfVersion(7), 0u);
    // Set through an object and read through the class: the value is kept once for the whole
    // process.
    EXPECT_EQ(Facade::gadVersion(), 7u);
    EXPECT_EQ(facade.Lstk_SetHelpFileName("Help"), 0u);
    EXPECT_EQ(Facade::helpBookName(), "Help");
    EXPECT_EQ(facade.Lstk_SetHelpFileName(""), 0u);
    // An empty name clears the stored one, so the getter gives no value instead of an empty
    // string.
    EXPECT_FALSE(Facade::helpBookName());
    EXPECT_EQ(facade.Lstk_Initialize(0), 0u);
    // Takes away the framework registered in SetUp, which is what the failing call below needs.
    platform::resetBundlesForTesting();
    EXPECT_EQ(facade.Lstk_Initialize(0), 0x20000001u);

    EXPECT_FALSE(facade.FileExist(""));
    // The path exists but is a folder, and only files count.
    EXPECT_FALSE(facade.FileExist(folder.path()));
    const std::string made = folder.file("x/y/z.pxd");
    // Makes the folders x and y and also an empty z.pxd, which is why the file itself exists
    // afterwards.
    facade.CreateFileFoldIfNotExist(made);
    EXPECT_TRUE(facade.FileExist(made));
}

TEST_F(FacadeFilesTest, ImportAndExportEntryPoints) {
    const std::string csv = folder.file("in.csv");
    writeBytes(csv, "Ann,1,,\r\nBob,2,,\r\nCy,3,,\r\n");
    Datas data;
    // One less than the three records in the CSV, so the import has to cut off Cy and tell the
    // user.
    data.setMyFaxLimit(2);
    std::uint32_t count = 0;
    platform::ui::testing::ScriptedUser user;
    // Queued before the import, because the alert comes up while the call is running.
    user.answerNextAlertWithCode(platform::ui::ModalResponseAbort);
    EXPECT_EQ(facade.Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
                  0, csv, 2, &data, 0, &count),
              0u);
    // Counts the records taken over, not the lines in the file. Leaving one out still returns 0.
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_EQ(user.shownAlerts()[0].message, "Only the first 2 records were imported.");

    count = 0;
    // 5 is not accepted as the import target, although path and data are the same as in the call
    // that worked.
    EXPECT_EQ(facade.Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
                  0, csv, 5, &data, 0, &count),
              0x20000013u);
    // The pointer for the count is required, and without it the call is refused like one with a
    // bad argument.
    EXPECT_EQ(facade.Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
                  0, csv, 0, &data, 0, nullptr),
              0x20000006u);
    EXPECT_EQ(facade.Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
                  0, folder.file("none.csv"), 0, &data, 0, &count),
              0x20000102u);

    const std::string out = folder.file("out.csv");
    EXPECT_EQ(facade.Lstk_Export_inImportFrom_inRecordData_withFlag(out, 2, &data, 0), 0u);
    const Bytes bytes = readBytes(out);
    // The data set still holds just the two imported records, so the refused imports added
    // nothing. The lines have the same form as those read in.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Ann,1,,\r\nBob,2,,\r\n");
    EXPECT_EQ(facade.Lstk_Export_inImportFrom_inRecordData_withFlag(out, 9, &data, 0), 0u);
    EXPECT_EQ(facade.Lstk_Export_inImportFrom_inRecordData_withFlag(out, 0, nullptr, 0),
              0x2000000au);
}

}  // namespace
