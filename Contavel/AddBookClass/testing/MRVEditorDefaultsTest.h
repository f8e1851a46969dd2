// A test of the editor's panels with a private home: a fresh folder per test as the user's home,
// data and settings folders, the editor's bundle, the user defaults read again from there, and
// the stored defaults file as plistutil prints it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Contavel/testing/MRVEditorTestBundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/testing/ShellCommand.h"

// The editor's stored defaults file as plistutil prints it in XML; empty while there is none.
inline std::string storedEditorDefaults() {
    const auto path = platform::defaults::persistentDomainPath(kEditorBundleIdentifier);
    return shell_test::commandOutput("plistutil -f xml -i '" + path.value_or("") +
                                     "' -o - 2>/dev/null");
}

class MRVEditorDefaultsTest : public ::testing::Test {
protected:
    static platform::defaults::UserDefaults& defaults() {
        return platform::defaults::UserDefaults::standardUserDefaults();
    }

    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() /
            ("editor-defaults-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(folder_);
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            ::setenv(variable, folder_.c_str(), 1);
        }
        installEditorTestBundle();
        defaults().synchronize();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        defaults().synchronize();
    }

    static inline int counter_ = 0;
    std::filesystem::path folder_;
};
