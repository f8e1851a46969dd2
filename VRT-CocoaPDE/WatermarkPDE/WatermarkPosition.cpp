/*
 * Turns a paper size into position limits symmetric about 0, and moves positions between text and
 * whole numbers. Inch positions travel as tenths, so "4.1" is 41, while millimetres are plain
 * integers. The inch check parses with the same helper that later yields the value, so both see
 * one number. No state is kept between calls.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPosition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace trav::watermark {
namespace {

constexpr float UnitsPerInch = 72.0f;

// atof and atol need a terminating zero, which a string_view does not promise, hence the copy.
std::string Terminated(std::string_view text) { return std::string(text); }

// At most one "-", and only first; a negative text whose value is 0 is refused.
bool SignValid(std::string_view text, std::int32_t value) {
    const std::size_t minus = std::count(text.begin(), text.end(), '-');
    // The front is read only once a minus has been counted, so an empty text never reaches it.
    if (minus > 1 || (minus == 1 && text.front() != '-')) return false;
    return !(minus == 1 && value == 0);
}

bool Within(std::int64_t value, const WMEditValueRange& range) {
    return value >= range.minimum && value <= range.maximum;
}

std::int32_t TenthsOf(std::string_view text) {
    // Kept far outside every range, so a huge text is refused rather than overflowing.
    const double tenths = std::atof(Terminated(text).c_str()) * 10;
    // clamp passes NaN through and lround has no defined result for it, so text such as "nan"
    // counts as 0.
    if (std::isnan(tenths)) return 0;
    return static_cast<std::int32_t>(std::lround(std::clamp(tenths, -1e9, 1e9)));
}

}  // namespace

std::optional<WMEditValueRange> PositionRange(const PaperSize& paper, std::uint16_t orientation,
                                              std::int32_t positionType, PositionUnit unit) {
    if (orientation < 1 || orientation > 4 || (positionType != 0 && positionType != 1)) {
        return std::nullopt;
    }
    const bool turned = orientation == 2 || orientation == 4;
    // Type 0 runs along the width and type 1 along the height; orientations 2 and 4 flip that
    // choice.
    const bool across = (positionType == 0) != turned;
    const double extent = across ? paper.width : paper.height;
    const double inches = static_cast<double>(static_cast<float>(extent) / UnitsPerInch);
    // The cast below drops the fraction. A width of 595 gives 104.95 + 0.05 mm, so 105, and (4.132
    // + 0.05) * 10 = 41.8 tenths, so 41.
    const double bound =
        unit == PositionUnit::Millimetres ? inches * 25.4 * 0.5 + 0.05 : (inches * 0.5 + 0.05) * 10;
    const auto b = static_cast<std::int32_t>(std::clamp(bound, -1e9, 1e9));
    return WMEditValueRange{-b, b};
}

bool IsInchTextValid(std::string_view text, const WMEditValueRange& range) {
    if (!text.empty() && (text.front() == '.' || text.back() == '.')) return false;
    const std::size_t points = std::count(text.begin(), text.end(), '.');
    // A point must have exactly one character after it: in "1.25" it sits at 1, and 1 + 2 is not
    // the length 4.
    if (points > 1 || (points == 1 && text.find('.') + 2 != text.size())) return false;
    const std::int32_t value = TenthsOf(text);
    return SignValid(text, value) && Within(value, range);
}

bool IsMMTextValid(std::string_view text, const WMEditValueRange& range) {
    const long value = std::atol(Terminated(text).c_str());
    // SignValid only asks whether the value is 0, so passing 0 or 1 avoids narrowing the long. An
    // empty text reads as 0.
    return SignValid(text, value == 0 ? 0 : 1) && Within(value, range);
}

std::int32_t PositionValue(std::string_view text, PositionUnit unit) {
    return unit == PositionUnit::Inches ? TenthsOf(text) : std::atoi(Terminated(text).c_str());
}

std::string PositionText(std::int32_t value, PositionUnit unit) {
    const std::int64_t magnitude = std::llabs(value);
    // The sign is kept apart because -5 / 10 is 0 and would lose it; -5 must show as "-0.5".
    const std::string sign = value < 0 ? "-" : "";
    if (unit == PositionUnit::Millimetres) return sign + std::to_string(magnitude);
    return sign + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

std::string ConvertedPositionText(std::string_view t, PositionUnit into, std::int32_t maximum) {
    const double given = std::atof(Terminated(t).c_str());
    // Scaled to one digit more than the result needs: tenths of a millimetre, or hundredths of an
    // inch.
    const double scaled = into == PositionUnit::Millimetres
                              ? given * static_cast<double>(25.4f) * 10
                              : given / static_cast<double>(2.54f) * 10;
    const std::int64_t m = std::isfinite(scaled) ? std::llround(std::clamp(scaled, -1e9, 1e9)) : 0;
    // Rounds that extra digit half up on the magnitude: "2.0" inches gives 508, then 513 / 10 = 51
    // mm.
    std::int64_t n = (std::llabs(m) + 5) / 10;
    if (n > maximum) n = maximum;
    const bool negative = !t.empty() && t.front() == '-';
    // A negative text that rounds to 0 loses its minus, since -0 is plain 0 as an integer.
    return PositionText(static_cast<std::int32_t>(negative ? -n : n), into);
}

std::string ComposePositionMessage(std::string_view message, std::int32_t minimum,
                                   PositionUnit unit) {
    const std::size_t first = message.find("-[n]");
    if (first == std::string_view::npos) return std::string(message);
    const std::string_view head = message.substr(0, first);
    std::string_view rest = message.substr(first + 4);
    rest = rest.substr(0, rest.find("-[n]"));
    const std::size_t mark = rest.find("[n]");
    const std::string_view middle = rest.substr(0, mark);
    std::string_view tail;
    if (mark != std::string_view::npos) {
        tail = rest.substr(mark + 3);
        tail = tail.substr(0, tail.find("[n]"));
    }
    const std::int32_t b = static_cast<std::int32_t>(std::llabs(minimum));
    // The second bound is written even when no second "[n]" was found, so "-[n]" alone with 0
    // becomes "-00".
    return std::string(head) + "-" + PositionText(b, unit) + std::string(middle) +
           PositionText(b, unit) + std::string(tail);
}

}  // namespace trav::watermark
