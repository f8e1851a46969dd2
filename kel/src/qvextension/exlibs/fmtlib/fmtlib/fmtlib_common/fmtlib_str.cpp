/*
 * Converts text between legacy character sets, big-endian UTF-16 and UTF-8 with iconv. The
 * converters to UTF-16 pass their Charset to to_utf16be, which decodes one piece of at most 1024
 * characters to UTF-32, counts the UTF-16 bytes and writes them only when the result fits. An
 * output capacity of 0 goes to measure instead, which walks the whole input piece by piece.
 * FmtLibStr_CvtStr2Utf chains both directions through a stack buffer. The decoded pieces are
 * thread-local, so threads do not share them.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kWideArea = 1024;        // characters decoded per conversion
// With two bytes kept for the closing zeros, 2046 remain: 1023 characters of one unit each, or 511
// surrogate pairs.
constexpr std::size_t kStr2UtfScratch = 2048;  // UTF-16 bytes between the two steps

// Closes the descriptor on every path.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        // iconv_open reports failure as -1, a value that must not reach iconv_close.
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts as much as fits; returns 0 or the errno of the stop.
    int convert(const char*& in, std::size_t& in_left, char*& out, std::size_t& out_left) {
        // iconv wants a non-const pointer, though it only reads the input. The position is copied
        // back afterwards, so the next call goes on where this one stopped.
        char* src = const_cast<char*>(in);
        const std::size_t r = iconv(cd_, &src, &in_left, &out, &out_left);
        in = src;
        // A non-negative result counts irreversible conversions and still means success. E2BIG
        // stands for a full output, EILSEQ for an invalid sequence and EINVAL for one cut off at
        // the end.
        return r == static_cast<std::size_t>(-1) ? errno : 0;
    }

private:
    iconv_t cd_;
};

struct Charset {
    const char* iconv_name;
    bool c1_is_invalid;  // iconv passes C1 bytes through where the character set has none
};

constexpr Charset kCp1250{"CP1250", false}, kCp1251{"CP1251", false}, kCp1252{"CP1252", false},
    kCp1253{"CP1253", false}, kCp1254{"CP1254", false}, kShiftJis{"SHIFT_JIS", false},
    kGb18030{"GB18030", false}, kEucKr{"EUC-KR", true}, kBig5{"BIG5", true}, kUtf8{"UTF-8", false};

// One decoded piece: code points in host order.
struct WidePiece {
    char32_t chars[kWideArea];
    std::size_t count = 0;
    int stop = 0;  // errno of iconv, 0 when the input was used up
};

void decode_piece(Iconv& cd, const Charset& cs, const char*& in, std::size_t& in_left,
                  WidePiece& piece) {
    // Four bytes for each UTF-32 character, so piece.count cannot pass the size of chars.
    unsigned char raw[kWideArea * 4];
    char* out = reinterpret_cast<char*>(raw);
    std::size_t out_left = sizeof raw;
    piece.stop = cd.convert(in, in_left, out, out_left);
    piece.count = (sizeof raw - out_left) / 4;
    for (std::size_t i = 0; i < piece.count; ++i) {
        const unsigned char* b = raw + i * 4;
        // Built byte by byte, so the host's byte order does not matter: 00 01 F6 00 gives 0x1F600.
        piece.chars[i] = static_cast<char32_t>(b[0]) << 24 | static_cast<char32_t>(b[1]) << 16 |
                         static_cast<char32_t>(b[2]) << 8 | b[3];
        // The piece ends before the offending character, and EILSEQ replaces whatever iconv
        // reported, so the callers see an invalid sequence.
        if (cs.c1_is_invalid && piece.chars[i] >= 0x80 && piece.chars[i] <= 0x9F) {
            piece.count = i;
            piece.stop = EILSEQ;
            return;
        }
    }
}

std::size_t utf16_units(const char32_t* chars, std::size_t count) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < count; ++i) units += chars[i] > 0xFFFF ? 2 : 1;
    return units;
}

std::size_t input_bytes(const FmtLibStr& in) {
    // A non-zero capacity bounds the search for the terminator; with capacity 0 the text must be
    // NUL-terminated.
    return in.capacity != 0 ? strnlen(in.text, in.capacity) : std::strlen(in.text);
}

// Capacity 0: the UTF-16 byte count of the whole input, 0 when it is not valid.
int measure(Iconv& cd, const Charset& cs, const char* in, std::size_t in_left, FmtLibStr& out) {
    static thread_local WidePiece piece;
    std::size_t units = 0;
    for (;;) {
        decode_piece(cd, cs, in, in_left, piece);
        units += utf16_units(piece.chars, piece.count);
        if (piece.stop == 0) break;
        // E2BIG only means that the piece is full, and the next round goes on from the advanced
        // input. Another stop voids the count.
        if (piece.stop != E2BIG) {
            units = 0;
            break;
        }
    }
    // The length field has 16 bits: 32767 units give 65534, while 32768 units would need 65536 and
    // give 0. The call returns 0 either way, so a zero length can mean empty, invalid or too long.
    out.length = units * 2 <= 0xFFFF ? static_cast<std::uint16_t>(units * 2) : 0;
    return 0;
}

// The caller must provide room for the units and the two closing zeros; nothing is checked here.
void write_utf16be(const char32_t* chars, std::size_t count, unsigned char* out) {
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = chars[i];
        if (c > 0xFFFF) {
            // For U+1F600 the rest is 0xF600: its upper bits are 0x3D and its lower ten 0x200,
            // which gives D83D DE00.
            c -= 0x10000;
            const char32_t high = 0xD800 | (c >> 10), low = 0xDC00 | (c & 0x3FF);
            *out++ = static_cast<unsigned char>(high >> 8);
            *out++ = static_cast<unsigned char>(high);
            *out++ = static_cast<unsigned char>(low >> 8);
            *out++ = static_cast<unsigned char>(low);
        } else {
            *out++ = static_cast<unsigned char>(c >> 8);
            *out++ = static_cast<unsigned char>(c);
        }
    }
    out[0] = out[1] = 0;
}

int to_utf16be(const Charset& cs, const FmtLibStr* in, FmtLibStr* out) {
    if (out == nullptr) return -1;
    if (in == nullptr || in->text == nullptr || (out->capacity != 0 && out->text == nullptr)) {
        out->length = 0;
        return -1;
    }
    Iconv cd("UTF-32BE", cs.iconv_name);
    if (!cd.ok()) {
        out->length = 0;
        return -1;
    }
    const char* src = in->text;
    std::size_t src_left = input_bytes(*in);
    if (out->capacity == 0) return measure(cd, cs, src, src_left, *out);

    static thread_local WidePiece piece;
    decode_piece(cd, cs, src, src_left, piece);
    // Here in->length limits characters, not bytes.
    const std::size_t wanted = in->length;
    // A stop matters only when it comes before the wanted characters. An input of 1025 characters
    // passes with length 1024, although iconv reports E2BIG, and fails with length 1025.
    const bool complete = piece.stop == 0 || piece.count >= wanted;
    const std::size_t count = piece.count < wanted ? piece.count : wanted;
    const std::size_t bytes = utf16_units(piece.chars, count) * 2;
    if (!complete || bytes + 2 > out->capacity) {
        out->length = 0;
        return -1;
    }
    write_utf16be(piece.chars, count, reinterpret_cast<unsigned char*>(out->text));
    out->length = static_cast<std::uint16_t>(bytes);
    return 0;
}

}  // namespace

extern "C" {

int FmtLibStr_Make(FmtLibStr* str, char* buffer, uint16_t capacity) {
    if (str == nullptr) return -1;
    // The buffer itself is not touched, so it has no terminator until the first append.
    str->text = buffer;
    str->length = 0;
    str->capacity = capacity;
    return 0;
}

int FmtLibStr_AppendChr(FmtLibStr* str, char c) {
    // Room is needed for the character and the zero behind it: with capacity 3, lengths 0 and 1
    // pass and length 2 is refused.
    if (str == nullptr || str->text == nullptr || str->length + 2u > str->capacity) return -1;
    str->text[str->length] = c;
    str->text[str->length + 1] = '\0';
    ++str->length;
    return 0;
}

int FmtLibStr_CvtCp1250ToUcs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kCp1250, in, out);
}
int FmtLibStr_CvtCp1251ToUcs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kCp1251, in, out);
}
int FmtLibStr_CvtCp1252ToUcs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kCp1252, in, out);
}
int FmtLibStr_CvtCp1253ToUcs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kCp1253, in, out);
}
int FmtLibStr_CvtCp1254ToUcs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kCp1254, in, out);
}
int FmtLibStr_CvtShiftJis2Ucs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kShiftJis, in, out);
}
int FmtLibStr_CvtGb18030ToUcs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kGb18030, in, out);
}
int FmtLibStr_CvtEucKr2Ucs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kEucKr, in, out);
}
int FmtLibStr_CvtBigFive2Ucs(const FmtLibStr* in, FmtLibStr* out) {
    return to_utf16be(kBig5, in, out);
}
int FmtLibStr_CvtUtf2Ucs(const FmtLibStr* in, FmtLibStr* out) { return to_utf16be(kUtf8, in, out); }

int FmtLibStr_CvtUcs2Utf(const FmtLibStr* in, FmtLibStr* out) {
    if (in == nullptr || out == nullptr || in->text == nullptr || out->text == nullptr) return -1;
    Iconv cd("UTF-8", "UTF-16BE");
    if (!cd.ok()) return -1;
    const char* src = in->text;
    // Bytes this time, unlike the character limit that to_utf16be reads from the same field.
    std::size_t src_left = in->length;
    char* dst = out->text;
    std::size_t dst_left = out->capacity;
    // iconv adds no terminator, so a completely filled output counts as a failure. The buffer may
    // then already hold part of the text.
    if (cd.convert(src, src_left, dst, dst_left) != 0 || dst_left == 0) return -1;
    *dst = '\0';
    // Counted to the first zero byte, so a U+0000 in the input ends the length there.
    out->length = static_cast<std::uint16_t>(strnlen(out->text, out->capacity));
    return 0;
}

int FmtLibStr_CvtStr2Ucs(int code, const FmtLibStr* in, FmtLibStr* out) {
    if (in == nullptr || in->text == nullptr || in->length == 0 || in->capacity == 0) return -1;
    switch (code) {
        case FMTLIB_CHARSET_CP1250:
            return FmtLibStr_CvtCp1250ToUcs(in, out);
        case FMTLIB_CHARSET_CP1251:
            return FmtLibStr_CvtCp1251ToUcs(in, out);
        case FMTLIB_CHARSET_CP1252:
            return FmtLibStr_CvtCp1252ToUcs(in, out);
        case FMTLIB_CHARSET_CP1253:
            return FmtLibStr_CvtCp1253ToUcs(in, out);
        case FMTLIB_CHARSET_CP1254:
            return FmtLibStr_CvtCp1254ToUcs(in, out);
        case FMTLIB_CHARSET_SJIS:
            return FmtLibStr_CvtShiftJis2Ucs(in, out);
        case FMTLIB_CHARSET_EUCKR:
            return FmtLibStr_CvtEucKr2Ucs(in, out);
        case FMTLIB_CHARSET_GB18030:
            return FmtLibStr_CvtGb18030ToUcs(in, out);
        case FMTLIB_CHARSET_BIG5:
            return FmtLibStr_CvtBigFive2Ucs(in, out);
        case FMTLIB_CHARSET_UTF8:
            return FmtLibStr_CvtUtf2Ucs(in, out);
        // FMTLIB_CHARSET_UCS2 ends here too; only FmtLibStr_CvtStr2Utf accepts it.
        default:
            return -1;
    }
}

int FmtLibStr_CvtStr2Utf(int code, const FmtLibStr* in, FmtLibStr* out) {
    if (code == FMTLIB_CHARSET_UCS2) return FmtLibStr_CvtUcs2Utf(in, out);
    char scratch[kStr2UtfScratch] = {};
    // The non-zero capacity keeps the first step from merely measuring. That step leaves a byte
    // count in utf16.length, as the second one expects.
    FmtLibStr utf16{scratch, 0, static_cast<std::uint16_t>(sizeof scratch)};
    if (FmtLibStr_CvtStr2Ucs(code, in, &utf16) != 0) return -1;
    return FmtLibStr_CvtUcs2Utf(&utf16, out);
}

}  // extern "C"
