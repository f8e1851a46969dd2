#pragma once

#include <cstdint>

// Outcome of a structure-library operation: greater than zero is success, zero or less names
// the failure.
class QVTIFF_Status {
public:
    enum Code : std::int32_t {
        kSuccess = 1,
        kStorageFailed = -1,     // a read, put or seek failed or fell short
        kNoMemory = -2,          // an allocation failed
        kInvalid = -10,          // bad argument or state, storage not open, end of chain
        kStorageTooShort = -20,  // the storage is shorter than the values
        kNotPlaced = -30,        // the directory was never read, skipped or written
        kDoubtfulTag = -50,      // repeated tag number or unrecognised field type
        kBadByteOrder = -51,     // byte-order mark neither "II" nor "MM"
        kTooManyEntries = -52,   // more than 1024 directory entries
        kLengthWraps = -100,     // count x element size does not fit in 32 bits
    };

    QVTIFF_Status(std::int32_t code = kSuccess) : code_(code) {}
    virtual ~QVTIFF_Status() = default;
    QVTIFF_Status(const QVTIFF_Status&) = default;
    QVTIFF_Status& operator=(const QVTIFF_Status&) = default;

    std::int32_t code() const { return code_; }
    void set_code(std::int32_t code) { code_ = code; }
    bool succeeded() const { return code_ > 0; }

private:
    std::int32_t code_;
};
