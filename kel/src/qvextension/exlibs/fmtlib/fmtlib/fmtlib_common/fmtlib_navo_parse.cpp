/*
 * Turns a stream of semicolon-coded text records into parameter and data structures. Both readers
 * fetch a record through MpGetNavoCode, which hands back its one-letter code and a tokenizer over
 * the comma-separated rest; a function for that code then converts the fields. The line buffer is
 * cut up in place, so a field lasts only until the next record is fetched. The status carries
 * failures between the layers: the entry points zero it before reading, and a record function that
 * fails leaves the reason there.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"

namespace {

constexpr const char* kSourcePath =
    "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse";
#define NAVO_ERR(...) FMTLIB_REPORT(FMTLIB_KIND_FMTLIB, "NAVO_P", kSourcePath, __VA_ARGS__)

constexpr std::size_t kLineBuffer = 2149;  // one record, its line feed and the NUL
constexpr std::size_t kTextMax = 2048;     // bytes of a W record's text kept
constexpr std::uint16_t kUcs2Room = 2048;
constexpr int kMaxPointSize = 512;

struct Field {
    char* text;  // NUL-terminated in the line buffer
    std::size_t length;
};

// The fields of one record: each up to the next comma, the last one up to the line feed.
struct MpTokenizer {
    char* pos;
    char* end;  // the record's closing line feed

    // Cuts the field out by writing a NUL over its comma or the line feed. Without `last`, a field
    // with no comma after it takes the rest of the record, so the following call returns false.
    // With `last`, commas stay in the field, which lets a word's text contain them. An empty field
    // between two commas counts, but nothing after a final comma is a missing field.
    bool next(bool last, Field& field) {
        if (pos >= end) return false;
        char* stop = last ? end : static_cast<char*>(std::memchr(pos, ',', end - pos));
        if (stop == nullptr) stop = end;
        field = {pos, static_cast<std::size_t>(stop - pos)};
        *stop = '\0';
        pos = stop == end ? end : stop + 1;
        return true;
    }
};

// Signed decimal as atoi reads it, saturated to 32 bits.
std::int32_t parse_int(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // Clamping at 2147483648 after each digit keeps the sum from overflowing however many
        // digits follow, yet leaves room for the lowest negative value: "-2147483648" is exact,
        // while "2147483648" becomes 2147483647 below. Text without digits gives 0.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<std::int32_t>(v);
}

// Collects lines until the text holds a semicolon; false at the end of the file or on error.
bool read_record_lines(FILE* file, char* line, std::size_t& used, std::uint32_t& status) {
    used = 0;
    for (;;) {
        const int c = std::getc(file);
        // EOF also stands for a read error, so ferror tells the two apart. A record cut off by the
        // end of the file is dropped: "G;" with no line feed reports status 5.
        if (c == EOF) {
            if (std::ferror(file)) {
                NAVO_ERR("MpGetNavoCode() : fgets() error(%d).\n", errno);
                status = FMTLIB_NAVO_STREAM_ERROR;
            } else {
                status = FMTLIB_NAVO_END_OF_FILE;
            }
            return false;
        }
        line[used++] = static_cast<char>(c);
        // A line feed ends the record only once a semicolon has been seen, so a line without one
        // is joined to the next: "C\n;7\n" is one record with the code "C\n", refused later as too
        // long.
        if (c == '\n' && std::memchr(line, ';', used) != nullptr) {
            line[used] = '\0';
            return true;
        }
        if (used + 1 >= kLineBuffer) {
            NAVO_ERR("MpGetNavoCode() : fgets() error(%d).\n", errno);
            status = FMTLIB_NAVO_STREAM_ERROR;
            return false;
        }
    }
}

// Reads the next record; returns its code character, or 0 with the status set.
int MpGetNavoCode(char* line, FILE* file, MpTokenizer& tok, std::uint32_t& status) {
    std::size_t used = 0;
    if (!read_record_lines(file, line, used, status)) return 0;
    char* semicolon = static_cast<char*>(std::memchr(line, ';', used));
    if (semicolon == line) {
        NAVO_ERR("MpStrTok() Data error(str).\n");
        status = FMTLIB_NAVO_FIELD_MISSING;
        return 0;
    }
    *semicolon = '\0';
    if (semicolon - line != 1) {
        NAVO_ERR("MpGetNavoCode() control code error(%s).\n", line);
        status = FMTLIB_NAVO_BAD_DATA;
        return 0;
    }
    // The tokenizer covers what lies between the first semicolon and the line feed: for "V;1,0\n",
    // offsets 2 up to 5.
    tok = {semicolon + 1, line + used - 1};
    // A NUL byte as the code also gives 0 here, so callers test the status, not the code, for
    // failure.
    return static_cast<unsigned char>(line[0]);
}

bool missing_field(std::uint32_t& status) {
    NAVO_ERR("MpStrTok() Data error(str).\n");
    status = FMTLIB_NAVO_FIELD_MISSING;
    return false;
}

bool bad_data(std::uint32_t& status) {
    status = FMTLIB_NAVO_BAD_DATA;
    return false;
}

struct NameCode {
    const char* name;
    std::int32_t code;
};

// Codes are not positions: there is no entry for 5, so a table index cannot stand in for the code.
constexpr NameCode MpCharSetConvTable[] = {
    {"CP1250", 0}, {"CP1251", 1}, {"CP1252", 2}, {"CP1253", 3}, {"CP1254", 4},
    {"SJIS", 6},   {"BIG5", 7},   {"GB2312", 8}, {"EUCKR", 9},  {"UCS2", 10}};

constexpr NameCode MpLangConvTable[] = {
    {"EN", 0},  {"FR", 1},     {"ES", 2},  {"DE", 3},    {"IT", 4},  {"NL", 5},  {"PT", 6},
    {"NO", 7},  {"FI", 8},     {"DA", 9},  {"SV", 10},   {"RU", 11}, {"PL", 12}, {"HU", 13},
    {"RO", 14}, {"CS", 15},    {"EL", 16}, {"TR", 17},   {"CA", 18}, {"ZH", 19}, {"KO", 20},
    {"JA", 21}, {"EN-GB", 22}, {"BR", 23}, {"ZH-TW", 24}};

// The names keep their double quotes because font records write them that way and the field is
// compared as it stands.
constexpr NameCode MpFontNameConvTable[] = {
    {"\"<DEFAULT>\"", 0}, {"\"C\"", 1},  {"\"T\"", 2},  {"\"H\"", 3},      {"\"TC\"", 4},
    {"\"HC\"", 5},        {"\"MM\"", 6}, {"\"MG\"", 7}, {"\"unknown\"", 8}};
constexpr std::int32_t kUnknownFace = 8;

// A match must be exact, including case and any trailing carriage return. `code` is written only
// on a match.
template <std::size_t N>
bool look_up(const NameCode (&table)[N], const char* name, std::int32_t& code) {
    for (const NameCode& entry : table) {
        if (std::strcmp(entry.name, name) == 0) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

void MpConvertFontName(const char* quoted, std::int32_t* face) {
    if (!look_up(MpFontNameConvTable, quoted, *face)) *face = kUnknownFace;
}

// Bits of the parameter records seen.
enum : unsigned { kSeenV = 1, kSeenR = 2, kSeenS = 4, kSeenL = 8, kSeenAll = 15 };

// The numbers are compared as text, so "01", or "0" followed by a carriage return, is refused. The
// structure is filled only after both checks.
bool read_version(MpTokenizer& tok, FMTLIBMpParam& param, std::uint32_t& status) {
    Field major{}, minor{};
    if (!tok.next(false, major)) return missing_field(status);
    if (std::strcmp(major.text, "1") != 0) {
        NAVO_ERR("FmtLibNavoGetParameter() Version error(major = %s).\n", major.text);
        return bad_data(status);
    }
    if (!tok.next(true, minor)) return missing_field(status);
    if (std::strcmp(minor.text, "0") != 0) {
        NAVO_ERR("FmtLibNavoGetParameter() Version error(minor = %s).\n", minor.text);
        return bad_data(status);
    }
    param.version_major = 1;
    param.version_minor = 0;
    return true;
}

bool read_rotation(MpTokenizer& tok, FMTLIBMpParam& param, std::uint32_t& status) {
    Field rotate{};
    if (!tok.next(true, rotate)) return missing_field(status);
    for (const char* allowed : {"0", "90", "180", "270"}) {
        if (std::strcmp(rotate.text, allowed) == 0) {
            param.rotate = parse_int(rotate.text);
            return true;
        }
    }
    NAVO_ERR("FmtLibNavoGetParameter() Rotate error(rotate = %s).\n", rotate.text);
    return bad_data(status);
}

bool read_s_value(MpTokenizer& tok, FMTLIBMpParam& param, std::uint32_t& status) {
    Field value{};
    if (!tok.next(true, value)) return missing_field(status);
    param.s_value = parse_int(value.text);
    return true;
}

bool read_language(MpTokenizer& tok, FMTLIBMpParam& param, std::uint32_t& status) {
    Field char_set{}, language{};
    if (!tok.next(false, char_set)) return missing_field(status);
    if (!look_up(MpCharSetConvTable, char_set.text, param.char_set)) {
        NAVO_ERR("MpConvertCharSet() charSet error(%s).\n", char_set.text);
        return bad_data(status);
    }
    // The character set is already stored at this point, and stays so even if the language is then
    // refused.
    if (!tok.next(true, language)) return missing_field(status);
    if (!look_up(MpLangConvTable, language.text, param.language)) {
        NAVO_ERR("MpConvertLanguage() language error(%s).\n", language.text);
        return bad_data(status);
    }
    return true;
}

// Values go into the entry before they are checked, so a refused record can leave it partly
// filled. A later record with the same index overwrites the earlier one.
bool read_font(MpTokenizer& tok, FMTLIBMpParam& param, std::uint32_t& status) {
    Field f{};
    if (!tok.next(false, f)) return missing_field(status);
    const std::int32_t index = parse_int(f.text);
    // This must come before the indexing below. parse_int saturates, so a huge number cannot wrap
    // round into the range 0 to 255.
    if (index < 0 || index >= FMTLIB_MP_FONTS) {
        NAVO_ERR("FmtLibNavoGetParameter() index error(%d).\n", index);
        return bad_data(status);
    }
    FMTLIBMpFont& font = param.font[index];
    font.index = index;
    if (!tok.next(false, f)) return missing_field(status);
    font.point_size = parse_int(f.text);
    if (font.point_size < 1 || font.point_size > kMaxPointSize) {
        NAVO_ERR("FmtLibNavoGetParameter() Point Size error(%d).\n", font.point_size);
        return bad_data(status);
    }
    if (!tok.next(false, f)) return missing_field(status);
    font.font_value1 = parse_int(f.text);
    if (!tok.next(false, f)) return missing_field(status);
    font.font_value2 = parse_int(f.text);
    if (!tok.next(false, f)) return missing_field(status);
    if (std::strcmp(f.text, "0") != 0 && std::strcmp(f.text, "1") != 0) {
        NAVO_ERR("FmtLibNavoGetParameter() text direction error(%s).\n", f.text);
        return bad_data(status);
    }
    font.direction = parse_int(f.text);
    if (!tok.next(true, f)) return missing_field(status);
    MpConvertFontName(f.text, &font.face);
    return true;
}

// Reads parameter records until the first data record or the end of the file.
void read_parameter_block(FILE* file, FMTLIBMpParam& param, unsigned& seen, std::uint32_t& status) {
    char line[kLineBuffer];
    for (;;) {
        MpTokenizer tok{};
        const int code = MpGetNavoCode(line, file, tok, status);
        if (status != FMTLIB_NAVO_OK) return;
        bool ok = true;
        switch (code) {
            // The first of these data records ends the block. Its line is already consumed; the
            // caller's seek puts the stream back. A colour record has no case here and is refused
            // as an unknown code.
            case 'C':
            case 'G':
            case 'W':
                return;
            case 'V':
                ok = read_version(tok, param, status);
                seen |= kSeenV;
                break;
            case 'R':
                ok = read_rotation(tok, param, status);
                seen |= kSeenR;
                break;
            case 'S':
                ok = read_s_value(tok, param, status);
                seen |= kSeenS;
                break;
            case 'L':
                ok = read_language(tok, param, status);
                seen |= kSeenL;
                break;
            case 'F':
                ok = read_font(tok, param, status);
                break;
            default:
                NAVO_ERR("FmtLibNavoGetParameter() control code error(%s).\n", line);
                ok = bad_data(status);
        }
        if (!ok) return;
    }
}

bool read_font_change(MpTokenizer& tok, FMTLIBMpData& data, std::uint32_t& status) {
    Field f{};
    data.kind = 0;
    if (!tok.next(true, f)) return missing_field(status);
    data.value1 = parse_int(f.text);
    // The font number indexes the 256 font entries.
    if (data.value1 < 0 || data.value1 >= FMTLIB_MP_FONTS) {
        NAVO_ERR("FmtLibNavoGetData() Font change error(%d).\n", data.value1);
        return bad_data(status);
    }
    return true;
}

bool read_colour(MpTokenizer& tok, FMTLIBMpData& data, std::uint32_t& status) {
    Field f{};
    data.kind = 3;
    if (!tok.next(false, f)) return missing_field(status);
    data.value1 = parse_int(f.text);
    // Value 13 takes one component, 2 takes three and 11 takes four. Any other value gives the
    // bad-argument status, not the bad-data one.
    const int components = data.value1 == 13 ? 1 : data.value1 == 2 ? 3 : data.value1 == 11 ? 4 : 0;
    if (components == 0) {
        status = FMTLIB_NAVO_BAD_ARGUMENT;
        return false;
    }
    std::uint32_t packed = 0;
    for (int i = 0; i < components; ++i) {
        if (!tok.next(i == components - 1, f)) return missing_field(status);
        // The first component lands in the highest byte used: "O;2,255,0,128" is shifted by 16, 8
        // and 0 and gives 0xFF0080. The cast comes first because 255 shifted left by 24 does not
        // fit a signed 32-bit value.
        packed |= static_cast<std::uint32_t>(parse_int(f.text)) << (8 * (components - 1 - i));
    }
    fmtlib_mp_set_colour(&data, static_cast<std::int32_t>(packed));
    return true;
}

bool store_text(const Field& text, const FMTLIBMpParam* param, FMTLIBMpData& data,
                std::uint32_t& status) {
    // This must precede the cast to size_t below, where -1 would become a huge number and be cut
    // to the text's length instead of refused.
    if (data.length < 0) {
        NAVO_ERR("FmtLibNavoGetData() string length error.\n");
        return bad_data(status);
    }
    // Later steps read `length` bytes of the text area: never more than the text kept.
    if (static_cast<std::size_t>(data.length) > text.length) {
        data.length = static_cast<std::int32_t>(text.length);
    }
    if (param != nullptr && param->char_set == FMTLIB_NAVO_CHARSET_UCS2) {
        // Only the declared bytes are converted, and the length then becomes that of the output:
        // "abc" with length 3 ends up with 6.
        const FmtLibStr in{text.text, static_cast<std::uint16_t>(data.length),
                           static_cast<std::uint16_t>(text.length + 1)};
        FmtLibStr out{reinterpret_cast<char*>(data.text), 0, kUcs2Room};
        if (FmtLibStr_CvtUtf2Ucs(&in, &out) != 0) return bad_data(status);
        data.length = out.length;
        return true;
    }
    // The whole text is measured and copied, not just the declared part: 2049 bytes with a
    // declared length of 3 are refused.
    if (text.length > kTextMax) {
        NAVO_ERR("FmtLibNavoGetData() string length error.\n");
        return bad_data(status);
    }
    std::memcpy(data.text, text.text, text.length);
    data.text[text.length] = '\0';
    return true;
}

// Skipped differs from failed in that the status stays zero and reading goes on with the next
// record.
enum class WordResult { kStored, kFailed, kSkipped };

WordResult read_word(MpTokenizer& tok, const FMTLIBMpParam* param, FMTLIBMpData& data,
                     std::uint32_t& status) {
    Field f{};
    data.kind = 2;
    std::int32_t* const numbers[] = {&data.value1, &data.value2, &data.value3,
                                     &data.value4, &data.value5, &data.length};
    for (std::int32_t* number : numbers) {
        if (!tok.next(false, f)) {
            missing_field(status);
            return WordResult::kFailed;
        }
        *number = parse_int(f.text);
    }
    // The numbers are there but the text is not, as in "W;1,2,0,0,0,3\n" or when the line stops
    // after the last comma. The status must stay zero, or the caller's loop would end on it.
    if (!tok.next(true, f)) {
        NAVO_ERR("MpStrTok() Data error(str).\n");
        return WordResult::kSkipped;
    }
    return store_text(f, param, data, status) ? WordResult::kStored : WordResult::kFailed;
}

// Reads records until one data record is complete; false with the status set otherwise.
bool read_data_record(FILE* file, const FMTLIBMpParam* param, FMTLIBMpData& data,
                      std::uint32_t& status) {
    char line[kLineBuffer];
    for (;;) {
        MpTokenizer tok{};
        const int code = MpGetNavoCode(line, file, tok, status);
        // This relies on a zero status on entry, since MpGetNavoCode sets it only on failure.
        if (status != FMTLIB_NAVO_OK) return false;
        switch (code) {
            case 'C':
                return read_font_change(tok, data, status);
            case 'G':
                data.kind = 1;
                return true;
            case 'O':
                return read_colour(tok, data, status);
            case 'W': {
                const WordResult r = read_word(tok, param, data, status);
                if (r != WordResult::kSkipped) return r == WordResult::kStored;
                // A skipped word leaves nothing of itself in the record.
                std::memset(&data, 0, sizeof data);
                break;
            }
            // Parameter records are passed over, so data can be read from a stream that still
            // stands at the start of the file.
            case 'V':
            case 'R':
            case 'S':
            case 'L':
            case 'F':
                break;
            default:
                NAVO_ERR("FmtLibNavoGetData() control code error(%s).\n", line);
                return bad_data(status);
        }
    }
}

}  // namespace

extern "C" {

int FmtLibNavoGetParameter(FILE* file, FMTLIBMpParam* param, uint32_t* status) {
    // Tested ahead of the null checks, so a loaded structure succeeds even with a null stream, and
    // the status is left untouched. The caller must have initialised the flag, as it is read
    // before anything is cleared.
    if (param != nullptr && param->loaded) return 0;
    if (file == nullptr || param == nullptr || status == nullptr) {
        NAVO_ERR("FmtLibNavoGetParameter() parameter error.\n");
        if (status != nullptr) *status = FMTLIB_NAVO_BAD_ARGUMENT;
        return -1;
    }
    std::memset(param, 0, sizeof *param);
    *status = FMTLIB_NAVO_OK;
    const long position = std::ftell(file);
    if (position < 0) {
        NAVO_ERR("FmtLibNavoGetParameter() : ftell() error(%d).\n", errno);
        *status = FMTLIB_NAVO_STREAM_ERROR;
        return -1;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        NAVO_ERR("FmtLibNavoGetParameter() : fseek() error(%d).\n", errno);
        *status = FMTLIB_NAVO_STREAM_ERROR;
        return -1;
    }
    unsigned seen = 0;
    read_parameter_block(file, *param, seen, *status);
    // Reaching the end is normal here, since a file may hold parameters alone. Records that did
    // not occur are caught by the `seen` test.
    if (*status == FMTLIB_NAVO_END_OF_FILE) *status = FMTLIB_NAVO_OK;
    // Comes before the status test so that the position is restored after a refused block too. A
    // failing seek replaces whatever status was there.
    if (std::fseek(file, position, SEEK_SET) != 0) {
        NAVO_ERR("FmtLibNavoGetParameter() : fseek() error(%d).\n", errno);
        *status = FMTLIB_NAVO_STREAM_ERROR;
        return -1;
    }
    if (*status != FMTLIB_NAVO_OK) {
        NAVO_ERR("FmtLibNavoGetParameter() :err(%d).\n", static_cast<int>(*status));
        return -1;
    }
    // V, R, S and L must each occur, in whatever order; without S, `seen` is 11 instead of 15.
    // Fonts have no bit and are optional.
    if (seen != kSeenAll) {
        NAVO_ERR("FmtLibNavoGetParameter() NAVO Parse error.\n");
        *status = FMTLIB_NAVO_BAD_DATA;
        return -1;
    }
    return 0;
}

// A null `param` is accepted and leaves text unconverted. With `loaded` set the result is 0 and
// the record is not filled, so a loop that runs until -1 must look at the flag first.
int FmtLibNavoGetDataExt(FILE* file, FMTLIBMpParam* param, FMTLIBMpData* data, uint32_t* status) {
    if (param != nullptr && param->loaded) return 0;
    if (file == nullptr || data == nullptr || status == nullptr) {
        NAVO_ERR("FmtLibNavoGetData() parameter error.\n");
        if (status != nullptr) *status = FMTLIB_NAVO_BAD_ARGUMENT;
        return -1;
    }
    // The record functions fill only the fields of their own kind, so the others must be zero
    // beforehand.
    std::memset(data, 0, sizeof *data);
    *status = FMTLIB_NAVO_OK;
    return read_data_record(file, param, *data, *status) ? 0 : -1;
}

int FmtLibNavoGetData(FILE* file, FMTLIBMpData* data, uint32_t* status) {
    return FmtLibNavoGetDataExt(file, nullptr, data, status);
}

int FmtLibNavoConvertFontName(const char* name, int32_t* face) {
    if (face == nullptr) return -1;
    if (name == nullptr) {
        *face = kUnknownFace;
        return 0;
    }
    char quoted[64];
    // The table's names carry quotes, so they are added here. A name longer than 61 characters is
    // cut and loses its closing quote, so it matches no entry and gets 8.
    std::snprintf(quoted, sizeof quoted, "\"%s\"", name);
    MpConvertFontName(quoted, face);
    return 0;
}

}  // extern "C"
