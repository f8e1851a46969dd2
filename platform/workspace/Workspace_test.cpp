/*
 * Checks what Workspace hands to its launcher and what it answers, with a recording lambda in
 * place of a real process. Each recording lambda collects the arguments it gets, so a refused file
 * or URL shows as a launch that never came. One test instead lets the shared workspace start a
 * real script named by the environment, then polls for the file it leaves. The last builds
 * application bundles on disk and looks them up by identifier. Environment changes reach the whole
 * process, so the tests take them back.
 */
#include "platform/workspace/Workspace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using platform::workspace::Workspace;

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/workspace_test.XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // A shell would split this name at the space and semicolon and run the $(...); it survives
        // only when it travels as one argument.
        file_ = folder_ + "/scan 1; $(rm -rf x).pdf";
        std::ofstream(file_) << "%PDF";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
    std::string file_;
};

TEST_F(WorkspaceTest, HandsThePathToTheOpenerAsOneArgument) {
    std::vector<std::vector<std::string>> calls;
    Workspace workspace("/usr/bin/opener",
                        [&](const std::string& program, const std::vector<std::string>& args) {
                            calls.push_back(args);
                            // Answering by program name makes a true openFile also prove which
                            // program was started.
                            return program == "/usr/bin/opener";
                        });
    EXPECT_TRUE(workspace.openFile(file_));
    EXPECT_FALSE(workspace.openFile(folder_ + "/missing.pdf"));
    EXPECT_FALSE(workspace.openFile(""));
    // Three calls but one launch: the missing and the empty path are refused before the launcher
    // is reached.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{file_});

    Workspace failing("/usr/bin/opener",
                      [](const std::string&, const std::vector<std::string>&) { return false; });
    // The file exists here, so the false can only come from the launcher.
    EXPECT_FALSE(failing.openFile(file_));
}

TEST_F(WorkspaceTest, OpensSeveralFilesOneOpenerEachInOrder) {
    const std::string second = folder_ + "/b.jpg";
    std::ofstream(second) << "x";
    std::vector<std::vector<std::string>> calls;
    Workspace workspace("/usr/bin/opener",
                        [&](const std::string&, const std::vector<std::string>& args) {
                            calls.push_back(args);
                            return true;
                        });
    EXPECT_TRUE(workspace.openFiles({file_, second}));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::vector<std::string>{file_});
    EXPECT_EQ(calls[1], std::vector<std::string>{second});
    // A missing file is refused; the others still open.
    calls.clear();
    // The result is false although the second file starts, so a false from openFiles does not mean
    // that nothing was opened.
    EXPECT_FALSE(workspace.openFiles({folder_ + "/missing.jpg", second}));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(workspace.openFiles({}));
}

TEST(WorkspaceURL, PassesOnlyWebURLsAsOneArgument) {
    std::vector<std::vector<std::string>> calls;
    Workspace workspace("/usr/bin/opener",
                        [&](const std::string&, const std::vector<std::string>& args) {
                            calls.push_back(args);
                            return true;
                        });
    // Refused rows cover other schemes, a leading dash that an opener could take for an option, a
    // missing host, and a space or line break. Accepted ones must arrive unchanged, capitals and
    // $(id) included.
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://www.example.com/products?id=1&x=$(id)", true},
        {"HTTP://Example.COM", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-https://example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nX", false},
        {"", false},
    };
    for (const auto& c : cases) {
        calls.clear();
        EXPECT_EQ(workspace.openURL(c.url), c.opened) << c.url;
        if (c.opened) {
            ASSERT_EQ(calls.size(), 1u) << c.url;
            EXPECT_EQ(calls[0], std::vector<std::string>{c.url});
        } else {
            EXPECT_TRUE(calls.empty()) << c.url;
        }
    }
    EXPECT_FALSE(Workspace("/x", [](auto&, auto&) { return false; }).openURL("http://a"));

    // The hook keeps the address of a local object, so it is set back to nullptr before that
    // object goes away.
    Workspace::setSharedWorkspaceForTesting(&workspace);
    EXPECT_EQ(&Workspace::sharedWorkspace(), &workspace);
    Workspace::setSharedWorkspaceForTesting(nullptr);
    EXPECT_NE(&Workspace::sharedWorkspace(), &workspace);
}

