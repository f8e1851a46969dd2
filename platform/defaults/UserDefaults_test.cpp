/*
 * Runs user-defaults objects on real files and checks lookup order, type conversion, sharing
 * between objects and processes, refused names and a broken file. The fixture sends the user
 * library to a temporary folder through XDG_DATA_HOME and empties the arguments before and after
 * each test, because both belong to the whole process. Tests with launch arguments set them before
 * making the object, which copies them on construction. Objects of one domain share only the file,
 * so a change reaches another object through its synchronize or its next setter.
 */
#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

using platform::PlistValue;
using platform::defaults::UserDefaults;

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/defaults_test.XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        platform::defaults::setProcessArguments({});
    }
    void TearDown() override {
        platform::defaults::setProcessArguments({});
        ::unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(folder_);
    }
    std::string folder_;
};

TEST_F(UserDefaultsTest, ArgumentsOverFileOverRegistration) {
    // Each row places a key in some of the three domains and names the winner: "B" is in the file
    // and registered, so "file" is expected.
    struct Case {
        const char* key;
        bool inArguments, inFile, registered;
        const char* expected;  // nullptr: absent
    } cases[] = {
        {"A", true, true, true, "arg"},      {"B", false, true, true, "file"},
        {"C", false, false, true, "reg"},    {"D", true, false, false, "arg"},
        {"E", false, false, false, nullptr},
    };
    // This counts as a key because of its dash. The next argument, "-A", is a key too, so the
    // parser skips this one without taking "-A" as its value.
    std::vector<std::string> argv = {"--unrelated"};
    UserDefaults::Dictionary registration;
    {
        // The writer is gone before the object under test is made, which therefore has to find the
        // values in the file.
        UserDefaults writer("org.example.order");
        for (const Case& c : cases) {
            if (c.inArguments) argv.insert(argv.end(), {std::string("-") + c.key, "arg"});
            if (c.inFile) {
                ASSERT_TRUE(writer.setObject_forKey(PlistValue::string("file"), c.key));
            }
            if (c.registered) registration.emplace(c.key, PlistValue::string("reg"));
        }
    }
    platform::defaults::setProcessArguments(argv);
    UserDefaults defaults("org.example.order");
    defaults.registerDefaults(registration);
    for (const Case& c : cases) {
        const auto value = defaults.stringForKey(c.key);
        if (c.expected == nullptr) {
            EXPECT_FALSE(value) << c.key;
        } else {
            EXPECT_EQ(value, c.expected) << c.key;
        }
    }
}

TEST_F(UserDefaultsTest, TypedReadsOfLaunchArgumentsAndRegisteredTexts) {
    // "-Flag" is followed by another key and gets no value, "-Offset" takes "-3" because a dash
    // before a digit is no key, and "-ShowRevisions" stands last with nothing after it.
    platform::defaults::setProcessArguments({"-DFAXConnectionType", "NET", "-DFAXLocationID", "42",
                                             "-Flag", "-Offset", "-3", "-ShowRevisions"});
    UserDefaults defaults("org.example.typed");
    defaults.registerDefaults({{"AllocateNumberFromLargest", PlistValue::string("NO")},
                               {"Yes", PlistValue::string("YES")},
                               {"Count", PlistValue::integer(5)},
                               {"Flag", PlistValue::boolean(true)}});
    EXPECT_EQ(defaults.stringForKey("DFAXConnectionType"), "NET");
    // Arguments are stored as texts, so this number comes from the text conversion.
    EXPECT_EQ(defaults.integerForKey("DFAXLocationID"), 42);
    EXPECT_FALSE(defaults.objectForKey("ShowRevisions"));  // no value follows
    EXPECT_FALSE(defaults.boolForKey("AllocateNumberFromLargest"));
    EXPECT_TRUE(defaults.boolForKey("Yes"));
    EXPECT_EQ(defaults.integerForKey("Missing"), 0);
    EXPECT_FALSE(defaults.boolForKey("Missing"));
    // The lookup falls through to the registered boolean, which reads as 1.
    EXPECT_EQ(defaults.integerForKey("Flag"), 1);  // "-Flag" took no value
    EXPECT_EQ(defaults.integerForKey("Offset"), -3);
    EXPECT_EQ(defaults.stringForKey("Count"), "5");
    // A value of another kind reads as absent, not as an empty array.
    EXPECT_FALSE(defaults.arrayForKey("Count"));
}

