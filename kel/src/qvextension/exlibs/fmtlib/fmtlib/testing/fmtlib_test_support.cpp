/*
 * Gives the tests their scratch folders, file and process helpers, sample data and an allocator
 * that counts. Checks by outside programs are built in layers: a helper composes a shell command,
 * run_command runs it, and its output or the file it wrote is read back. The generated data
 * depends on the arguments alone, so a failing test can be repeated with the same bytes. The
 * environment variables TMPDIR, MFP_PYTHON3 and MFP_SOURCE_DIR choose the folder, the interpreter
 * and the source root.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

#include <stdlib.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "platform/testing/ShellCommand.h"

namespace fmtlib_testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fmtlib_test_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty vector, the same result as an empty file.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string run_command(const std::string& command, int* status) {
    auto result = shell_test::runCommand(command);
    if (status != nullptr) *status = result.status;
    return std::move(result.output);
}

namespace {

std::string python() {
    const char* env = std::getenv("MFP_PYTHON3");
    return env != nullptr && *env != '\0' ? env : "/usr/bin/python3";
}

}  // namespace

// The script sits in a folder that is removed on return, so it must not leave a process behind
// that still reads it. The shell parses args as given, so quoting is up to the caller.
std::string run_python(const std::string& script, const std::string& args, int* status) {
    TempDir dir;
    const std::string path = dir.file("script.py");
    write_file(path, std::vector<std::uint8_t>(script.begin(), script.end()));
    return run_command(python() + " " + path + " " + args, status);
}

std::string run_python_file(const std::string& script, const std::string& args, int* status) {
    const char* source = std::getenv("MFP_SOURCE_DIR");
    // Without MFP_SOURCE_DIR the script path is taken relative to the current directory.
    const std::string root = source != nullptr ? source : ".";
    return run_command(python() + " " + root + "/" + script + " " + args, status);
}

std::string check_pdf_file(const std::string& path, const std::string& password,
                           bool words_inside) {
    // Error output is merged in so that messages from the checker reach the returned text. Path
    // and password are wrapped in single quotes and so must not contain one.
    const std::string args = (password.empty() ? "" : "--password '" + password + "' ") +
                             (words_inside ? "" : "--words-anywhere ") + "'" + path + "' 2>&1";
    std::string out =
        run_python_file("kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/pdf_file_check.py", args);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

namespace {

CountingAllocator& owner(FMTLIBPdfAllocator* record) {
    return *static_cast<CountingAllocator*>(record->user);
}

bool may_allocate(CountingAllocator& a) {
    // With fail_after at 2, two allocations succeed and the third and later ones return null.
    // Freeing a block lowers live but does not give an allocation back.
    if (a.fail_after >= 0 && a.allocations >= a.fail_after) return false;
    ++a.allocations;
    ++a.live;
    return true;
}

}  // namespace

CountingAllocator::CountingAllocator() {
    record.malloc_fn = [](FMTLIBPdfAllocator* r, std::size_t size) -> void* {
        return may_allocate(owner(r)) ? std::malloc(size) : nullptr;
    };
    record.calloc_fn = [](FMTLIBPdfAllocator* r, std::size_t size) -> void* {
        return may_allocate(owner(r)) ? std::calloc(1, size) : nullptr;
    };
    record.free_fn = [](FMTLIBPdfAllocator* r, void* block) {
        if (block != nullptr) --owner(r).live;
        std::free(block);
    };
    // The callbacks capture nothing and find their counters through this pointer, so the object
    // must stay at its address while the record or a copy of it is in use.
    record.user = this;
}

std::string hex_digits(const std::uint8_t* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    // Adding 1 keeps seed 0 from giving a state of zero, which the shifts and exclusive-ors below
    // could not leave.
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& b : out) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        b = static_cast<std::uint8_t>(s >> 24);
    }
    return out;
}

std::vector<std::uint8_t> content_text(std::size_t n, std::uint32_t seed) {
    static const char* const kOps[] = {" Tf\n", " Td\n", " Tj\n", " cm\n", " re f\n", " TJ\n"};
    std::vector<std::uint8_t> out;
    out.reserve(n + 64);
    std::uint32_t s = seed;
    char piece[64];
    while (out.size() < n) {
        s = s * 1664525u + 1013904223u;
        // Seed 0 makes s 1013904223 in the first round, which prints "366.63 335 (w77) cm". A
        // piece is far shorter than the 64 bytes of the buffer.
        const int len =
            std::snprintf(piece, sizeof piece, "%u.%02u %u (w%u)%s", (s >> 20) % 600,
                          (s >> 8) % 100, (s >> 12) % 800, (s >> 4) % 97, kOps[(s >> 28) % 6]);
        out.insert(out.end(), piece, piece + len);
    }
    // The loop overshoots by up to one piece, so the cut to exactly n bytes can fall inside an
    // operator or a string.
    out.resize(n);
    return out;
}

std::vector<std::uint8_t> srgb_profile() {
    return zlib_compress(read_file("/usr/share/color/icc/sRGB.icc"));
}

std::vector<std::uint8_t> text_font_program() {
    return read_file("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
}

bool claims_pdfa(const std::string& path, const std::string& password) {
    const std::string plain = path + ".plain";
    // XMP metadata may be encrypted or compressed, so a plain copy is written beside the input and
    // searched as text. If qpdf writes no copy, the bytes are empty and the answer is false.
    run_command("qpdf --password=" + password + " --decrypt --stream-data=uncompress " + path +
                " " + plain + " 2>&1");
    const std::vector<std::uint8_t> bytes = read_file(plain);
    std::remove(plain.c_str());
    const std::string text(bytes.begin(), bytes.end());
    return text.find("<pdfaid:part>1</pdfaid:part>") != std::string::npos;
}

std::vector<std::uint8_t> zlib_compress(const std::vector<std::uint8_t>& raw) {
    uLongf n = compressBound(raw.size());
    std::vector<std::uint8_t> out(n);
    if (compress2(out.data(), &n, raw.data(), raw.size(), 9) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    // compressBound gave the worst-case size; compress2 has since put the real length into n.
    out.resize(n);
    return out;
}

// The noise comes from a fixed generator seed, so equal sizes give equal pixels. The image is
// written as page.jpg, and a second call with the same folder replaces it.
std::vector<std::uint8_t> gray_jpeg(const std::string& dir, int width, int height, bool noise) {
    const std::string path = dir + "/page.jpg";
    run_python(
        "import sys, numpy as np\nfrom PIL import Image\n"
        "w, h, noise = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3] == '1'\n"
        "px = np.random.default_rng(5).integers(0, 256, (h, w), dtype=np.uint8) if noise "
        "else np.full((h, w), 255, np.uint8)\n"
        "Image.fromarray(px, 'L').save(sys.argv[4], quality=95, dpi=(300, 300))\n",
        std::to_string(width) + " " + std::to_string(height) + " " + (noise ? "1 " : "0 ") + path);
    return read_file(path);
}

}  // namespace fmtlib_testing
