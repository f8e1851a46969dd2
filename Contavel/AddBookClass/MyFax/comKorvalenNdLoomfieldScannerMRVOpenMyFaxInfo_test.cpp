// The PC-fax file catalogue over a scratch Library: the name checks and their alerts, the
// editor folder's list, the gathering of the sibling-model and former-maker folders, and the
// link refresh judged by find, readlink and cmp.
#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"

#include <gtest/gtest.h>

#include "Contavel/AddBookClass/MyFax/testing/MRVMyFaxTestFolders.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

namespace fs = std::filesystem;
using Info = comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo;
using platform::ui::testing::ScriptedUser;
using Paths = std::vector<std::string>;

using Catalogue = MyFaxFolders;

// An ending of .pxd in either letter case comes out as a single lower-case .pxd, so "notes.PXD"
// gives "notes.pxd". Any other ending is part of the name: "notes.txt" gives "notes.txt.pxd".
TEST_F(Catalogue, NameChecksAndTheFileName) {
    // This file has to exist before the loop, as both "x" and "x.PXD" become "x.pxd" and must
    // clash with it.
    write(editorFolder() + "/x.pxd", "");
    const struct {
        std::optional<std::string> typed;
        std::optional<std::string> fileName;
        bool accepted;
        const char* alert;  // nullptr: none shown
    } cases[] = {
        {"notes", "notes.pxd", true, nullptr},
        {"notes.pxd", "notes.pxd", true, nullptr},
        {"notes.PXD", "notes.pxd", true, nullptr},
        {"notes.txt", "notes.txt.pxd", true, nullptr},
        {"a.b", "a.b.pxd", true, nullptr},
        {".x", ".x.pxd", false, "Check the characters of .x."},
        {"a/b", "a/b.pxd", false, "Check the characters of a/b."},
        {"a:b", "a:b.pxd", false, "Check the characters of a:b."},
        {"~", "~.pxd", false, "Check the characters of ~."},
        {"", ".pxd", false, "Enter a file name."},
        {"x", "x.pxd", false, "A file of this name already exists."},
        {"x.PXD", "x.pxd", false, "A file of this name already exists."},
        {std::nullopt, std::nullopt, false, nullptr},
    };
    const Info info;
    for (const auto& c : cases) {
        const std::string what = c.typed.value_or("(none)");
        EXPECT_EQ(info.setMyFaxEntension(c.typed), c.fileName) << what;
        ScriptedUser user;
        if (c.alert != nullptr) user.answerNextAlertWithButton("OK");
        EXPECT_EQ(info.validateMyFaxFileName(c.typed), c.accepted) << what;
        EXPECT_EQ(user.unexpected(), 0u) << what;
        // ASSERT rather than EXPECT, because the lines after it read element 0, which must exist.
        ASSERT_EQ(user.shownAlerts().size(), c.alert != nullptr ? 1u : 0u) << what;
        if (c.alert == nullptr) continue;
        EXPECT_EQ(user.shownAlerts()[0].message, c.alert) << what;
        EXPECT_EQ(user.shownAlerts()[0].buttons, std::vector<std::string>{"OK"}) << what;
    }

    // Each check alone: the empty name passes the characters check, none fails every check
    // silently.
    ScriptedUser user;
    EXPECT_TRUE(info.validateBadCharacter(std::string()));
    EXPECT_TRUE(info.validateSameFileName(std::string("y")));
    for (auto check : {&Info::validateLengthZeroFileName, &Info::validateBadCharacter,
                       &Info::validateSameFileName}) {
        EXPECT_FALSE((info.*check)(std::nullopt));
    }
    EXPECT_TRUE(user.shownAlerts().empty());
}

TEST_F(Catalogue, NameAndComparison) {
    Info info = Info::info();
    EXPECT_EQ(info.myFaxFileName(), "");
    info.setMyFaxFileName(std::string("Office.pxd"));
    // A missing name is ignored: the earlier name stays and is not cleared.
    info.setMyFaxFileName(std::nullopt);
    EXPECT_EQ(info.myFaxFileName(), "Office.pxd");
    Info other;
    // Differs from the name above in letter case only, so the comparison has to give 0. With
    // "Pantry.pxd" the O sorts before the P and the result is negative.
    other.setMyFaxFileName(std::string("office.PXD"));
    EXPECT_EQ(info.compareByName(other), 0);
    other.setMyFaxFileName(std::string("Pantry.pxd"));
    EXPECT_LT(info.compareByName(other), 0);
}

std::vector<std::string> namesOf(const std::vector<Info>& infos) {
    std::vector<std::string> names;
    for (const Info& info : infos) names.push_back(info.myFaxFileName());
    return names;
}

