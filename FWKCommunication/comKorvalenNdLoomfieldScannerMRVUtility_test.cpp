/*
 * Exercises the byte, bit, checksum, text, file and TIFF helpers, mostly through tables of cases
 * run in a loop, with SCOPED_TRACE naming the failing case where one is set. Tests that touch the
 * disk use a fixture with a fresh temporary folder and compare the folder's listing to prove that
 * nothing stray remains. TIFF output is judged by two outside readers, the tiffinfo tool and a
 * small Python script, so both must be available on the machine. Refused exports are recognised by
 * their exact text on standard output, because the export function returns nothing.
 */
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/ShellCommand.h"

namespace {

using U = comKorvalenNdLoomfieldScannerMRVUtility;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using shell_test::Capture;
using shell_test::runCommand;

// Each case goes through both the class function and the plain function, so the two forms cannot
// drift apart unnoticed.
TEST(UtilityBits, GetBitAndGetBits) {
    struct BitCase {
        std::uint8_t value;
        std::int32_t bit;
        bool expected;
    };
    // Bits 8 to 31 lie above the byte and read as false, while 32 wraps round to bit 0. That is
    // why 0x80 fails for bit 8 but 0x01 succeeds for bit 32.
    const BitCase bitCases[] = {
        {0x80, 7, true},   {0x80, 8, false},  {0x80, 6, false},
        {0x01, 0, true},   {0x01, 32, true},   // modulo 32
        {0xFF, 31, false}, {0x80, -25, true},  // -25 mod 32 == 7
    };
    for (const auto& c : bitCases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.value) << " bit " << std::dec << c.bit);
        EXPECT_EQ(U::GetBit_withBitNum(c.value, c.bit), c.expected);
        EXPECT_EQ(GetBit(c.value, c.bit), c.expected);
    }

    struct BitsCase {
        std::uint8_t value;
        std::int32_t start, count;
        std::uint8_t expected;
    };
    // Start names the highest bit of the field. Start 3, count 2 takes bits 3 and 2: 0xB4 >> 2 is
    // 101101, and its low two bits are 01. Start 2, count 5 would need bits below 0 and gives 0.
    // Start 39, count 40 has its lowest bit at 0, so the whole byte comes back.
    const BitsCase bitsCases[] = {
        // 0xB4 = 1011 0100
        {0xB4, 5, 3, 0b110},  {0xB4, 7, 3, 0b101}, {0xB4, 7, 8, 0xB4}, {0xB4, 7, 1, 1},
        {0xB4, 0, 1, 0},      {0xB4, 3, 2, 0b01},  {0xB4, 9, 2, 0},   // field above the byte
        {0xB4, 2, 5, 0},      {0xB4, 5, 0, 0},     {0xB4, 5, -3, 0},  // not within the byte
        {0xB4, 39, 40, 0xB4},  // wide counts do not overflow the mask
    };
    for (const auto& c : bitsCases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        EXPECT_EQ(U::GetBits_startBitNum_count(c.value, c.start, c.count), c.expected);
        EXPECT_EQ(GetBits(c.value, c.start, c.count), c.expected);
    }
}

TEST(UtilityBits, BigEndianReaders) {
    struct Case {
        Bytes bytes;
        std::uint16_t shortValue;
        std::uint32_t longValue;
    };
    // Values with the top bit set would expose sign extension or a signed shift. The fifth byte of
    // the last case must have no influence on either number.
    const Case cases[] = {
        {{0x00, 0x01, 0x02, 0x03}, 0x0001, 0x10203},
        {{0x80, 0x00, 0x00, 0x01}, 0x8000, 0x80000001u},
        {{0xFF, 0xFE, 0xFD, 0xFC, 0x99}, 0xFFFE, 0xFFFEFDFCu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U::GetBigShort(c.bytes.data()), c.shortValue);
        EXPECT_EQ(GetBigShort(c.bytes.data()), c.shortValue);
        EXPECT_EQ(U::GetBigShort(std::span<const std::uint8_t>(c.bytes)), c.shortValue);
        EXPECT_EQ(U::GetBigLong(c.bytes.data()), c.longValue);
        EXPECT_EQ(GetBigLong(c.bytes.data()), c.longValue);
        EXPECT_EQ(U::GetBigLong(std::span<const std::uint8_t>(c.bytes)), c.longValue);
    }
    EXPECT_EQ(U::GetBigShort(static_cast<const std::uint8_t*>(nullptr)), 0);
    EXPECT_EQ(GetBigLong(nullptr), 0u);
    // Received data too short for the number.
    const Bytes three = {0x12, 0x34, 0x56};
    EXPECT_EQ(U::GetBigLong(std::span<const std::uint8_t>(three)), 0u);
    // One byte is too few even for the short form, although the vector behind the span holds more.
    EXPECT_EQ(U::GetBigShort(std::span<const std::uint8_t>(three).first(1)), 0);
}

