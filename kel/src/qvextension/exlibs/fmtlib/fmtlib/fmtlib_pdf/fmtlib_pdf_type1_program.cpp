/*
 * Splits a Type 1 font program into the three parts whose lengths a PDF FontFile stream must
 * state, and reads the font's name and bounding box. parse_type1 finds the borders from the eexec
 * and cleartomark words, then lets read_name and read_bbox search the clear text alone. The result
 * points into the caller's bytes, which must outlive it. The PDF/A check at the end is independent
 * of the parsing.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_type1_program.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fmtlib_pdf_font {

namespace {

bool blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text right after `key` in the clear-text part, with blanks skipped.
const char* after_key(std::string_view text, std::string_view key, std::size_t* left) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return nullptr;
    std::size_t i = at + key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    *left = text.size() - i;
    // With nothing after the key this points one past the end and left is 0, so callers test left
    // before reading through it.
    return text.data() + i;
}

bool read_name(std::string_view text, char* name) {
    std::size_t left = 0;
    const char* p = after_key(text, "/FontName", &left);
    if (p == nullptr || left < 2 || *p != '/') return false;
    int n = 0;
    for (std::size_t i = 1; i < left && n < kMaxName - 1; ++i, ++n) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != '+') break;
        name[n] = static_cast<char>(c);
    }
    name[n] = '\0';
    // A name that fills all 63 places may have been cut short, so it is refused; the longest
    // accepted has 62 characters.
    return n > 0 && n < kMaxName - 1;
}

bool read_bbox(std::string_view text, int32_t* bbox) {
    std::size_t left = 0;
    const char* p = after_key(text, "/FontBBox", &left);
    if (p == nullptr || left < 2 || (*p != '{' && *p != '[')) return false;
    // The four numbers lie within the clear text, which ends well before its last byte.
    std::string_view rest(p + 1, left - 1);
    rest = rest.substr(0, rest.find_first_of("}]"));
    // Without a closing bracket the search yields the whole rest, whose size is then left - 1, and
    // the box is refused. The limit of 80 leaves room in the buffer for the zero that strtol
    // needs.
    if (rest.size() >= left - 1 || rest.size() > 80) return false;
    char numbers[81];
    std::memcpy(numbers, rest.data(), rest.size());
    numbers[rest.size()] = '\0';
    char* at = numbers;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        const long v = std::strtol(at, &end, 10);
        if (end == at || v < -32768 || v > 32767) return false;
        bbox[i] = static_cast<int32_t>(v);
        at = end;
    }
    return true;
}

}  // namespace

bool parse_type1(const uint8_t* data, uint32_t length, Type1Program* out) {
    if (data == nullptr || length > kMaxProgram || length < 2 || out == nullptr) return false;
    *out = Type1Program{data, length, {}, {}, {}};
    const std::string_view all(reinterpret_cast<const char*>(data), length);
    const std::size_t eexec = all.find("eexec");
    if (all.substr(0, 2) != "%!" || eexec == std::string_view::npos) return false;
    // Blanks after eexec count as clear text. The Type 1 format bars a blank as the first
    // encrypted byte, so this loop cannot eat into the binary part.
    std::size_t clear = eexec + 5;
    while (clear < length && blank(data[clear])) ++clear;
    const std::size_t mark = all.rfind("cleartomark");
    if (mark == std::string_view::npos || mark <= clear) return false;
    std::size_t trailer = mark;
    while (trailer > clear && (data[trailer - 1] == '0' || blank(data[trailer - 1]))) --trailer;
    if (trailer == clear) return false;
    // The three lengths add up to the input's length. With eexec at 1000 and one newline after it,
    // the first is 1006.
    out->length[0] = static_cast<uint32_t>(clear);
    out->length[1] = static_cast<uint32_t>(trailer - clear);
    out->length[2] = static_cast<uint32_t>(length - trailer);
    const std::string_view text = all.substr(0, clear);
    return read_name(text, out->name) && read_bbox(text, out->bbox);
}

bool pdfa_claim_holds(uint32_t colour_space, uint32_t icc_length, bool encrypted,
                      bool single_byte_text, bool two_byte_text, uint32_t font_length) {
    return colour_space == 1 && icc_length > 0 && !encrypted && !two_byte_text &&
           (!single_byte_text || font_length > 0);
}

}  // namespace fmtlib_pdf_font