TEST_F(WorkspaceTest, SharedWorkspaceRunsTheConfiguredOpener) {
    const std::string opener = folder_ + "/opener";
    const std::string record = folder_ + "/opened";
    // The script writes its argument count and first argument under a temporary name and then
    // renames it, so the loop below sees either no record or a whole one.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record
                          << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    ::setenv("MFP_FILE_OPENER", opener.c_str(), 1);
    EXPECT_EQ(platform::workspace::fileOpenerSetting(), opener);
    ASSERT_TRUE(Workspace::sharedWorkspace().openFile(file_));
    ::unsetenv("MFP_FILE_OPENER");
    EXPECT_EQ(platform::workspace::fileOpenerSetting(), "/usr/bin/xdg-open");

    std::string text;
    // The opener is not waited for, so the record is polled: at most 500 rounds of 10 ms, about 5
    // seconds, ending at the first non-empty read.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The 1 is the script's $#: the path, with its space and $(...), reached it as a single
    // argument.
    EXPECT_EQ(text, "1\n" + file_ + "\n");
}

}  // namespace

namespace {

// Lays out a minimal bundle: Info.plist with the two keys, and the program file unless withProgram
// is false, which leaves a plist naming an executable that does not exist. The program gets no
// execute permission, as the test only looks it up.
void writeApp(const std::string& bundle, const std::string& identifier,
              const std::string& executable, bool withProgram = true) {
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>"
        << identifier
        << "</string>"
           "<key>CFBundleExecutable</key><string>"
        << executable << "</string></dict></plist>\n";
    if (withProgram) std::ofstream(bundle + "/Contents/MacOS/" + executable) << "#!/bin/sh\n";
}

TEST_F(WorkspaceTest, InstalledApplicationsAreFoundByIdentifierAndStartedWithTheirArguments) {
    ::setenv("MFP_INSTALL_ROOT", folder_.c_str(), 1);
    ::setenv("TMPDIR", folder_.c_str(), 1);
    writeApp(folder_ + "/Utilities/Editor.app", "com.example.editor", "Editor");
    // With ../../x the program file lands at Escape.app/x and does exist, so the refusal below
    // comes from the name and not from a missing file.
    writeApp(folder_ + "/Applications/Escape.app", "com.example.escape", "../../x");
    writeApp(folder_ + "/Applications/NoProgram.app", "com.example.none", "None", false);
    EXPECT_EQ(Workspace::applicationPathForBundleIdentifier("com.example.editor"),
              folder_ + "/Utilities/Editor.app");
    EXPECT_EQ(Workspace::applicationPathForBundleIdentifier("com.example.missing"), std::nullopt);
    EXPECT_EQ(Workspace::executablePathOfApplication(folder_ + "/Utilities/Editor.app"),
              folder_ + "/Utilities/Editor.app/Contents/MacOS/Editor");
    EXPECT_EQ(Workspace::executablePathOfApplication(folder_ + "/Applications/Escape.app"),
              std::nullopt);
    EXPECT_EQ(Workspace::executablePathOfApplication(folder_ + "/Applications/NoProgram.app"),
              std::nullopt);

    std::vector<std::pair<std::string, std::vector<std::string>>> started;
    Workspace workspace("/bin/true",
                        [&](const std::string& program, const std::vector<std::string>& args) {
                            started.emplace_back(program, args);
                            return true;
                        });
    EXPECT_TRUE(workspace.launchApplicationWithBundleIdentifier("com.example.editor", {"-a", "b"}));
    EXPECT_FALSE(workspace.launchApplicationWithBundleIdentifier("com.example.none", {}));
    EXPECT_FALSE(workspace.launchApplicationWithBundleIdentifier("../com.example.editor", {}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, folder_ + "/Utilities/Editor.app/Contents/MacOS/Editor");
    EXPECT_EQ(started[0].second, (std::vector<std::string>{"-a", "b"}));
    EXPECT_TRUE(workspace.runningApplicationIdentifiers().empty());
    ::unsetenv("MFP_INSTALL_ROOT");
    ::unsetenv("TMPDIR");
}

}  // namespace