TEST(UtilityChecksum, Sums) {
    struct Case {
        Bytes data;
        std::uint32_t sum2, sum4;
    };
    // Three bytes hold one 16-bit word, 0x0102, and no 32-bit word, so the second sum is 0. In the
    // wrap case 0xFFFFFFFF + 2 leaves 1, while the 16-bit words give 0xFFFF + 0xFFFF + 0 + 2 =
    // 0x20000.
    const Case cases[] = {
        {{}, 0, 0},
        {{0x01, 0x02, 0x03}, 0x102, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x1FFFE, 0xFFFFFFFFu},  // no 16-bit wrap
        {{0x00, 0x00, 0x00, 0x01, 0xFF}, 1, 1},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02}, 0x20000, 1},  // 32-bit wrap
        {Bytes(10, 0), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U::checksum2(c.data), c.sum2);
        EXPECT_EQ(U::checksum4(c.data), c.sum4);
        EXPECT_EQ(U::checksum2_length(c.data, c.data.size()), c.sum2);
        EXPECT_EQ(U::checksum4_length(c.data, c.data.size()), c.sum4);
    }
}

TEST(UtilityChecksum, LargeBufferCountsEveryWord) {
    // 0x10002 bytes: a 16-bit length would cover only the last 2 bytes.
    Bytes data(0x10002, 0);
    // Odd offsets are the low bytes of big-endian words, so these two writes make words of value 1
    // and 2.
    data[1] = 1;        // word 0 = 1
    data[0x10001] = 2;  // last word = 2
    EXPECT_EQ(U::checksum2(data), 3u);
    // 0x10002 is 65538 bytes, that is 16384 whole 32-bit words and 2 bytes over. The 2 sits in
    // those spare bytes and does not count.
    EXPECT_EQ(U::checksum4(data), 1u << 16);  // words 0 = 0x00010000; the last 2 bytes ignored
}

TEST(UtilityChecksum, LengthIsCheckedAgainstTheBuffer) {
    const Bytes data = {0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03};
    // The first four bytes are the words 1 and 2, which add up to 3; read as one 32-bit word they
    // are 0x00010002. The 3 at the end must stay out of both.
    EXPECT_EQ(U::checksum2_length(data, 4), 3u);  // a prefix
    EXPECT_EQ(U::checksum4_length(data, 4), 0x10002u);
    EXPECT_EQ(U::checksum2_length(data, 9), 0u);  // past the end: refused
    EXPECT_EQ(U::checksum4_length(data, 0xFFFFFFFFFFFFull), 0u);
    EXPECT_EQ(U::checksum2_length(data, 0), 0u);
    // An empty span has a null data pointer, so the helper returns before it compares lengths.
    EXPECT_EQ(U::checksum2_length({}, 4), 0u);  // no data: nothing is read
    EXPECT_EQ(U::checksum4_length({}, 4), 0u);
}

