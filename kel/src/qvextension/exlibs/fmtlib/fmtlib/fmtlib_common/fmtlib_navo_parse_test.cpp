/*
 * Runs the reader over short texts and checks the result, the status and the filled fields. Two
 * tables drive the parameterised tests, one for the parameter block and one for single data
 * records; plain tests cover fonts, the loaded flag, a whole file and face names. The table tests
 * fill the structures with a byte pattern and the status with 99 beforehand, so a field the reader
 * failed to write would show.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// A stream holding the text, positioned at its start.
FilePtr open_text(const std::string& text) {
    // The deleter is not run for a null pointer, so a failed tmpfile can be returned as it is and
    // left for the caller to check.
    FilePtr file(std::tmpfile(), &std::fclose);
    if (file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file.get());
        std::rewind(file.get());
    }
    return file;
}

// The smallest complete parameter block: one each of the four records that must occur. Other cases
// append to it.
const std::string kHeader = "V;1,0\nR;90\nS;0\nL;UCS2,JA\n";

struct ParamCase {
    const char* name;
    std::string file;
    int result;
    std::uint32_t status;
};

// Status 2 stands for a missing field and 3 for refused content. The font cases start from a
// complete block, so only the added record can make them fail.
const ParamCase kParamCases[] = {
    {"complete", kHeader, 0, 0},
    {"data follows", kHeader + "C;1\nG;\n", 0, 0},
    {"major 2", "V;2,0\nR;90\nS;0\nL;UCS2,JA\n", -1, 3},
    {"minor missing", "V;1\nR;90\nS;0\nL;UCS2,JA\n", -1, 2},
    {"rotation 45", "V;1,0\nR;45\nS;0\nL;UCS2,JA\n", -1, 3},
    {"S missing", "V;1,0\nR;90\nL;UCS2,JA\n", -1, 3},
    {"unknown charset", "V;1,0\nR;90\nS;0\nL;KOI8,JA\n", -1, 3},
    {"unknown language", "V;1,0\nR;90\nS;0\nL;CP1252,XX\n", -1, 3},
    {"O in the header", "V;1,0\nO;13,0\nR;90\nS;0\nL;UCS2,JA\n", -1, 3},
    {"CRLF lines", "V;1,0\r\nR;90\r\nS;0\r\nL;UCS2,JA\r\n", -1, 3},
    {"point size 0", kHeader + "F;3,0,0,0,1,\"H\"\n", -1, 3},
    {"point size 513", kHeader + "F;3,513,0,0,1,\"H\"\n", -1, 3},
    {"font index 256", kHeader + "F;256,10,0,0,1,\"H\"\n", -1, 3},
    {"direction 2", kHeader + "F;3,10,0,0,2,\"H\"\n", -1, 3},
    {"two-letter code", "VV;1,0\n" + kHeader, -1, 3},
    {"empty code", ";1,0\n" + kHeader, -1, 2},
};

class NavoParameters : public ::testing::TestWithParam<ParamCase> {};

TEST_P(NavoParameters, ResultAndStatus) {
    const ParamCase& c = GetParam();
    FilePtr file = open_text(c.file);
    ASSERT_NE(file, nullptr);
    // Offset 3 lies inside the first record: the reader must go to the start by itself and then
    // come back here.
    ASSERT_EQ(std::fseek(file.get(), 3, SEEK_SET), 0);
    FMTLIBMpParam param;
    std::memset(&param, 0x55, sizeof param);
    // The byte pattern would read as a non-zero flag, and the reader would return at once without
    // reading the file.
    param.loaded = 0;
    std::uint32_t status = 99;
    EXPECT_EQ(FmtLibNavoGetParameter(file.get(), &param, &status), c.result);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(std::ftell(file.get()), 3) << "the file position is kept";
    if (c.result == 0) {
        EXPECT_EQ(param.rotate, 90);
        EXPECT_EQ(param.char_set, 10);
        EXPECT_EQ(param.language, 21);
        EXPECT_EQ(param.version_major, 1);
        EXPECT_EQ(param.loaded, 0);
        // No passing case has a font record, so a zero shows that the 0x55 pattern was cleared.
        EXPECT_EQ(param.font[3].point_size, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NavoParameters, ::testing::ValuesIn(kParamCases),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so "rotation 45" becomes "rotation_45".
                             std::string n = info.param.name;
                             for (char& ch : n) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

TEST(NavoParameterBlock, FontsCharsetsAndTheLoadedMark) {
    // Font 9 has a face name that is in no table entry; it must get code 8 without failing the
    // block.
    std::string text = "V;1,0\nR;0\nS;-7\nL;CP1252,EN-GB\nF;3,10,4,5,1,\"H\"\nF;9,12,0,0,0,\"Q\"\n";
    FilePtr file = open_text(text);
    FMTLIBMpParam param{};
    std::uint32_t status = 99;
    ASSERT_EQ(FmtLibNavoGetParameter(file.get(), &param, &status), 0);
    EXPECT_EQ(param.char_set, 2);
    EXPECT_EQ(param.language, 22);
    EXPECT_EQ(param.s_value, -7);
    const FMTLIBMpFont& f = param.font[3];
    EXPECT_EQ(f.index, 3);
    EXPECT_EQ(f.point_size, 10);
    EXPECT_EQ(f.font_value1, 4);
    EXPECT_EQ(f.font_value2, 5);
    EXPECT_EQ(f.direction, 1);
    EXPECT_EQ(f.face, 3);
    EXPECT_EQ(param.font[9].face, 8);  // unknown face name

    param.loaded = 1;
    param.rotate = 270;
    // Version 2 would be refused with status 3 if it were read, so a result of 0 with the rotation
    // unchanged shows that the flag stopped the reader.
    std::string other = "V;2,0\n";
    FilePtr second = open_text(other);
    EXPECT_EQ(FmtLibNavoGetParameter(second.get(), &param, &status), 0);
    EXPECT_EQ(param.rotate, 270);
    FMTLIBMpData data{};
    data.kind = 42;
    EXPECT_EQ(FmtLibNavoGetDataExt(second.get(), &param, &data, &status), 0);
    EXPECT_EQ(data.kind, 42) << "a loaded record reads nothing";

    EXPECT_EQ(FmtLibNavoGetParameter(nullptr, &param, &status), 0);  // loaded wins
    param.loaded = 0;
    EXPECT_EQ(FmtLibNavoGetParameter(nullptr, &param, &status), -1);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(FmtLibNavoGetData(nullptr, &data, &status), -1);
    EXPECT_EQ(status, 1u);
}

// For a failing case only the result and status are compared; the other values are fillers.
// `colour` is the packed colour for kind 3 and is compared with value3 for the other kinds.
struct DataCase {
    const char* name;
    std::string lines;
    bool ucs2;
    int result;
    std::uint32_t status;
    std::int32_t kind, value1, value2;
    std::int64_t colour;
    std::int32_t length;
    std::string text;
};

// Two limits are told apart: 2049 letters fit the line buffer but exceed the 2048 bytes of text,
// giving 3, while 2200 make a record of 2215 bytes that overruns the buffer first, giving 4. The
// cmyk value is cast to signed because its top byte is 255, which makes the stored number
// negative.
const DataCase kDataCases[] = {
    {"font change", "C;5\n", false, 0, 0, 0, 5, 0, 0, 0, ""},
    {"font 256", "C;256\n", false, -1, 3, 0, 0, 0, 0, 0, ""},
    {"line feed", "G;\n", false, 0, 0, 1, 0, 0, 0, 0, ""},
    {"rgb colour", "O;2,255,0,128\n", false, 0, 0, 3, 2, 0, 0xFF0080, 0, ""},
    {"cmyk colour", "O;11,255,1,2,3\n", false, 0, 0, 3, 11, 0,
     static_cast<std::int32_t>(0xFF010203u), 0, ""},
    {"gray colour", "O;13,7\n", false, 0, 0, 3, 13, 0, 7, 0, ""},
    {"colour space 5", "O;5,1\n", false, -1, 1, 0, 0, 0, 0, 0, ""},
    {"components missing", "O;2,1,2\n", false, -1, 2, 0, 0, 0, 0, 0, ""},
    {"word", "W;10,20,0,0,5,3,abc\n", false, 0, 0, 2, 10, 20, 0, 3, "abc"},
    {"word with commas", "W;1,2,0,0,0,5,a,b;c\n", false, 0, 0, 2, 1, 2, 0, 5, "a,b;c"},
    {"length beyond the text", "W;1,2,0,0,0,99,abc\n", false, 0, 0, 2, 1, 2, 0, 3, "abc"},
    {"negative length", "W;1,2,0,0,0,-1,abc\n", false, -1, 3, 0, 0, 0, 0, 0, ""},
    {"text too long", "W;1,2,0,0,0,3," + std::string(2049, 'x') + "\n", false, -1, 3, 0, 0, 0, 0, 0,
     ""},
    {"record too long", "W;1,2,0,0,0,3," + std::string(2200, 'x') + "\n", false, -1, 4, 0, 0, 0, 0,
     0, ""},
    {"missing text skipped", "W;1,2,0,0,0,3\nG;\n", false, 0, 0, 1, 0, 0, 0, 0, ""},
    {"ucs2 word", "W;1,2,0,0,0,3,abc\n", true, 0, 0, 2, 1, 2, 0, 6, std::string("\0a\0b\0c", 6)},
    {"ucs2 length beyond the text", "W;1,2,0,0,0,99,\xc3\xa9\n", true, 0, 0, 2, 1, 2, 0, 2,
     std::string("\0\xe9", 2)},
    {"ucs2 invalid text", "W;1,2,0,0,0,2,\xff\xfe\n", true, -1, 3, 0, 0, 0, 0, 0, ""},
    {"CRLF word keeps the CR", "W;1,2,0,0,0,9,abc\r\n", false, 0, 0, 2, 1, 2, 0, 4, "abc\r"},
    {"parameter lines skipped", "V;1,0\nF;1,2,3,4,0,\"C\"\nC;7\n", false, 0, 0, 0, 7, 0, 0, 0, ""},
    {"last line without line feed", "G;", false, -1, 5, 0, 0, 0, 0, 0, ""},
    {"end of file", "", false, -1, 5, 0, 0, 0, 0, 0, ""},
    {"unknown code", "X;1\n", false, -1, 3, 0, 0, 0, 0, 0, ""},
    {"joined lines", "C\n;7\n", false, -1, 3, 0, 0, 0, 0, 0, ""},
};

class NavoData : public ::testing::TestWithParam<DataCase> {};

TEST_P(NavoData, OneRecord) {
    const DataCase& c = GetParam();
    std::string text = c.lines + "\x01";  // fmemopen needs a byte; it never ends a record
    text.pop_back();
    text.reserve(text.size() + 1);
    // The stream reads straight from `text`, which is declared first and so outlives it. Not every
    // fmemopen accepts a size of zero, so empty text is opened as the single NUL byte of "".
    FilePtr file(fmemopen(text.empty() ? const_cast<char*>("") : text.data(),
                          text.empty() ? 1 : text.size(), "r"),
                 &std::fclose);
    ASSERT_NE(file, nullptr);
    // Takes that NUL byte, so that the reader meets the end of the file at once.
    if (text.empty()) std::fgetc(file.get());
    FMTLIBMpParam param{};
    param.char_set = c.ucs2 ? FMTLIB_NAVO_CHARSET_UCS2 : 2;
    FMTLIBMpData data;
    std::memset(&data, 0x55, sizeof data);
    std::uint32_t status = 99;
    EXPECT_EQ(FmtLibNavoGetDataExt(file.get(), &param, &data, &status), c.result);
    EXPECT_EQ(status, c.status);
    if (c.result != 0) return;
    EXPECT_EQ(data.kind, c.kind);
    EXPECT_EQ(data.value1, c.value1);
    EXPECT_EQ(data.value2, c.value2);
    EXPECT_EQ(c.kind == 3 ? fmtlib_mp_get_colour(&data) : data.value3, c.colour);
    EXPECT_EQ(data.length, c.length);
    // Compared by length, since UCS2 text has zero bytes in it: "abc" is stored as 6 bytes, each
    // letter after a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.text), c.text.size()), c.text);
    EXPECT_EQ(data.text[c.text.size()], 0);
    EXPECT_EQ(data.next, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, NavoData, ::testing::ValuesIn(kDataCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
});

TEST(NavoFile, ParametersThenDataUntilTheEnd) {
    std::string text = kHeader + "C;1\nW;5,6,0,0,0,2,hi\nG;\n";
    FilePtr file = open_text(text);
    FMTLIBMpParam param{};
    std::uint32_t status = 0;
    ASSERT_EQ(FmtLibNavoGetParameter(file.get(), &param, &status), 0);
    FMTLIBMpData data{};
    std::string kinds;
    // The parameter call has put the stream back at offset 0, so the loop starts on the header
    // again. Its four lines are skipped, and C, W and G give the kinds 0, 2 and 1.
    while (FmtLibNavoGetDataExt(file.get(), &param, &data, &status) == 0) {
        kinds += std::to_string(data.kind);
    }
    EXPECT_EQ(status, 5u);
    EXPECT_EQ(kinds, "021");
}

TEST(NavoFontName, QuotedLookup) {
    std::int32_t face = -1;
    const std::pair<const char*, int> cases[] = {
        {"<DEFAULT>", 0}, {"C", 1},  {"T", 2},  {"H", 3},       {"TC", 4},
        {"HC", 5},        {"MM", 6}, {"MG", 7}, {"unknown", 8}, {"Helvetica", 8}};
    for (const auto& [name, code] : cases) {
        ASSERT_EQ(FmtLibNavoConvertFontName(name, &face), 0);
        EXPECT_EQ(face, code) << name;
    }
    EXPECT_EQ(FmtLibNavoConvertFontName(nullptr, &face), 0);
    EXPECT_EQ(face, 8);
    // The name fills the 64-byte buffer before its closing quote is reached, so even a name made
    // of H cannot match the entry for "H".
    const std::string long_name(200, 'H');
    EXPECT_EQ(FmtLibNavoConvertFontName(long_name.c_str(), &face), 0);
    EXPECT_EQ(face, 8);
}

}  // namespace
