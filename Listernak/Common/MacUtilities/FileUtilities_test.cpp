/*
 * Exercises the file reference, iteration and temporary-name helpers on real files in scratch
 * folders and compares them with what stat, ls and the standard library report. Failures are
 * checked by number: codeOf turns a thrown ErrorCodeException into its code and yields 0 when
 * nothing was thrown. The temporary-name test also depends on process-wide state, the TMPDIR
 * variable and the random() sequence, so its steps must keep their order.
 */
#include "Listernak/Common/MacUtilities/FileUtilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <sstream>

#include "platform/cf/testing/CFTestSupport.h"

namespace {

using namespace MacUtilities;
using cftest::str;

// Packs four characters with the first in the highest byte: "PXDf" gives 0x50584466. The bound of
// 5 counts the terminator, so a literal of another length does not compile.
constexpr OSType fourCC(const char (&text)[5]) {
    return static_cast<OSType>(text[0]) << 24 | static_cast<OSType>(text[1]) << 16 |
           static_cast<OSType>(text[2]) << 8 | static_cast<OSType>(text[3]);
}

// Stderr is captured to keep the diagnostic line of an expected failure out of the test output.
// Both paths must end the capture, because GoogleTest allows one stderr capture at a time.
std::int64_t codeOf(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    try {
        action();
    } catch (const ErrorCodeException& e) {
        testing::internal::GetCapturedStderr();
        return e.GetErrorCode();
    }
    testing::internal::GetCapturedStderr();
    return 0;
}

TEST(FSRefClass, FindsCreatesAndRefusesTheOtherKind) {
    cftest::ScratchFolder folder;
    testing::internal::CaptureStderr();
    EXPECT_THROW(FSRefClass(str(folder / "missing").get(), kCFURLPOSIXPathStyle),
                 ErrorCodeException);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(folder / "missing"), std::string::npos);  // the path, then the throw line
    EXPECT_NE(said.find("throw : FILE=Common/MacUtilities/FileUtilities, LINE="), std::string::npos);

    const FSRefClass parent(str(folder.path()).get(), kCFURLPOSIXPathStyle);
    const FSRefClass made(true, parent.Ref(), CFSTR("Sub"));
    EXPECT_TRUE(made.IsDirectory());
    EXPECT_TRUE(FSRefClass(true, parent.Ref(), CFSTR("Sub")).IsDirectory());  // found, not made
    EXPECT_EQ(codeOf([&] { FSRefClass(false, parent.Ref(), CFSTR("Sub")); }), -48);
    cftest::writeFile(folder / "plain", "");
    EXPECT_EQ(codeOf([&] { FSRefClass(true, parent.Ref(), CFSTR("plain")); }), -48);
    EXPECT_EQ(codeOf([&] { FSRefClass(parent.Ref(), CFSTR("none")); }), -43);
    // Only the last component may be created; "no" is missing, so the call fails instead of making
    // both levels.
    EXPECT_EQ(codeOf([&] { FSRefClass(true, str(folder / "no/deeper").get(), kCFURLPOSIXPathStyle); }),
              -43);
    FSRefClass file(false, str(folder / "Sub/a.pxd").get(), kCFURLPOSIXPathStyle);
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_EQ(cftest::utf8(cftest::own(file.CopyName()).get()), "a.pxd");
    unsigned char pascal[256];
    file.GetName(pascal);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "a.pxd");
    struct stat st{};
    ASSERT_EQ(stat((folder / "Sub/a.pxd").c_str(), &st), 0);
    // GetNodeID is 32 bits wide, so the inode is cut to its low 32 bits before comparing.
    EXPECT_EQ(file.GetNodeID(), static_cast<UInt32>(st.st_ino));

    const std::u16string renamed = u"b.pxd";
    // The length counts UTF-16 units, 5 for b.pxd. The object must refer to the file under its new
    // name afterwards, since Delete below goes through it.
    file.Rename(5, reinterpret_cast<const UniChar*>(renamed.data()), kTextEncodingUnknown);
    EXPECT_TRUE(std::filesystem::exists(folder / "Sub/b.pxd"));
    // File systems without user attributes refuse the finder information.
    if (codeOf([&] { file.SetCreatorAndType(fourCC("MRVz"), fourCC("PXDf")); }) == 0) {
        EXPECT_EQ(file.GetType(), fourCC("PXDf"));
        EXPECT_EQ(file.GetCreator(), fourCC("MRVz"));
    }
    file.Delete();
    EXPECT_FALSE(std::filesystem::exists(folder / "Sub/b.pxd"));
    EXPECT_EQ(codeOf([&] { file.Delete(); }), -43);
}

