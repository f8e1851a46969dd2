// An HTTP reply as the exchange hands it over: status line and fields, and the body received.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/http/HttpMessage.h"

namespace MacUtilities {

struct HTTPReplyMessage {
    platform::http::Response header;
    std::vector<std::uint8_t> body;
};

}  // namespace MacUtilities
