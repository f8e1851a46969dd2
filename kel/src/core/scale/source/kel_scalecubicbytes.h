#pragma once

// The double cubic row pass over unsigned 8-bit one-channel rows, four output samples a step
// with AVX2 where the CPU has it, in the scalar loop's operations and order: with s the four
// samples of padded from tap i's first sample and w its weights,
// r = max(((s0 w0 + s1 w1) + s2 w2) + s3 w3, 0) + 0.5, held to [low, high] and truncated.
// Tap i is the five doubles (first sample, w0 .. w3) at taps + i x tap_bytes. Returns how many
// of the first count samples it did (0 without AVX2); the caller does the rest. Every tap's
// four samples lie inside padded.

#include <cstdint>

namespace kel {

std::uint64_t kel_scale_cubic_bytes_vector(const unsigned char* padded, const unsigned char* taps,
                                           std::uint64_t tap_bytes, std::uint64_t count, double low,
                                           double high, unsigned char* out);

}  // namespace kel
