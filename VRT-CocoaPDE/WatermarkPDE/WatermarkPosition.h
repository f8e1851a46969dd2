// The rules of the watermark position in tenths of an inch and in millimetres: the range from
// the paper, the texts accepted, the texts shown, the conversion into the other unit and the
// composed error message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNumberControls.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkText.h"

namespace trav::watermark {

enum class PositionUnit { Inches, Millimetres };

// Half the paper's extent on either side of the centre (horizontal: position type 0, vertical:
// 1; the two swap in landscape). None for an orientation outside 1 to 4 or another type.
std::optional<WMEditValueRange> PositionRange(const PaperSize& paper, std::uint16_t orientation,
                                              std::int32_t positionType, PositionUnit unit);

// The inch formatter's rules ("d.d", signed) and the mm formatter's (signed whole numbers).
bool IsInchTextValid(std::string_view text, const WMEditValueRange& range);
bool IsMMTextValid(std::string_view text, const WMEditValueRange& range);
// The value of an accepted text: tenths of an inch, or millimetres.
std::int32_t PositionValue(std::string_view text, PositionUnit unit);
// "-4.1", "0.0"; "-105", "7".
std::string PositionText(std::int32_t value, PositionUnit unit);
// The text of the other unit's committed text t, kept within the maximum; the sign from t.
std::string ConvertedPositionText(std::string_view t, PositionUnit into, std::int32_t maximum);
// "-[n]" and the next "[n]" replaced by the bounds -b and b (b = |minimum|); a message without
// "-[n]" is unchanged.
std::string ComposePositionMessage(std::string_view message, std::int32_t minimum,
                                   PositionUnit unit);

}  // namespace trav::watermark