TEST_F(UserDefaultsTest, SetRemoveAndSynchronizeAcrossObjects) {
    UserDefaults first("org.example.sync");
    UserDefaults second("org.example.sync");
    ASSERT_TRUE(first.setInteger_forKey(1, "ConnectPrinterKey"));
    ASSERT_TRUE(first.setBool_forKey(true, "TagCell"));
    // `second` read the file when it was made, before `first` wrote to it, so its copy lacks the
    // key.
    EXPECT_EQ(second.integerForKey("ConnectPrinterKey"), 0);  // not seen before synchronising
    ASSERT_TRUE(second.synchronize());
    EXPECT_EQ(second.integerForKey("ConnectPrinterKey"), 1);

    // A setter of one object keeps what the other saved meanwhile.
    ASSERT_TRUE(second.setObject_forKey(PlistValue::string("10.0.0.5"), "Address"));
    // `first` has not seen "Address" in its own memory. The removal reads the file again before
    // writing, which is what keeps that key.
    ASSERT_TRUE(first.removeObjectForKey("ConnectPrinterKey"));
    const auto stored = first.persistentDomainForName("org.example.sync");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count("ConnectPrinterKey"), 0u);
    EXPECT_EQ(stored->count("Address"), 1u);
    EXPECT_EQ(stored->count("TagCell"), 1u);
    // Reading the file directly also pins down its folder and name.
    const auto onDisk = PlistValue::readFile(folder_ + "/Preferences/org.example.sync.plist");
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk->asDictionary(), *stored);
}

TEST_F(UserDefaultsTest, AnotherProcessChangeIsSeenAfterSynchronize) {
    UserDefaults defaults("org.example.shared");
    ASSERT_TRUE(defaults.setInteger_forKey(1, "ConnectPrinterKey"));
    // The child has its own memory after the fork, so only the file can carry its change back to
    // the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit, so it neither goes on with the remaining tests nor runs
        // exit handlers inherited from the parent; its exit code carries the result.
        UserDefaults other("org.example.shared");
        ::_exit(other.setInteger_forKey(2, "ConnectPrinterKey") && other.synchronize() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(defaults.integerForKey("ConnectPrinterKey"), 1);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.integerForKey("ConnectPrinterKey"), 2);
}

TEST_F(UserDefaultsTest, ReplacedDomainAndBadNames) {
    UserDefaults defaults("org.example.own");
    ASSERT_TRUE(defaults.setObject_forKey(PlistValue::string("old"), "Kept"));
    EXPECT_FALSE(defaults.persistentDomainForName("org.example.other"));

    const UserDefaults::Dictionary replacement = {{"ConfigVersion", PlistValue::string("2.0")}};
    ASSERT_TRUE(defaults.setPersistentDomain_forName(replacement, "org.example.other"));
    EXPECT_EQ(defaults.persistentDomainForName("org.example.other"), replacement);
    // Replacing the object's own domain replaces its copy in memory as well, so "Kept" is gone
    // without a synchronize in between.
    ASSERT_TRUE(defaults.setPersistentDomain_forName(replacement, "org.example.own"));
    EXPECT_FALSE(defaults.objectForKey("Kept"));
    EXPECT_EQ(defaults.stringForKey("ConfigVersion"), "2.0");
    EXPECT_TRUE(defaults.synchronize());

    for (const char* bad : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_FALSE(defaults.setPersistentDomain_forName(replacement, bad)) << bad;
        EXPECT_FALSE(defaults.persistentDomainForName(bad)) << bad;
    }
    // The five refused writes above set one flag, not a count, so a single false stands for all of
    // them.
    EXPECT_FALSE(defaults.synchronize());  // a failed write is reported once
    EXPECT_TRUE(defaults.synchronize());
    // Joined to the Preferences folder, "../escape" would name this path one level up.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/escape.plist"));
}

TEST_F(UserDefaultsTest, MalformedFileReadsAsEmpty) {
    std::filesystem::create_directories(folder_ + "/Preferences");
    FILE* f = std::fopen((folder_ + "/Preferences/org.example.bad.plist").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The text breaks off inside a key element, so no dictionary can be read from it.
    std::fputs("<plist><dict><key>A", f);
    std::fclose(f);
    UserDefaults defaults("org.example.bad");
    EXPECT_FALSE(defaults.objectForKey("A"));
    EXPECT_FALSE(defaults.persistentDomainForName("org.example.bad"));
    // The setter starts from an empty dictionary and replaces the broken file with a complete one.
    EXPECT_TRUE(defaults.setInteger_forKey(3, "A"));
    EXPECT_EQ(defaults.integerForKey("A"), 3);
}

}  // namespace
