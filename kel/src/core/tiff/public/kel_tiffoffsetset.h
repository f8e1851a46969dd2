#pragma once

#include <cstddef>

#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// Directory offsets seen in one walk of a chain, looked up in constant time: an open-addressed
// table in the job's memory.
class KEL_TIFFOffsetSet {
public:
    explicit KEL_TIFFOffsetSet(KEL_Manager& manager) : slots_(manager) {}

    bool contains(unsigned int offset) const;
    // False when the table could not grow (the vector recorded the failure).
    bool insert(unsigned int offset);
    void clear();

private:
    static constexpr unsigned int kEmpty = 0;
    std::size_t slot_of(unsigned int offset) const;
    bool grow();

    // kEmpty marks a free slot, so offset 0 is kept on its own.
    KEL_Vector<unsigned int> slots_;
    bool holds_zero_ = false;
    std::size_t count_ = 0;
};

}  // namespace kel
