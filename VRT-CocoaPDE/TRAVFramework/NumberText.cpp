/*
 * Converts numbers to and from short texts, with no state kept between calls. Lengths travel as
 * whole tenths: tenthsOf takes the point out on input and withPoint puts it back on output. The
 * millimetre-to-inch conversion reads through the first, the point conversion writes through the
 * second, and copyBounded carries the texts made by withPoint into the caller's buffer.
 */
#include "VRT-CocoaPDE/TRAVFramework/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text/Text.h"

namespace trav {
namespace {

void copyBounded(const std::string& text, char* out, std::size_t length) {
    // A length of 0 must stop here, since length - 1 would wrap round to a huge count.
    if (out == nullptr || length == 0) return;
    const std::size_t n = std::min(text.size(), length - 1);
    std::memcpy(out, text.data(), n);
    // At least one byte is left after the copy, so the text is always terminated, also when it was
    // cut.
    std::fill(out + n, out + length, '\0');
}

// "<sign><digits>" with a point before the last `decimals` digits, padded with zeros so a
// digit stands before the point.
std::string withPoint(long long value, int decimals) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (decimals > 0) {
        const auto places = static_cast<std::size_t>(decimals);
        // For 5 with one decimal, "5" first becomes "05", so the point goes in as "0.5" and not
        // ".5".
        if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, ".");
    }
    return value < 0 ? "-" + digits : digits;
}

// The joined digits are tenths when exactly one digit follows the point: "12.3" becomes "123",
// while "12" has no point and is multiplied to 120.
int tenthsOf(std::string_view text) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return 10 * platform::text::intValue(text);
    std::string joined(text.substr(0, point));
    joined += text.substr(point + 1);
    return platform::text::intValue(joined);
}

}  // namespace

int GetIntegerLength(int value) { return static_cast<int>(std::to_string(value).size()); }

char* itoa(int value, char* buffer, std::size_t length) {
    if (buffer == nullptr || length == 0) return nullptr;
    std::size_t at = length - 1;
    buffer[at] = '\0';
    // Zero and negative values both come out as "0".
    unsigned magnitude = value > 0 ? static_cast<unsigned>(value) : 0;
    do {
        // Out of room: 205 in a 3-byte buffer leaves "05", because the digits are written from the
        // last one forwards.
        if (at == 0) break;
        buffer[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return buffer + at;
}

void numstrtochar(char* text, std::size_t length) {
    if (text == nullptr || length == 0 || text[0] != '/') return;
    std::size_t read = 0, written = 0;
    while (read < length && text[read] == '/') {
        ++read;
        unsigned value = 0;
        for (; read < length && text[read] >= '0' && text[read] <= '9'; ++read) {
            // The test stops the sum at 2559 at most, so a long run of digits cannot overflow it
            // and still counts as 256 or more.
            if (value < 256) value = value * 10 + static_cast<unsigned>(text[read] - '0');
        }
        // Whatever else a group holds is skipped, as atoi would.
        while (read < length && text[read] != '/' && text[read] != '\0') ++read;
        // Each group takes at least its "/" and yields one byte, so writing never overtakes
        // reading in the shared buffer.
        text[written++] = static_cast<char>(value >= 256 ? 0 : value);
    }
    text[std::min(written, length - 1)] = '\0';
}

void ConvertIntToFloatStr(int tenths, char* out, std::size_t length) {
    copyBounded(withPoint(tenths, 1), out, length);
}

int ConvertFloatStrToInt(std::string_view text) {
    if (text.size() == 1) return 10 * platform::text::intValue(text);
    return tenthsOf(text);
}

int GetMillimetreFromStr(const char* text) {
    if (text == nullptr) return 0;
    // Looks at no more than 31 bytes, so a longer text is cut before it is read.
    return tenthsOf(std::string_view(text, strnlen(text, 31)));
}

std::optional<std::string> TransformMillimetreToInchs(const char* millimetres) {
    if (millimetres == nullptr) return std::nullopt;
    const float tenths = static_cast<float>(GetMillimetreFromStr(millimetres));
    // An inch is 254 tenths of a millimetre, so dividing by 2.54 gives hundredths of an inch: "10"
    // is 100 tenths, 39.37, and ends as "0.39". labs drops the sign, which keeps the digit
    // remainders below from being negative.
    const long hundredths = std::labs(std::lround(tenths / 2.54f));
    char text[48];
    std::snprintf(text, sizeof text, "%ld.%ld%ld", hundredths / 100, hundredths / 10 % 10,
                  hundredths % 10);
    return std::string(text);
}

int TransformPointByType(char* out, std::size_t capacity, int points, int decimals, int kind) {
    if ((kind != 0 && kind != 1) || decimals < 0 || decimals > 9) return -1;
    const double scaled = points * std::pow(10.0, decimals);
    long long value = 0;
    if (kind == 1) {
        // Adding 5 and cutting to tens rounds a positive value to the nearest ten: 100 points with
        // one decimal give 352.8, then 357, then 350, written as "35.0".
        value = static_cast<long long>(scaled * 25.4 / 72 + 5);
        value -= value % 10;
    } else {
        value = static_cast<long long>(scaled / 72 + 0.5);
    }
    // Tested before the copy, so a result too large for the return type leaves the buffer
    // untouched.
    if (value > INT32_MAX || value < INT32_MIN) return -1;
    if (out != nullptr) copyBounded(withPoint(value, decimals), out, capacity);
    return static_cast<int>(value);
}

int GetStringPointCount(std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '.'));
}

int GetStringPointIndex(std::string_view text) {
    const std::size_t point = text.find('.');
    return static_cast<int>(point == std::string_view::npos ? text.size() : point) + 1;
}

// A text of zeros alone becomes empty, because the search finds nothing and the whole text is
// erased; "007" becomes "7" and "0.5" becomes ".5".
void filterHeadZero(std::string& text) { text.erase(0, text.find_first_not_of('0')); }

bool ExistNumericString(std::string_view text) {
    return text.find_first_of("0123456789") != std::string_view::npos;
}

}  // namespace trav
