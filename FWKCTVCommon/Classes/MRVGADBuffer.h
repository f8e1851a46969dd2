// The bytes of a file being read, taken from the front by a cursor: "removing" bytes moves the
// cursor, so reading a whole file is linear in its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class MRVGADBuffer {
public:
    MRVGADBuffer() = default;
    explicit MRVGADBuffer(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size() - position_; }
    bool empty() const { return position_ >= bytes_.size(); }
    const std::uint8_t* data() const { return bytes_.data() + position_; }
    std::span<const std::uint8_t> view() const { return bytes_.subspan(position_); }
    // Drops n bytes from the front, at most what remains.
    void consume(std::size_t n) { position_ += n < size() ? n : size(); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};
