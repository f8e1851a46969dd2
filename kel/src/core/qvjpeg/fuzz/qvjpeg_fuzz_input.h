// One fuzz input through the decoder: the first byte picks the options, the rest is the stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvjpeg_fuzz {

void decode_input(const std::uint8_t* data, std::size_t size);

}  // namespace qvjpeg_fuzz
