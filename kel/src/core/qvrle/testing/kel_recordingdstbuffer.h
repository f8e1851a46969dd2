/*
 * Lets tests see exactly what a writer hands over. get() lends the same memory each time, and
 * release() appends its first n bytes to bytes and notes n in releases, so block boundaries and
 * content can be checked separately. Setting refuse_get imitates a destination without memory.
 */
#pragma once

// Test only: a destination buffer that keeps every released block.

#include <cstdint>
#include <vector>

#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel::testing {

class RecordingDstBuffer : public KEL_DstBuffer {
public:
    explicit RecordingDstBuffer(KEL_Manager& manager, unsigned long block)
        : KEL_DstBuffer(manager), block_(block), memory_(block) {}
    ~RecordingDstBuffer() override = default;

    bool terminate() override { return true; }
    bool block_bytes(unsigned long n) override {
        block_ = n;
        memory_.resize(n);
        return true;
    }
    unsigned long block_bytes() const override { return block_; }
    unsigned char* get() override { return refuse_get ? nullptr : memory_.data(); }
    bool release(unsigned long n) override {
        releases.push_back(n);
        // n must not exceed the block size, as the copy reads that far into memory_.
        bytes.insert(bytes.end(), memory_.begin(), memory_.begin() + static_cast<long>(n));
        return true;
    }

    // The released bytes as 32-bit values.
    std::vector<std::uint32_t> values() const {
        std::vector<std::uint32_t> v(bytes.size() / 4);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Puts the lowest byte first. The top byte is widened to unsigned before the shift,
            // since 0xFF << 24 does not fit a signed int.
            v[i] = static_cast<std::uint32_t>(bytes[4 * i]) | (bytes[4 * i + 1] << 8) |
                   (bytes[4 * i + 2] << 16) | (static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
        }
        return v;
    }

    std::vector<unsigned long> releases;
    std::vector<unsigned char> bytes;
    bool refuse_get = false;

private:
    unsigned long block_;
    std::vector<unsigned char> memory_;
};

}  // namespace kel::testing
