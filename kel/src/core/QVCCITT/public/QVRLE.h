#pragma once

#include <cstdint>

// Base of the run-length line coders: 1 ready, -1 bad argument, -2 a value could not be read or
// written, -3 a run outside the line, -10 called after a failure (until reset()).
class QVRLE {
public:
    virtual void reset() { status = 1; }
    virtual ~QVRLE() = default;

    int status = 1;

protected:
    // The start of every coding call: -10 after a failure, -1 for a null row.
    bool ready_for(const void* row) {
        if (status != 1) {
            status = -10;
            return false;
        }
        if (row == nullptr) {
            status = -1;
            return false;
        }
        return true;
    }
};

// One run-length line in a caller's array of 32-bit values: (start, end) pairs and the
// end-of-line pair, written at count, read from read_index.
class QVRLELine : public QVRLE {
public:
    // capacity: the number of values the array holds.
    QVRLELine(std::uint32_t* values, std::uint32_t capacity) : values(values), capacity(capacity) {}
    ~QVRLELine() override = default;

    void reset() override;
    // Takes other's read index, count and values; false (status -2) when they do not fit.
    virtual bool copy(QVRLELine& other);
    // Appends one pair (a run or the end-of-line pair); false (status -2) past the capacity.
    // Inline: the CCITT encoder appends every run of a raw row through it.
    bool append(std::uint32_t start, std::uint32_t end) {
        if (capacity - count < 2 || count > capacity) {
            status = -2;
            return false;
        }
        values[count] = start;
        values[count + 1] = end;
        count += 2;
        return true;
    }

    std::uint32_t* values;
    std::uint32_t capacity;
    std::uint32_t read_index = 0;
    std::uint32_t count = 0;
};

// Sets the pixels start..end (inclusive, start <= end) of a packed row, leftmost pixel in the
// most significant bit; the byte holding end is stored, the others ORed.
void qvrle_set_run(unsigned char* row, std::uint32_t start, std::uint32_t end);

inline constexpr std::uint32_t qvrle_eol = 0xFFFFFFFFu;
