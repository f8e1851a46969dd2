// The settings store against domain files written and read by python3's plistlib.
#include "Common/MRVScanButtonConfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test its own home and data folder, so that the defaults domain and the Desktop path
// lie in a scratch folder and the user's real settings stay out of reach.
class ScanButtonConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/scanbutton-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Kept for TearDown, as HOME is shared by the whole process and later tests would
        // otherwise inherit a deleted folder.
        savedHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", dir_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        // The place where the defaults store is expected to keep the domain under XDG_DATA_HOME;
        // python3 reads and writes this same file.
        domainFile_ =
            dir_ / "data" / "Preferences" / (std::string(MRVScanButtonConfig::kDomain) + ".plist");
    }
    void TearDown() override {
        ::setenv("HOME", savedHome_.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        // With the error code a failed removal does not throw out of TearDown.
        fs::remove_all(dir_, ec);
    }

    // Runs python3 (Debian's, where plistlib lives) with the domain file as its argument.
    int python(const std::string& script) {
        const char* py = std::getenv("MFP_PYTHON3");
        const fs::path file = dir_ / "check.py";
        // The two lines put in front give each script its `path`. The stream is a temporary that
        // closes at the end of the statement, so the script is complete on disk before python3
        // starts.
        std::ofstream(file) << "import plistlib, sys, os\npath = sys.argv[1]\n" << script;
        const std::string cmd = std::string(py != nullptr ? py : "/usr/bin/python3") + " " +
                                file.string() + " '" + domainFile_.string() + "'";
        // 0 means the script ran through; a Python assert that fails ends it with a nonzero
        // status.
        return std::system(cmd.c_str());
    }
    // Writes the dictionary given as a Python literal as the domain file.
    void writeDomain(const std::string& literal) {
        // The folder is made first because nothing has created it in a fresh home. A failed ASSERT
        // here leaves this helper, not the test that called it.
        ASSERT_EQ(python("os.makedirs(os.path.dirname(path), exist_ok=True)\n"
                         "with open(path, 'wb') as f:\n"
                         "    plistlib.dump(" +
                         literal + ", f, fmt=plistlib.FMT_BINARY)\n"),
                  0);
    }

    fs::path dir_;
    fs::path domainFile_;
    std::string savedHome_;
};

// One stored domain and what a read must make of it: the answer and both settings afterwards.
struct ReadCase {
    const char* name;
    const char* domain;  // Python literal, or none for no domain file
    bool answer;
    const char* folder;  // expected afterwards; "" for the untouched default
    bool open;
};

// Rows that hold usable settings store False for opening, the opposite of the default, so a value
// taken over from a refused domain would show. The refused rows break one thing each: a missing
// domain, a wrong type or a missing key. The text 'NO' and the number 0 both count as false, while
// raw data is no boolean at all.
const ReadCase kReadCases[] = {
    {"NoDomain", nullptr, false, "", true},
    {"VersionAsNumber",
     "{'ConfigVersion': 2, 'Output folder': '/srv/scans', 'Open application': False}", false, "",
     true},
    {"OldVersionText",
     "{'ConfigVersion': '1.0', 'Output folder': '/srv/scans', 'Open application': False}", true,
     "/srv/scans", false},
    {"OpenAsTextNO",
     "{'ConfigVersion': '2.0', 'Output folder': '/srv/scans', 'Open application': 'NO'}", true,
     "/srv/scans", false},
    {"OpenAsNumber",
     "{'ConfigVersion': '2.0', 'Output folder': '/srv/scans', 'Open application': 0}", true,
     "/srv/scans", false},
    {"FolderAsNumber", "{'ConfigVersion': '2.0', 'Output folder': 7, 'Open application': False}",
     false, "", true},
    {"OpenMissing", "{'ConfigVersion': '2.0', 'Output folder': '/srv/scans'}", false, "", true},
    {"OpenAsData",
     "{'ConfigVersion': '2.0', 'Output folder': '/srv/scans', 'Open application': b'1'}", false, "",
     true},
    {"DomainNotADictionary", "['ConfigVersion']", false, "", true},
};

