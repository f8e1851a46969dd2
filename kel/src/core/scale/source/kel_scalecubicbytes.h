#pragma once

// The double cubic row pass over unsigned 8-bit rows of one channel (four output samples a
// step) or three (one pixel a step, a channel a lane) with AVX2 where the CPU has it, in the
// scalar loop's operations and order: with s the four samples of a channel from tap i's first
// sample (channels apart) and w its weights, r = max(((s0 w0 + s1 w1) + s2 w2) + s3 w3, 0) + 0.5,
// held to [low, high] and truncated. Tap i is the five doubles (first sample, w0 .. w3) at
// taps + i x tap_bytes. Returns how many of the first count pixels it did (0 without AVX2 or
// for other channel counts); the caller does the rest. Every tap's samples lie inside padded.

#include <cstdint>

namespace kel {

std::uint64_t kel_scale_cubic_bytes_vector(const unsigned char* padded, const unsigned char* taps,
                                           std::uint64_t tap_bytes, std::uint64_t count,
                                           std::uint64_t channels, double low, double high,
                                           unsigned char* out);

}  // namespace kel
