// The name of the watermark edit window's layout.
#pragma once

namespace trav::watermark {

inline constexpr char kWatermarkEditLayout[] = "ZRWaterMarkEdit";

}  // namespace trav::watermark