TEST(UtilityText, ToNSString) {
    EXPECT_EQ(U::ToNSString2(nullptr), "");
    EXPECT_EQ(U::ToNSString2(""), "");
    EXPECT_EQ(U::ToNSString2("abc"), "abc");

    struct Case {
        Bytes bytes;
        std::int32_t length;
        LogStringEncoding encoding;
        std::optional<std::string> expected;
    };
    using E = LogStringEncoding;
    // Results are always UTF-8, whatever the source encoding: Latin-1 E9 becomes C3 A9, and the
    // little-endian pair D83D DE00 becomes the four bytes of U+1F600. Bytes cut inside a character
    // and a lone surrogate must yield no text at all, not a replacement character.
    const Case cases[] = {
        {{'a', 0xC3, 0xA9}, 3, E::UTF8, "a\xC3\xA9"},
        {{'a', 0xC3, 0xA9}, 2, E::UTF8, std::nullopt},  // cut inside a character
        {{'a', 'b', 'c'}, 2, E::UTF8, "ab"},
        {{'a', 0, 'b'}, 3, E::UTF8, std::string("a\0b", 3)},  // exactly length bytes
        {{0xE9}, 1, E::ISOLatin1, "\xC3\xA9"},
        {{'A', 0, 0x3D, 0xD8, 0x00, 0xDE}, 6, E::UTF16LE, "A\xF0\x9F\x98\x80"},
        {{0x00, 'A'}, 2, E::UTF16BE, "A"},
        {{0xD8, 0x00}, 2, E::UTF16BE, std::nullopt},  // lone surrogate
        {{'a', 'b'}, 3, E::UTF8, std::nullopt},       // past the buffer
        {{'a', 'b'}, -1, E::UTF8, std::nullopt},
        {{'a', 'b'}, 0, E::UTF8, std::nullopt},
        {{}, 2, E::UTF8, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        EXPECT_EQ(U::ToNSString_withLen_withEncoding(c.bytes, c.length, c.encoding), c.expected);
    }
}

// Gives each test its own empty folder, so exact listings can be expected and tests running side
// by side do not meet.
class UtilityFiles : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string. The
        // folder name is stored only after success; otherwise dir_ stays empty and TearDown has no
        // folder to remove.
        std::string pattern = (fs::temp_directory_path() / "fwkutilXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void writeFile(const std::string& name, const Bytes& bytes) const {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when the helper under test opens it. Missing parent folders are not created.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
        // Directory iteration has no defined order, so the names are sorted before tests compare
        // them with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(UtilityFiles, ExistAndDelete) {
    writeFile("f", {1});
    // The folders must exist before the nested file is written; that file then makes the later
    // deletion a recursive one.
    fs::create_directories(path("d/sub"));
    writeFile("d/sub/g", {2});

    EXPECT_TRUE(U::FileExist(path("f")));
    EXPECT_FALSE(U::FileExist(path("d")));
    EXPECT_FALSE(U::FileExist(path("missing")));
    EXPECT_FALSE(U::FileExist(""));
    EXPECT_TRUE(U::FolderExist(path("d")));
    EXPECT_FALSE(U::FolderExist(path("f")));
    EXPECT_FALSE(U::FolderExist(""));

    EXPECT_TRUE(U::DeleteFileOrFolder(path("d")));  // with its content
    EXPECT_TRUE(U::DeleteFileOrFolder(path("f")));
    // The same path again: deleting something already gone reports false, not success.
    EXPECT_FALSE(U::DeleteFileOrFolder(path("f")));
    EXPECT_FALSE(U::DeleteFileOrFolder(""));
    EXPECT_TRUE(entries().empty());
}

// The environment variable selects another interpreter; unset or empty falls back to the system
// path.
std::string python3() {
    const char* env = std::getenv("MFP_PYTHON3");
    return env != nullptr && *env != '\0' ? env : "/usr/bin/python3";
}

// Reads a TIFF on its own (no libtiff): "width height bits samples photometric compression
// <hex of all strips in order>".
constexpr const char* kTiffReader = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
bo = {b'II': '<', b'MM': '>'}[d[:2]]
magic, off = struct.unpack(bo + 'HI', d[2:8])
assert magic == 42
n, = struct.unpack(bo + 'H', d[off:off + 2])
size = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8}
fmt = {1: 'B', 3: 'H', 4: 'I'}
tags = {}
for i in range(n):
    e = d[off + 2 + 12 * i:off + 14 + 12 * i]
    tag, typ, cnt = struct.unpack(bo + 'HHI', e[:8])
    if typ not in fmt:
        continue
    nbytes = size[typ] * cnt
    raw = e[8:8 + nbytes] if nbytes <= 4 else d[struct.unpack(bo + 'I', e[8:12])[0]:][:nbytes]
    tags[tag] = list(struct.unpack(bo + fmt[typ] * cnt, raw))
data = b''.join(d[o:o + c] for o, c in zip(tags[273], tags[279]))
print(tags[256][0], tags[257][0], ','.join(map(str, tags[258])), tags.get(277, [1])[0],
      tags[262][0], tags.get(259, [1])[0], data.hex())
)PY";

// Two lower-case digits per byte, the form Python's bytes.hex() prints, so the two strings can be
// compared directly: 0x0A gives "0a".
std::string hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Writes a known byte pattern as raw data, exports it and expects the same bytes back from the
// strips, which holds because the image is stored uncompressed.
TEST_F(UtilityFiles, RawToTiffReadsBackIndependently) {
    { std::ofstream(path("read.py")) << kTiffReader; }
    struct Case {
        const char* name;
        std::size_t length;
        std::uint32_t width, height;
        bool gray, bw;
        const char* expected;  // width height bits samples photometric compression
        const char* tiffinfoSize;
    };
    // The gray case passes width 7 to show that it is ignored: 1000 / 10 = 100. RGB gets 300 / 5 /
    // 3 = 20. The black-and-white case sets both flags, and 13 pixels fill 2 bytes in each of 3
    // rows. At 300 bytes per row a strip takes 218 rows, so the last case needs two strips, of 218
    // and 82 rows.
    const Case cases[] = {
        {"gray", 1000, 7, 10, true, false, "100 10 8 1 1 1", "Image Width: 100 Image Length: 10"},
        {"rgb", 3 * 20 * 5, 0, 5, false, false, "20 5 8,8,8 3 2 1",
         "Image Width: 20 Image Length: 5"},
        {"bw", 2 * 3, 13, 3, true, true, "13 3 1 1 1 1", "Image Width: 13 Image Length: 3"},
        {"multistrip", 300 * 300, 0, 300, true, false, "300 300 8 1 1 1",
         "Image Width: 300 Image Length: 300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes raw(c.length);
        // The pattern repeats only after 256 bytes, so bytes that were shifted, lost or swapped
        // between neighbours show up in the comparison.
        for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + 3);
        writeFile(std::string(c.name) + ".raw", raw);
        const std::string out = path(std::string(c.name) + ".tiff");
        U::CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
            path(std::string(c.name) + ".raw"), c.width, c.height, c.gray, c.bw, out);

        // Standard error is captured as well, because tiffinfo reports its complaints there.
        // Searching for "rror" finds the word with either a capital or a small first letter.
        const auto info = runCommand("tiffinfo '" + out + "'", Capture::withStandardError);
        EXPECT_EQ(info.status, 0) << info.output;
        EXPECT_NE(info.output.find(c.tiffinfoSize), std::string::npos) << info.output;
        EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;

        const auto read = runCommand(python3() + " '" + path("read.py") + "' '" + out + "'");
        // An ASSERT, since the output of a failed reader is not worth comparing; it ends the whole
        // test, including the remaining cases.
        ASSERT_EQ(read.status, 0) << read.output;
        EXPECT_EQ(read.output, std::string(c.expected) + " " + hex(raw) + "\n");
    }
}

