// Test support of the format library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"

namespace fmtlib_testing {

// A fresh folder under $TMPDIR, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<std::uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Runs a shell command; returns its standard output and sets the exit status.
std::string run_command(const std::string& command, int* status = nullptr);

// Runs a python script under Debian's interpreter with the given arguments.
std::string run_python(const std::string& script, const std::string& args = "",
                       int* status = nullptr);

// Runs a python script of the source tree (a path from its root) in the same way.
std::string run_python_file(const std::string& script, const std::string& args = "",
                            int* status = nullptr);

// The black-box check of a written PDF file (testing/pdf_file_check.py): "ok", or what the
// strict outside readers refuse. `words_inside` false: OCR words placed off the page on
// purpose are not judged.
std::string check_pdf_file(const std::string& path, const std::string& password = "",
                           bool words_inside = true);

// Allocator record whose callbacks count live blocks and can be told to fail.
struct CountingAllocator {
    FMTLIBPdfAllocator record{};  // copies of it find the counter through `user`
    long live = 0;
    long allocations = 0;
    long fail_after = -1;  // allocations that still succeed; -1 never fails

    CountingAllocator();
};

// The bytes as lower-case hexadecimal digits.
std::string hex_digits(const std::uint8_t* bytes, std::size_t n);

std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed);
// A zlib stream of the bytes at level 9, as outside programs expect in /FlateDecode data.
std::vector<std::uint8_t> zlib_compress(const std::vector<std::uint8_t>& raw);
// What a PDF/A-1b file embeds: the version-2 sRGB profile of icc-profiles-free (deflated) and
// the Helvetica-metric Type 1 face of fonts-urw-base35.
std::vector<std::uint8_t> srgb_profile();
std::vector<std::uint8_t> text_font_program();
// Whether the file's XMP packet claims PDF/A-1b, read by qpdf (decrypted with `password`).
bool claims_pdfa(const std::string& path, const std::string& password = "");
// An 8-bit gray JPEG of the given size made by Pillow in `dir`: noise, or a plain white page.
std::vector<std::uint8_t> gray_jpeg(const std::string& dir, int width, int height, bool noise);
// Text like a PDF content stream: operators, numbers and short strings.
std::vector<std::uint8_t> content_text(std::size_t n, std::uint32_t seed);

}  // namespace fmtlib_testing