TEST_F(Catalogue, ListingKeepsFolderOrderAndEmptyPieces) {
    std::vector<Info> listed;
    EXPECT_FALSE(Info::getMyFaxFileListTo(nullptr));
    EXPECT_TRUE(Info::getMyFaxFileListTo(&listed)) << "no folder yet";
    fs::create_directories(editorFolder());
    EXPECT_TRUE(Info::getMyFaxFileListTo(&listed)) << "an empty folder";
    EXPECT_TRUE(listed.empty());

    // Four of the six names end in lower-case .pxd. "c.txt" and "d.PXD" must stay out, so this
    // listing minds letter case, unlike the gathering from the model folders, which takes
    // "UPPER.PXD".
    for (const char* name : {"m.pxd", "b.pxd", "z.pxd", "a.pxd", "c.txt", "d.PXD"}) {
        write(editorFolder() + "/" + name, "");
    }
    // The order of a directory_iterator is unspecified, so the expected order is read from the
    // same folder instead of being written out. A listing that sorted its names would fail
    // wherever the folder's own order is not alphabetical.
    Paths folderOrder;
    for (const auto& entry : fs::directory_iterator(editorFolder())) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".pxd")) folderOrder.push_back(name);
    }
    EXPECT_TRUE(Info::getMyFaxFileListTo(&listed));
    EXPECT_EQ(namesOf(listed), folderOrder);
    EXPECT_EQ(folderOrder.size(), 4u);

    std::vector<Info> pieces;
    // The length is given because a view made from the bare literal would end at the first null.
    // The 13 bytes are 5 for "a.pxd", two nulls, 5 for "b.pxd" and one closing null. The two nulls
    // in a row enclose an empty piece, which is kept; the closing null ends the last piece and
    // starts no further one.
    mrvAppendMyFaxInfosFromFileList(std::string_view("a.pxd\0\0b.pxd\0", 13), pieces);
    EXPECT_EQ(namesOf(pieces), (Paths{"a.pxd", "", "b.pxd"}));
}

TEST_F(Catalogue, GatheringCreatesModelFoldersAndReadsFormerMakerFolders) {
    write(model("Tessaline P592 tq"), "a file where a folder belongs");
    write(model("Orbanel LT8846") + "/office.pxd", "office");
    write(model("Orbanel LT8846") + "/UPPER.PXD", "upper");
    write(model("Orbanel LT8846") + "/notes.txt", "");
    write(model("Orbanel LT8846") + "/noextension", "");
    // A folder whose name ends in .pxd: the name alone must not bring it into the file list.
    fs::create_directories(model("Orbanel LT8846") + "/folder.pxd");
    // The target is never written in this test, so this link dangles and must still be reported as
    // a link.
    link(editorFolder() + "/default_zu.pxd", model("Tessaline RK730 tq") + "/default_zu.pxd");
    write(formerMaker("Tessaline RK730 tq") + "/old.pxd", "old");
    // A link in a former-maker folder. It shows up neither among the files nor among the links
    // expected below.
    link(formerMaker("Tessaline RK730 tq") + "/old.pxd",
         formerMaker("Utilities/Contavel ZU") + "/l.pxd");

    // Files only: the model folders are made all the same.
    Paths files;
    ASSERT_TRUE(Info::getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(
        nullptr, &files, nullptr));
    // Four of the five model folders are there after the call, two of them, RK620 and P481, made
    // by it. The fifth name is taken by a plain file, which is logged, skipped and left as it was.
    for (const char* name :
         {"Orbanel LT8846", "Tessaline RK620 tq", "Tessaline RK730 tq", "Tessaline P481 tq"}) {
        EXPECT_TRUE(fs::is_directory(model(name))) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(model("Tessaline P592 tq")));
    EXPECT_TRUE(logged("is not a folder but a file, must ignore this path"));
    EXPECT_FALSE(fs::exists(formerMaker("Orbanel LT8846"))) << "former-maker folders are only read";
    // The order inside a folder is unspecified, so the paths are sorted bytewise: "Dalo Morvi"
    // comes before "KORVALEN", and "UPPER.PXD" before "office.pxd" because capitals sort first.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (Paths{formerMaker("Tessaline RK730 tq") + "/old.pxd",
                            model("Orbanel LT8846") + "/UPPER.PXD",
                            model("Orbanel LT8846") + "/office.pxd"}));

    Paths folders, links;
    files.clear();
    ASSERT_TRUE(Info::getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(
        &folders, &files, &links));
    // Not sorted first, so the order of the models is checked too. The P592 name, being a file, is
    // absent.
    EXPECT_EQ(folders, (Paths{model("Orbanel LT8846"), model("Tessaline RK620 tq"),
                              model("Tessaline RK730 tq"), model("Tessaline P481 tq")}));
    EXPECT_EQ(links, Paths{model("Tessaline RK730 tq") + "/default_zu.pxd"});
    EXPECT_EQ(files.size(), 3u);

    // Without a login name the sibling results still come back.
    mrvSetLoginNameLookupForTesting([] { return std::nullopt; });
    folders.clear(), files.clear(), links.clear();
    EXPECT_TRUE(Info::getMyFaxFileFromOtherDevice_withCurrentMyFaxFiles_withSymbolicFiles(
        &folders, &files, &links));
    EXPECT_TRUE(logged("can't get user name."));
    EXPECT_EQ(folders.size(), 4u);
    EXPECT_EQ(links.size(), 1u);
    std::sort(files.begin(), files.end());
    // The former-maker file has dropped out, 3 files becoming 2, as finding those folders takes
    // the login name.
    EXPECT_EQ(files, (Paths{model("Orbanel LT8846") + "/UPPER.PXD",
                            model("Orbanel LT8846") + "/office.pxd"}));
}

