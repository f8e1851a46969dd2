// Memory for the jobs' byte rings, kept from one page to the next: the next page's queues write
// into rings the last pages' queues left, already mapped, instead of faulting in fresh
// memory (an A4 colour page's input ring alone is some 1,600 pages of it) and, for a queue that
// doubles, instead of doubling up again through rings it will outgrow.
#pragma once

#include <cstdint>
#include <memory>

class MRVSIPRing {
public:
    using Memory = std::unique_ptr<std::uint8_t[]>;

    MRVSIPRing() = default;
    // At least `bytes` of memory for a queue of fixed size: the smallest ring such a queue left
    // that is large enough, or a fresh one; empty when the memory is not available. The bytes
    // are not cleared.
    static MRVSIPRing of(std::uint64_t bytes);
    // The same for a queue that doubles, from the rings such queues left: the largest of at most
    // `most` bytes.
    static MRVSIPRing largestOf(std::uint64_t bytes, std::uint64_t most);
    // The memory is kept for a later ring (or freed when the kept rings hold enough).
    ~MRVSIPRing();
    MRVSIPRing(MRVSIPRing&& other) noexcept;
    MRVSIPRing& operator=(MRVSIPRing&& other) noexcept;
    MRVSIPRing(const MRVSIPRing&) = delete;
    MRVSIPRing& operator=(const MRVSIPRing&) = delete;

    std::uint8_t* get() const { return data_.get(); }
    std::uint64_t size() const { return bytes_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    MRVSIPRing(Memory data, std::uint64_t bytes, bool doubling)
        : data_(std::move(data)), bytes_(bytes), doubling_(doubling) {}
    static MRVSIPRing keptOrFresh(std::uint64_t bytes, std::uint64_t most, bool doubling);
    void keep();

    Memory data_;
    std::uint64_t bytes_ = 0;
    bool doubling_ = false;  // kept with the rings of doubling queues
};
