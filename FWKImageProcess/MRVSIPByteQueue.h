// A queue of a job's bytes, the device bytes not yet handed to the pipeline (and the rows it
// passed on unchanged) or the finished rows not yet taken: a ring that grows only when a push
// does not fit, so bytes leave from an offset instead of moving the rest to the front. What is
// taken is lent in place: its bytes stay reserved in the ring until they are given back or the
// next take.
#pragma once

#include <cstdint>
#include <span>

#include "FWKImageProcess/MRVSIPRing.h"

class MRVSIPByteQueue {
public:
    // Pushes are made while fewer than `bound` bytes are queued, so the ring never needs more
    // than bound plus one push. Rows of `rowBytes` taken from the front of a ring whose size is a
    // multiple of it never wrap, and are lent without a copy.
    explicit MRVSIPByteQueue(std::uint64_t bound = 0, std::uint64_t rowBytes = 1)
        : bound_(bound), rowBytes_(rowBytes == 0 ? 1 : rowBytes) {}
    // A queue without a bound on its content: it starts at `start` bytes and grows by doubling,
    // but not past the growth ceiling (unless what it must hold is more).
    static MRVSIPByteQueue unbounded(std::uint64_t start, std::uint64_t rowBytes);
    void setGrowthCeiling(std::uint64_t ceiling) { ceiling_ = ceiling; }

    // Bytes queued, without the lent row.
    std::uint64_t size() const { return size_; }
    std::uint64_t capacity() const { return capacity_; }
    // False when memory for the bytes is not available; the queue is then unchanged.
    bool append(const std::uint8_t* data, std::uint64_t length);
    // A push in three steps, so that the copy may run while rows are taken: room for `length`
    // bytes after the queued ones (false when memory is not available), the copy into it, and
    // the bytes joining the queue. One push at a time.
    bool reserve(std::uint64_t length);
    void fillReserved(const std::uint8_t* data) const;
    // Commits the first `length` bytes of the room (all of it by default).
    void commitReserved(std::uint64_t length = UINT64_MAX);
    // The reserved room when it lies in one piece, to be written in place before the commit;
    // null otherwise.
    std::uint8_t* reservedRoom() const;
    // Takes everything queued: the bytes lie in `first` and then `second` (empty unless they
    // wrap the ring's end) and stay valid until the next take.
    void takeAll(std::span<const std::uint8_t>& first, std::span<const std::uint8_t>& second);
    // Gives back what the last take lent, before the next take does.
    void giveBack();
    // Takes the first `length` bytes (at most size()) off the queue and answers where they lie:
    // in the ring, or, when they wrap its end, copied into `scratch`. They stay valid until the
    // next take; the row lent before is given back.
    const std::uint8_t* take(std::uint8_t* scratch, std::uint64_t length);

    // Output held in place, for a queue whose rows leave unchanged: a pass moves the first
    // `length` bytes (at most size()) off the queue into the passed bytes, which stay in the ring
    // (growing with it) until a take of the passed bytes lends them out like takeAll; the lent
    // bytes are given back with giveBack. Such a queue neither takes rows nor takes all.
    // Answers where the passed bytes begin in the ring.
    const std::uint8_t* pass(std::uint64_t length);
    std::uint64_t passed() const { return passed_; }
    void takePassed(std::span<const std::uint8_t>& first, std::span<const std::uint8_t>& second);
    // Room a queue that passes rows keeps for passed bytes on top of the bound, so that a taker
    // that lags a little does not make the next push grow the ring.
    void setPassedRoom(std::uint64_t bytes) { passedRoom_ = bytes; }

private:
    bool grow(std::uint64_t needed, std::uint64_t length);
    void copyOut(std::uint64_t from, std::uint8_t* out, std::uint64_t length) const;
    std::uint64_t roundedToRows(std::uint64_t bytes) const;
    std::uint64_t passedStart() const;
    void lend(std::uint64_t from, std::uint64_t length, std::span<const std::uint8_t>& first,
              std::span<const std::uint8_t>& second);

    std::uint64_t bound_;
    std::uint64_t rowBytes_;
    bool doubling_ = false;
    std::uint64_t ceiling_ = UINT64_MAX;
    MRVSIPRing ring_;
    // The ring a lent row lay in when a push made the ring grow; kept until the row is given back.
    MRVSIPRing retired_;
    std::uint64_t capacity_ = 0;
    std::uint64_t head_ = 0;
    std::uint64_t size_ = 0;
    // Bytes just before the passed ones (before head_ when none are passed), in the ring, still
    // read by the pipeline or the taker of the passed bytes.
    std::uint64_t lent_ = 0;
    std::uint64_t passed_ = 0;  // bytes just before head_, passed and not yet taken
    std::uint64_t passedRoom_ = 0;
    std::uint64_t reserved_ = 0;  // bytes just after the queued ones, being pushed
    std::uint64_t reservedAt_ = 0;
};
