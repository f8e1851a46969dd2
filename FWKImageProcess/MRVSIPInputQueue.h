// The job's queue of device bytes not yet handed to the pipeline: a ring that grows only when a
// push does not fit, so rows leave from an offset instead of moving the rest to the front.
#pragma once

#include <cstdint>
#include <memory>

class MRVSIPInputQueue {
public:
    // Pushes are made while fewer than `bound` bytes are queued, so the ring never needs more
    // than bound plus one push.
    explicit MRVSIPInputQueue(std::uint64_t bound = 0) : bound_(bound) {}

    std::uint64_t size() const { return size_; }
    std::uint64_t capacity() const { return capacity_; }
    // False when memory for the bytes is not available; the queue is then unchanged.
    bool append(const std::uint8_t* data, std::uint64_t length);
    // Moves the first `length` bytes (at most size()) into out.
    void take(std::uint8_t* out, std::uint64_t length);

private:
    bool grow(std::uint64_t needed, std::uint64_t length);
    void copyOut(std::uint64_t from, std::uint8_t* out, std::uint64_t length) const;

    std::uint64_t bound_;
    std::unique_ptr<std::uint8_t[]> ring_;
    std::uint64_t capacity_ = 0;
    std::uint64_t head_ = 0;
    std::uint64_t size_ = 0;
};
