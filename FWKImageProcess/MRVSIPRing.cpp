#include "FWKImageProcess/MRVSIPRing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <new>
#include <utility>

namespace {

// Of each kind of queue, the rings of two pages, for a page whose job starts before the last
// one has gone.
constexpr std::size_t kKeptRings = 2;
constexpr std::uint64_t kKeptBytes = 32 << 20;

struct KeptRing {
    MRVSIPRing::Memory data;
    std::uint64_t bytes = 0;
};

class KeptRings {
public:
    // A kept ring of `bytes` to `most` bytes, the smallest or the largest such; or none.
    KeptRing take(std::uint64_t bytes, std::uint64_t most, bool largest) {
        std::lock_guard lock(mutex_);
        std::size_t chosen = count_;
        for (std::size_t i = 0; i < count_; ++i) {
            const std::uint64_t size = rings_[i].bytes;
            if (size < bytes || size > most) continue;
            if (chosen == count_ ||
                (largest ? size > rings_[chosen].bytes : size < rings_[chosen].bytes)) {
                chosen = i;
            }
        }
        if (chosen == count_) return {};
        return removeAt(chosen);
    }

    // The largest rings are kept: smaller ones go to make room, and a ring that room cannot be
    // made for is freed. What is not kept is freed after the lock.
    void keep(KeptRing ring) {
        if (ring.bytes > kKeptBytes) return;
        std::array<KeptRing, kKeptRings> dropped;
        std::size_t droppedCount = 0;
        std::lock_guard lock(mutex_);
        if (!roomCanBeMadeFor(ring.bytes)) return;
        while (count_ == kKeptRings || total_ + ring.bytes > kKeptBytes) {
            dropped[droppedCount++] = removeAt(smallestIndex());
        }
        total_ += ring.bytes;
        rings_[count_++] = std::move(ring);
    }

private:
    bool roomCanBeMadeFor(std::uint64_t bytes) const {
        std::size_t larger = 0;
        std::uint64_t largerBytes = 0;
        for (std::size_t i = 0; i < count_; ++i) {
            if (rings_[i].bytes < bytes) continue;
            ++larger;
            largerBytes += rings_[i].bytes;
        }
        return larger < kKeptRings && largerBytes + bytes <= kKeptBytes;
    }

    std::size_t smallestIndex() const {
        std::size_t smallest = 0;
        for (std::size_t i = 1; i < count_; ++i) {
            if (rings_[i].bytes < rings_[smallest].bytes) smallest = i;
        }
        return smallest;
    }

    KeptRing removeAt(std::size_t i) {
        KeptRing ring = std::move(rings_[i]);
        rings_[i] = std::move(rings_[--count_]);
        total_ -= ring.bytes;
        return ring;
    }

    std::mutex mutex_;
    std::array<KeptRing, kKeptRings> rings_;
    std::size_t count_ = 0;
    std::uint64_t total_ = 0;
};

// Never destroyed: a ring may be given back from a static object's destructor at exit.
KeptRings& keptRings(bool doubling) {
    static KeptRings* const fixed = new KeptRings;
    static KeptRings* const doublingRings = new KeptRings;
    return doubling ? *doublingRings : *fixed;
}

}  // namespace

MRVSIPRing MRVSIPRing::keptOrFresh(std::uint64_t bytes, std::uint64_t most, bool doubling) {
    KeptRing kept = keptRings(doubling).take(bytes, most, doubling);
    if (kept.data) return MRVSIPRing(std::move(kept.data), kept.bytes, doubling);
    Memory fresh(new (std::nothrow) std::uint8_t[bytes]);
    if (!fresh) return {};
    return MRVSIPRing(std::move(fresh), bytes, doubling);
}

MRVSIPRing MRVSIPRing::of(std::uint64_t bytes) { return keptOrFresh(bytes, UINT64_MAX, false); }

MRVSIPRing MRVSIPRing::largestOf(std::uint64_t bytes, std::uint64_t most) {
    return keptOrFresh(bytes, most, true);
}

MRVSIPRing::~MRVSIPRing() { keep(); }

MRVSIPRing::MRVSIPRing(MRVSIPRing&& other) noexcept
    : data_(std::move(other.data_)),
      bytes_(std::exchange(other.bytes_, 0)),
      doubling_(other.doubling_) {}

MRVSIPRing& MRVSIPRing::operator=(MRVSIPRing&& other) noexcept {
    if (this != &other) {
        keep();
        data_ = std::move(other.data_);
        bytes_ = std::exchange(other.bytes_, 0);
        doubling_ = other.doubling_;
    }
    return *this;
}

void MRVSIPRing::keep() {
    if (data_) keptRings(doubling_).keep({std::move(data_), bytes_});
    bytes_ = 0;
}
