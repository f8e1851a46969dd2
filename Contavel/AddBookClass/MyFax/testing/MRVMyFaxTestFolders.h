// The PC-fax folders of a test: a scratch folder as the user's Library ($XDG_DATA_HOME), the
// editor's bundle, the editor's folder and the model root below it, error lines captured, and
// the shell tools that judge links (find, readlink, cmp).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/MyFax/MRVMyFaxFolders.h"
#include "Contavel/AddBookClass/MyFax/comKorvalenNdLoomfieldScannerMRVOpenMyFaxInfo.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Classes/testing/MRVFileTestSupport.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/syslog/SystemLog.h"
#include "platform/testing/ShellCommand.h"

class MyFaxFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // Ends SetUp before the environment is changed: an empty path would take the Library out
        // of the scratch folder.
        ASSERT_FALSE(scratch_.path().empty());
        ::setenv("XDG_DATA_HOME", scratch_.path().c_str(), 1);
        installEditorTestBundle();
        // The log is a member of the fixture, so TearDown has to take this pointer out before the
        // fixture is destroyed.
        platform::setSystemLogForTesting(&log_);
        // The name of the current file lives in the user defaults, not in the scratch folder, so
        // one left by an earlier test could be seen here.
        platform::defaults::UserDefaults::standardUserDefaults().removeObjectForKey(
            ConfigMyFaxFileNameKey);
    }
    void TearDown() override {
        // Takes out the lookup a test may have put in, which would otherwise outlive it.
        mrvSetLoginNameLookupForTesting({});
        platform::setSystemLogForTesting(nullptr);
    }

    std::string library() const { return scratch_.path(); }
    std::string root() const { return library() + "/Application Support/KORVALEN"; }
    std::string editorFolder() const { return root() + "/Utilities/Contavel ZU"; }
    std::string model(std::string_view name) const { return root() + "/" + std::string(name); }
    std::string formerMaker(std::string_view name) const {
        return library() + "/Application Support/Dalo Morvi/" + std::string(name);
    }

    static void write(const std::string& path, std::string_view content) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        mrv_files_test::writeBytes(path, content);
    }
    // Takes the target first and the link's own path second. The target need not exist, so
    // dangling links can be made; a path that is already taken makes create_symlink throw.
    static void link(const std::string& target, const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::create_symlink(target, path);
    }
    static void makeCurrent(const std::string& name) {
        platform::defaults::UserDefaults::standardUserDefaults().setObject_forKey(
            platform::PlistValue::string(name), ConfigMyFaxFileNameKey);
    }

    // Whether an error line holding `text` was logged.
    bool logged(std::string_view text) const {
        // Searches all lines since SetUp, so a text logged by an earlier step of the same test
        // matches too.
        const auto& entries = log_.entries();
        return std::any_of(entries.begin(), entries.end(), [text](const auto& e) {
            return e.text.find(text) != std::string::npos;
        });
    }

    // The output of a shell command, its lines sorted.
    static std::vector<std::string> shellLines(const std::string& command) {
        std::vector<std::string> lines;
        const std::string out = shell_test::commandOutput(command);
        std::size_t start = 0;
        // Takes only lines closed by a newline: "b\na\n" gives "b" and "a", which the sort then
        // turns round, and empty output gives an empty list.
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(out.substr(start, end - start));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Does no escaping, so the path must not hold a single quote.
    static std::string quoted(const std::string& path) { return "'" + path + "'"; }

    mrv_files_test::ScratchFolder scratch_;
    platform::RecordingSystemLog log_;
};
