// The decrypted body of an address-book reply as far as its 4 leading length bytes reach:
// the cipher's zero padding after it is not content.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace mrv_pab {

inline std::span<const std::uint8_t> declaredReply(std::span<const std::uint8_t> body) {
    if (body.size() < 4) return body.first(0);
    const std::uint64_t declared =
        4 + ((std::uint64_t{body[0]} << 24) | (body[1] << 16) | (body[2] << 8) | body[3]);
    return body.first(static_cast<std::size_t>(std::min<std::uint64_t>(body.size(), declared)));
}

}  // namespace mrv_pab
