#pragma once

// Test only: the fixture of the PDF storage tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"
#include "platform/testing/ShellCommand.h"

namespace kel::testing {

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The format library's black-box check of a written file: "ok", or what strict outside
// readers (qpdf, pypdf, poppler) refuse.
inline std::string pdf_check(const std::string& path) {
    const char* source = std::getenv("MFP_SOURCE_DIR");
    std::string out = shell_test::commandOutput(
        "/usr/bin/python3 " + std::string(source != nullptr ? source : ".") +
            "/kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/pdf_file_check.py " + quoted(path),
        shell_test::Capture::withStandardError);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A folder of its own for each test, made the working folder: the default temporary folder
// is ".", so leftovers show there.
class PdfStorage : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("kel_pdf_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        KEL_WritePDFStorageImplCore::clock(nullptr);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    bool task_folder_left() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().filename().string().rfind("pdf-", 0) == 0) return true;
        }
        return false;
    }
    std::string save(const std::vector<unsigned char>& bytes, const std::string& name) const {
        std::ofstream(file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return file(name);
    }

    std::filesystem::path dir_;
    std::filesystem::path old_;
};

}  // namespace kel::testing