class ScanButtonConfigRead : public ScanButtonConfigTest,
                             public ::testing::WithParamInterface<ReadCase> {};

// The domain is written before the object is made, yet the first check still expects the Desktop
// folder: construction must not read anything.
TEST_P(ScanButtonConfigRead, AcceptsOnlyWholeValidDomains) {
    const ReadCase& c = GetParam();
    if (c.domain != nullptr) writeDomain(c.domain);
    MRVScanButtonConfig config;
    // HOME points at the scratch folder, so the default lies inside it.
    const std::string desktop = (dir_ / "Desktop").string();
    EXPECT_EQ(config.outputFolder(), desktop);
    EXPECT_EQ(config.readFromConfigFile(), c.answer);
    // An empty folder in the row stands for the default, which cannot be written in the table
    // because the scratch folder's name is not known until the test runs.
    EXPECT_EQ(config.outputFolder(), *c.folder ? std::string(c.folder) : desktop);
    EXPECT_EQ(config.openApplication(), c.open);
}

// The row's name becomes the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Domains, ScanButtonConfigRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts from a domain with two foreign keys, one text and one list, and changes both settings, so
// that keeping and replacing are seen in one file.
TEST_F(ScanButtonConfigTest, WriteAfterReadKeepsOtherKeys) {
    writeDomain(
        "{'ConfigVersion': '1.0', 'Output folder': '/srv/old', 'Open application': True,"
        " 'WindowFrame': '10 10 300 200', 'Recent': [1, 2]}");
    MRVScanButtonConfig config;
    ASSERT_TRUE(config.readFromConfigFile());
    config.setOutputFolder("/srv/new");
    config.setOpenApplication(false);
    ASSERT_TRUE(config.writeToConfigFile());
    // The whole dictionary is compared, so a lost foreign key, an extra key or a version still at
    // '1.0' fails; the trailing d prints what was found.
    EXPECT_EQ(python("d = plistlib.load(open(path, 'rb'))\n"
                     "assert d == {'ConfigVersion': '2.0', 'Output folder': '/srv/new',\n"
                     "             'Open application': False,\n"
                     "             'WindowFrame': '10 10 300 200', 'Recent': [1, 2]}, d\n"),
              0);
    // A second object starts from the defaults, so "/srv/new" and false can have come only from
    // the stored domain.
    MRVScanButtonConfig again;
    EXPECT_TRUE(again.readFromConfigFile());
    EXPECT_EQ(again.outputFolder(), "/srv/new");
    EXPECT_FALSE(again.openApplication());
}

// HOME is the scratch folder here, which is why "~/Scans" names the folder made in the next line.
TEST_F(ScanButtonConfigTest, FullPathToExistingDirectory) {
    fs::create_directories(dir_ / "Scans");
    std::ofstream(dir_ / "file.txt") << "x";
    fs::create_directory_symlink(dir_ / "Scans", dir_ / "link");
    EXPECT_TRUE(IsFullPathToExistingDirectory("~/Scans"));
    EXPECT_TRUE(IsFullPathToExistingDirectory((dir_ / "Scans").string()));
    EXPECT_FALSE(IsFullPathToExistingDirectory("Desktop"));
    // The folder exists in the scratch folder, but a relative path is refused without looking at
    // the disk.
    EXPECT_FALSE(IsFullPathToExistingDirectory("Scans"));
    EXPECT_FALSE(IsFullPathToExistingDirectory((dir_ / "file.txt").string()));
    // The link leads to a real folder, so following it would wrongly give true.
    EXPECT_FALSE(IsFullPathToExistingDirectory((dir_ / "link").string()));
    EXPECT_FALSE(IsFullPathToExistingDirectory((dir_ / "missing").string()));
    EXPECT_FALSE(IsFullPathToExistingDirectory(""));
}

}  // namespace
