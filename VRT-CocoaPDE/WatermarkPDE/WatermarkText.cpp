/*
 * Turns a watermark's text, positions and paper sizes into the forms its printer entries use.
 * printerTextBytes converts a text from UTF-8 one character at a time, and wrapPrinterText puts
 * such bytes in brackets, either escaped or as hexadecimal digits from signedByteHex. Both cut an
 * overlong text between whole units rather than fail. The other functions convert units, format
 * numbers and keep positions and paper within bounds, and none of them shares state.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkText.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "VRT-CocoaPDE/TRAVFramework/PPDTextEncoding.h"

namespace trav::watermark {
namespace {

constexpr std::size_t kMaxPrinterBytes = 511;
constexpr std::size_t kMaxWrappedText = 255;
constexpr double kMaxPaperHeight = 1383.3;
constexpr double kMaxPaperWidth = 935.44;

// A continuation byte or an invalid lead counts as 1, so the caller's loop still moves past bad
// input. For example 0xE3 & 0xF0 is 0xE0, which gives 3.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// The whole text must be the number: 12pt fails because parsing ends at the p. Writing the test as
// !(value > 0) also turns away NaN.
std::optional<double> positiveNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Bytes from 0x80 print as ffffffXX: the last two digits are kept.
std::string signedByteHex(unsigned char byte) {
    char text[16];
    std::snprintf(text, sizeof text, "%x",
                  static_cast<unsigned>(static_cast<int>(static_cast<signed char>(byte))));
    std::string_view digits(text);
    if (digits.size() > 2) digits.remove_prefix(digits.size() - 2);
    return std::string(digits);
}

std::string printerTextBytes(std::string_view utf8) {
    std::string bytes;
    for (std::size_t at = 0; at < utf8.size();) {
        // A character cut short by the end of the text is taken as the bytes that are left, so the
        // index never passes the end.
        const std::size_t length =
            std::min(utf8Length(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const std::string_view character = utf8.substr(at, length);
        at += length;
        std::string form;
        if (character == "\\" || character == "~") {
            form = std::string(character);
        } else if (auto converted = convertText(character, "UTF-8", "SHIFT_JISX0213")) {
            form = std::move(*converted);
        }
        // Ends at the first character that does not fit whole, so a two-byte character is not
        // split at the limit.
        if (bytes.size() + form.size() > kMaxPrinterBytes) break;
        bytes += form;
    }
    return bytes;
}

std::string wrapPrinterText(std::string_view bytes, std::string_view fontType) {
    const bool japanese = fontType == "1";
    std::string text(1, japanese ? '<' : '(');
    // Room is kept for the closing bracket.
    for (const char c : bytes) {
        std::string piece;
        if (japanese) {
            piece = signedByteHex(static_cast<unsigned char>(c));
        } else {
            if (c == '(' || c == ')' || c == '\\') piece += '\\';
            piece += c;
        }
        // A piece goes in whole or not at all, which keeps an escape pair or a pair of digits
        // together. At two digits a byte 126 bytes fit, 254 characters with the brackets.
        if (text.size() + piece.size() + 1 > kMaxWrappedText) break;
        text += piece;
    }
    text += japanese ? '>' : ')';
    return text;
}

// With half 300, a position of 300 becomes 299 and -400 becomes -299, while 299.5 stays.
float clampToPaper(float position, float half) {
    if (position >= half) return half - 1;
    if (position <= -half) return 1 - half;
    return position;
}

float tenthsOfInchToPoints(int tenths) { return static_cast<float>(tenths) * 72.0f / 10.0f; }

float millimetresToPoints(int millimetres) {
    return static_cast<float>(millimetres) * 72.0f / 25.4f;
}

std::string formatTwoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string formatSixDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

PaperSize clampPaper(PaperSize paper) {
    if (paper.height > kMaxPaperHeight) paper.height = kMaxPaperHeight;
    if (paper.width > kMaxPaperWidth) paper.width = kMaxPaperWidth;
    return paper;
}

std::optional<PaperSize> customPaperSize(std::string_view mappingName) {
    constexpr std::size_t kNumberStart = 7;  // after "Custom."
    if (mappingName.size() <= kNumberStart) return std::nullopt;
    std::size_t x = std::string_view::npos;
    for (std::size_t i = 0; i < mappingName.size(); ++i) {
        if (mappingName[i] == 'x' || mappingName[i] == 'X') {
            x = i;
            break;
        }
    }
    // Custom.612x792 has its first x at 10, so the width is the 3 characters from 7 and the height
    // is the rest. A second x makes the height fail to parse.
    if (x == std::string_view::npos || x <= kNumberStart) return std::nullopt;
    const auto width = positiveNumber(mappingName.substr(kNumberStart, x - kNumberStart));
    const auto height = positiveNumber(mappingName.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return PaperSize{*height, *width};
}

}  // namespace trav::watermark