class LinkRefresh : public MyFaxFolders {
protected:
    std::string current() const { return editorFolder() + "/default_zu.pxd"; }
    std::vector<std::string> links() const {
        return shellLines("find " + quoted(root()) + " -type l");
    }
    std::string target(const std::string& link) const {
        const auto lines = shellLines("readlink " + quoted(link));
        return lines.empty() ? std::string() : lines.front();
    }
    // Compares contents byte by byte; cmp exits with 0 only when they are equal, and a missing
    // file counts as different.
    bool same(const std::string& a, const std::string& b) const {
        return std::system(("cmp -s " + quoted(a) + " " + quoted(b)).c_str()) == 0;
    }
};

TEST_F(LinkRefresh, OneLinkPerModelFolderAndRegularFilesUntouched) {
    write(current(), "current");
    write(scratch_.file("regular"), "a regular file");
    write(model("Tessaline P481 tq") + "/default_zu.pxd", "a regular file");
    write(model("Tessaline P592 tq") + "/default_zu.pxd", "a regular file");
    write(model("Tessaline P592 tq") + "/default_zu(1).pxd", "a regular file");
    link(library() + "/gone.pxd", model("Orbanel LT8846") + "/gone.pxd");
    link(scratch_.file("regular"), model("Tessaline RK620 tq") + "/default_zu.pxd");
    link(scratch_.file("regular"), model("Tessaline RK620 tq") + "/other.PXD");
    link(scratch_.file("regular"), model("Tessaline RK620 tq") + "/kept.txt");

    EXPECT_FALSE(Info::updateSymbolLinkToOtherDeviceFolderWithSelectedFile(""));
    EXPECT_TRUE(logged("input param invalid"));
    ASSERT_TRUE(Info::updateSymbolLinkToOtherDeviceFolderWithSelectedFile(current()));
    // Regular files keep their names and the new link takes the next free number, so P481 gets (1)
    // and P592, where the plain name and (1) are both taken, gets (2). Old .pxd links go in either
    // letter case, as with "other.PXD" and the dead "gone.pxd", while "kept.txt" stays. Written in
    // sorted order because links() sorts.
    const std::vector<std::string> expected = {
        model("Orbanel LT8846") + "/default_zu.pxd",
        model("Tessaline P481 tq") + "/default_zu(1).pxd",
        model("Tessaline P592 tq") + "/default_zu(2).pxd",
        model("Tessaline RK620 tq") + "/default_zu.pxd",
        model("Tessaline RK620 tq") + "/kept.txt",
        model("Tessaline RK730 tq") + "/default_zu.pxd",
    };
    ASSERT_EQ(links(), expected);
    for (const std::string& link : expected) {
        if (link.ends_with(".txt")) continue;
        EXPECT_EQ(target(link), current()) << link;
    }
    for (const char* file : {"Tessaline P481 tq/default_zu.pxd", "Tessaline P592 tq/default_zu.pxd",
                             "Tessaline P592 tq/default_zu(1).pxd"}) {
        EXPECT_TRUE(same(root() + "/" + file, scratch_.file("regular"))) << file;
    }

    // Again: the links are replaced, not multiplied.
    ASSERT_TRUE(Info::updateSymbolLinkToOtherDeviceFolderWithSelectedFile(current()));
    // Were the first run's link left in place, P481 would now have a (2) beside its (1).
    EXPECT_EQ(links(), expected);
}

TEST_F(LinkRefresh, AFolderThatTakesNoLinkLeavesTheOthers) {
    write(current(), "current");
    fs::create_directories(root());
    // A mode of 0555 blocks ordinary users only, so the way to make RK620 refuse a link depends on
    // who runs the test.
    const bool root_user = ::geteuid() == 0;
    if (root_user) {
        // Permissions do not stop root; sysfs takes no new entries from anyone.
        link("/sys", model("Tessaline RK620 tq"));
    } else {
        fs::create_directories(model("Tessaline RK620 tq"));
        ::chmod(model("Tessaline RK620 tq").c_str(), 0555);
    }
    ASSERT_TRUE(Info::updateSymbolLinkToOtherDeviceFolderWithSelectedFile(current()));
    if (!root_user) ::chmod(model("Tessaline RK620 tq").c_str(), 0755);
    EXPECT_TRUE(logged("createSymbolicLinkAtPath fail"));
    std::vector<std::string> found = links();
    // When run as root, the RK620 folder is itself a link, which find lists; otherwise there is
    // nothing to erase.
    std::erase(found, model("Tessaline RK620 tq"));
    EXPECT_EQ(found, (std::vector<std::string>{model("Orbanel LT8846") + "/default_zu.pxd",
                                               model("Tessaline P481 tq") + "/default_zu.pxd",
                                               model("Tessaline P592 tq") + "/default_zu.pxd",
                                               model("Tessaline RK730 tq") + "/default_zu.pxd"}));
}

}  // namespace
