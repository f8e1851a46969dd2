/*
 * Exercises the path-based file calls against real files in a scratch folder. References returned
 * by one call are fed into the next, so the steps of a test build on each other and cannot be
 * reordered freely. The folder look-up test also steers the process environment, so that its
 * results land inside the scratch folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/cf/CFRuntime.h"
#include "platform/cf/testing/CFTestSupport.h"
#include "platform/paths/InstallPaths.h"

namespace {

std::u16string units(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns an FSRef.
FSRef refOf(const std::string& path) {
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr)
        << path;
    return ref;
}

TEST(CFFileRefs, CreateFindRenameDelete) {
    cftest::ScratchFolder folder;
    const FSRef parent = refOf(folder.path());
    const std::u16string name = units("a.pxd");
    const auto* chars = reinterpret_cast<const UniChar*>(name.data());
    FSRef file{};
    FSSpec spec{};
    ASSERT_EQ(FSCreateFileUnicode(&parent, 5, chars, kFSCatInfoNone, nullptr, &file, &spec), noErr);
    EXPECT_STREQ(reinterpret_cast<const char*>(spec.name), "a.pxd");
    // The refused create must leave the reference usable, since the catalog calls below still go
    // through it.
    EXPECT_EQ(FSCreateFileUnicode(&parent, 5, chars, kFSCatInfoNone, nullptr, &file, nullptr),
              dupFNErr);
    FSRef found{};
    EXPECT_EQ(FSMakeFSRefUnicode(&parent, 5, chars, kTextEncodingUnknown, &found), noErr);
    const std::u16string missing = units("b");
    EXPECT_EQ(FSMakeFSRefUnicode(&parent, 1, reinterpret_cast<const UniChar*>(missing.data()),
                                 kTextEncodingUnknown, &found),
              fnfErr);
    // A name is a single path component, so one with a slash is a bad parameter rather than a
    // missing file.
    const std::u16string escape = units("../x");
    EXPECT_EQ(FSMakeFSRefUnicode(&parent, 4, reinterpret_cast<const UniChar*>(escape.data()),
                                 kTextEncodingUnknown, &found),
              paramErr);

    FSCatalogInfo info{};
    info.finderInfo[0] = 'T';
    info.finderInfo[4] = 'C';
    const OSErr typed = FSSetCatalogInfo(&file, kFSCatInfoFinderInfo, &info);
    FSCatalogInfo read{};
    HFSUniStr255 readName{};
    FSRef readParent{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoGettableInfo, &read, &readName, nullptr,
                               &readParent),
              noErr);
    if (typed == noErr) {  // file systems without user attributes refuse the finder information
        EXPECT_EQ(read.finderInfo[0], 'T');
        EXPECT_EQ(read.finderInfo[4], 'C');
    }
    EXPECT_EQ(read.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_EQ(readName.length, 5);
    EXPECT_STREQ(readParent.path, parent.path);
    struct stat st{};
    ASSERT_EQ(stat(folder.path().c_str(), &st), 0);
    // The directory ID is the inode number cut to 32 bits: inode 4294967301 would be expected as
    // 5.
    EXPECT_EQ(read.parentDirID, static_cast<UInt32>(st.st_ino));

    const std::u16string renamed = units("b.pxd");
    FSRef moved{};
    ASSERT_EQ(FSRenameUnicode(&file, 5, reinterpret_cast<const UniChar*>(renamed.data()),
                              kTextEncodingUnknown, &moved),
              noErr);
    EXPECT_EQ(std::string(moved.path), folder / "b.pxd");
    // The reference still holds the old path after the rename, so this makes a second file at
    // "a.pxd" beside "b.pxd".
    ASSERT_EQ(FSCreateFileUnicode(&parent, 5, chars, kFSCatInfoNone, nullptr, &file, nullptr),
              noErr);
    EXPECT_EQ(FSRenameUnicode(&file, 5, reinterpret_cast<const UniChar*>(renamed.data()),
                              kTextEncodingUnknown, &moved),
              dupFNErr);  // never replaces
    // The refused rename left "a.pxd" in place, so the first delete succeeds and the second finds
    // nothing. "b.pxd" still keeps the parent from being deleted.
    EXPECT_EQ(FSDeleteObject(&file), noErr);
    EXPECT_EQ(FSDeleteObject(&file), fnfErr);
    EXPECT_EQ(FSDeleteObject(&parent), fBsyErr);  // not empty
}

TEST(CFFileRefs, IteratorEndsWithNoMoreItems) {
    cftest::ScratchFolder folder;
    // Four entries against a batch size of three force at least two bulk calls.
    for (const char* name : {"one", "two", ".hidden", "three"}) cftest::writeFile(folder / name, "");
    const FSRef container = refOf(folder.path());
    FSIterator iterator = nullptr;
    ASSERT_EQ(FSOpenIterator(&container, kFSIterateFlat, &iterator), noErr);
    FSRef refs[3];
    HFSUniStr255 names[3];
    CFIndex actual = 0;
    std::set<std::string> seen;
    OSErr result = noErr;
    while (result == noErr) {
        result = FSGetCatalogInfoBulk(iterator, 3, &actual, nullptr, kFSCatInfoNone, nullptr, refs,
                                      nullptr, names);
        // Collects before the loop tests the result, because the last entries may arrive together
        // with errFSNoMoreItems. The set makes the check independent of directory order.
        for (CFIndex i = 0; i < actual; ++i) seen.insert(std::filesystem::path(refs[i].path).filename());
    }
    EXPECT_EQ(result, errFSNoMoreItems);
    EXPECT_EQ(seen, (std::set<std::string>{".hidden", "one", "three", "two"}));
    EXPECT_EQ(FSCloseIterator(iterator), noErr);
}

// The users folder leads through "<login>/Library" to the user's library folder.
TEST(CFFileRefs, SpecialFolders) {
    cftest::ScratchFolder scratch;
    setenv("TMPDIR", scratch.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("MFP_INSTALL_ROOT", (scratch / "root").c_str(), 1);
    // The users folder look-up links to this folder without creating it, so it has to exist before
    // the probe is written.
    std::filesystem::create_directories(scratch / "data/Application Support");

    FSRef temporary{};
    ASSERT_EQ(FSFindFolder(kOnSystemDisk, kTemporaryFolderType, kCreateFolder, &temporary), noErr);
    EXPECT_EQ(std::string(temporary.path), *platform::paths::privateTemporaryFolder());

    FSRef frameworks{};
    EXPECT_EQ(FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kDontCreateFolder,
                           &frameworks),
              fnfErr);
    ASSERT_EQ(FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kCreateFolder, &frameworks),
              noErr);
    EXPECT_EQ(std::string(frameworks.path), scratch / "root/Frameworks");

    FSRef users{};
    // Succeeds despite kDontCreateFolder: the look-up builds the users folder and its link
    // whatever the flag says.
    ASSERT_EQ(FSFindFolder(kUserDomain, kUsersFolderType, kDontCreateFolder, &users), noErr);
    const std::string login = cftest::run("id -un");
    // Drops the newline that ends the command's output: "ann\n" has length 4, and the first 3
    // characters give "ann".
    const std::string library =
        std::string(users.path) + "/" + login.substr(0, login.size() - 1) + "/Library";
    cftest::writeFile(library + "/Application Support/probe", "x");
    EXPECT_EQ(cftest::readFile(scratch / "data/Application Support/probe"), "x");
    // An unknown folder type is not found even when creation is requested.
    EXPECT_EQ(FSFindFolder(kUserDomain, 0x6e6f7065, kCreateFolder, &users), fnfErr);

    unsetenv("TMPDIR");
    unsetenv("XDG_DATA_HOME");
    unsetenv("MFP_INSTALL_ROOT");
}

}  // namespace