// Each case must print exactly one message and leave the folder with just the four input files.
TEST_F(UtilityFiles, RawToTiffRefusesBadInput) {
    writeFile("g1001.raw", Bytes(1001, 1));
    writeFile("g5.raw", Bytes(5, 1));
    writeFile("empty.raw", {});
    writeFile("g100.raw", Bytes(100, 1));
    struct Case {
        std::string raw;
        std::uint32_t width, height;
        bool gray, bw;
        std::string out;
        const char* message;
    };
    // The cases keep only pointers into these two strings, so the strings have to outlive the
    // table.
    const std::string param = "*** CreateTiffImageFromRawFile: ERROR param ***\n";
    const std::string null = "*** CreateTiffImageFromRawFile: ERROR file data null ***\n";
    // The checks run in the order of the rows. 5 bytes over 10 rows, or width 0 in black and
    // white, give no pixels. 1001 bytes do not divide into 10 rows, and 16 pixels in black and
    // white need 2 * 10 = 20 bytes, not 100. The last row has valid data but a folder that does
    // not exist, so the temporary file cannot be created.
    const Case cases[] = {
        {"", 10, 10, true, false, path("o.tiff"), param.c_str()},
        {path("g100.raw"), 10, 0, true, false, path("o.tiff"), param.c_str()},
        {path("g100.raw"), 10, 10, true, false, "", param.c_str()},
        {path("missing.raw"), 10, 10, true, false, path("o.tiff"), null.c_str()},
        {path("empty.raw"), 10, 10, true, false, path("o.tiff"), null.c_str()},
        {path("g5.raw"), 10, 10, true, false, path("o.tiff"), "ERROR param for TIFF "},
        {path("g100.raw"), 0, 10, true, true, path("o.tiff"), "ERROR param for TIFF "},
        {path("g1001.raw"), 0, 10, true, false, path("o.tiff"), "Raw image export to TIFF fail"},
        {path("g100.raw"), 16, 10, true, true, path("o.tiff"), "Raw image export to TIFF fail"},
        {path("g100.raw"), 0, 10, true, false, path("nofolder/o.tiff"),
         "Raw image export to TIFF fail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw + " -> " + c.out);
        // Redirection lasts until GetCapturedStdout, so the pair must enclose the call in each
        // round. Comparing the whole text also catches an extra message.
        testing::internal::CaptureStdout();
        U::CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
            c.raw, c.width, c.height, c.gray, c.bw, c.out);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        // Nothing written, no temporary left behind.
        EXPECT_EQ(entries(),
                  (std::vector<std::string>{"empty.raw", "g100.raw", "g1001.raw", "g5.raw"}));
    }
}

// The old target is far larger than the new image of 40 / 4 = 10 by 4 pixels. A size below 1000
// proves that it was replaced and not overwritten from the start with its old tail left on, and
// the listing shows that the temporary name is gone.
TEST_F(UtilityFiles, RawToTiffReplacesExistingFile) {
    writeFile("g.raw", Bytes(40, 0xFF));
    writeFile("o.tiff", Bytes(100000, 0));
    U::CreateTiffImageFromRawFile_withImageWidth_withImageHeight_withIsGray_withIsBW_withOutFilePath(
        path("g.raw"), 0, 4, true, false, path("o.tiff"));
    const auto info = runCommand("tiffinfo '" + path("o.tiff") + "'", Capture::withStandardError);
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Image Width: 10 Image Length: 4"), std::string::npos)
        << info.output;
    EXPECT_LT(fs::file_size(path("o.tiff")), 1000u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"g.raw", "o.tiff"}));
}

}  // namespace