TEST(FSIteratorClass, OrderEqualsTheDirectoryOrder) {
    cftest::ScratchFolder folder;
    // Multiplying by 7919 modulo 101 scatters the names (f0, f41, f82, f22 and so on), so creation
    // order is not name order; 101 is prime, so the 23 names are distinct.
    for (int i = 0; i < 23; ++i) cftest::writeFile(folder / ("f" + std::to_string(i * 7919 % 101)), "");
    std::filesystem::create_directory(folder / ".dir");
    std::vector<std::string> expected;
    // With -f, ls prints entries unsorted and includes hidden ones, which gives the raw directory
    // order with .dir in it.
    std::istringstream listing(cftest::run("ls -f '" + folder.path() + "'"));
    for (std::string name; std::getline(listing, name);) {
        if (name != "." && name != "..") expected.push_back(name);
    }

    const FSRefClass container(str(folder.path()).get(), kCFURLPOSIXPathStyle);
    FSIteratorClass iterator(container.Ref(), kFSIterateFlat);
    FSCatalogInfoList list(FSCatalogInfoList::kCatalogInfos | FSCatalogInfoList::kNames, 5);
    std::vector<std::string> seen;
    bool more = true;
    while (more) {
        CFIndex actual = 0;
        more = iterator.GetCatalogInfoBulk(list, &actual);
        // The 24 entries come in batches of at most 5, and the call that returns false may still
        // have filled some, so they are taken before more is tested.
        for (CFIndex i = 0; i < actual; ++i) {
            const HFSUniStr255& name = list.GetName(i);
            seen.emplace_back(name.unicode, name.unicode + name.length);
            EXPECT_EQ((list.GetCatalogInfo(i).nodeFlags & kFSNodeIsDirectoryMask) != 0,
                      seen.back() == ".dir");
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(codeOf([&] { list.GetRef(0); }), -50);  // that array was not made
    EXPECT_EQ(codeOf([&] { list.GetSpec(0); }), -50);

    AutoArray<int> array;
    array.resize(3);
    int* first = array.begin();
    // An equal count keeps the block, so pointers into it stay valid; a count of 0 releases it.
    array.resize(3);
    EXPECT_EQ(array.begin(), first);
    array.resize(0);
    EXPECT_EQ(array.size(), 0);
}

// A planted link at the first name is skipped, never followed or reused.
TEST(CreateTempNameFSObject, TakesTheNextNumberPastAPlantedLink) {
    cftest::ScratchFolder scratch;
    setenv("TMPDIR", scratch.path().c_str(), 1);
    const std::string temporary = FindTempFolder(kOnSystemDisk).Ref().path;
    GetTempNameSeedNumber();  // seeds once; the test then steers random() itself
    srandom(42);
    const UInt32 first = static_cast<UInt32>(static_cast<UInt64>(random()) * static_cast<UInt64>(random()));
    // Rewinds the sequence so that CreateTempNameFSObject draws the same two values and starts at
    // the number the link occupies.
    srandom(42);
    cftest::writeFile(scratch / "target", "keep");
    ASSERT_EQ(symlink((scratch / "target").c_str(), (temporary + "/lstk" + std::to_string(first)).c_str()),
              0);

    FSRefClass created;
    CreateTempNameFSObject(false, kOnSystemDisk, CFSTR("lstk"), created);
    EXPECT_EQ(std::string(created.Ref().path), temporary + "/lstk" + std::to_string(first + 1));
    EXPECT_EQ(cftest::readFile(scratch / "target"), "keep");
    EXPECT_TRUE(std::filesystem::is_regular_file(created.Ref().path));

    FSRefClass folder;
    CreateTempNameFSObject(true, kOnSystemDisk, nullptr, folder);
    EXPECT_TRUE(folder.IsDirectory());

    const auto longPrefix = str(std::string(255, 'p'));
    // A prefix of 255 units leaves no room for even one digit.
    EXPECT_EQ(codeOf([&] { CreateTempNameFSObject(false, kOnSystemDisk, longPrefix.get(), created); }),
              -23);
    unsetenv("TMPDIR");
}

}  // namespace
