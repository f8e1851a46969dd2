/*
 * Keeps a set of unsigned offsets in an open-addressed table with linear probing. kEmpty marks a
 * free slot, so an offset of that value is kept in holds_zero_ instead and is not in count_.
 * insert calls grow before it probes, which leaves slot_of a free slot to stop at.
 */
#include "kel/src/core/tiff/public/kel_tiffoffsetset.h"

namespace kel {

std::size_t KEL_TIFFOffsetSet::slot_of(unsigned int offset) const {
    // Offsets of a chain are often evenly spaced: mix the bits before masking.
    unsigned int mixed = offset * 0x9E3779B1u;
    mixed ^= mixed >> 15;
    // The mask needs a power-of-two size; grow gives 32, then doubles.
    std::size_t slot = mixed & (slots_.size() - 1);
    while (slots_[slot] != kEmpty && slots_[slot] != offset)
        slot = (slot + 1) & (slots_.size() - 1);
    return slot;
}

bool KEL_TIFFOffsetSet::contains(unsigned int offset) const {
    if (offset == kEmpty) return holds_zero_;
    return !slots_.empty() && slots_[slot_of(offset)] == offset;
}

bool KEL_TIFFOffsetSet::insert(unsigned int offset) {
    if (offset == kEmpty) {
        holds_zero_ = true;
        return true;
    }
    // At most half full, so that probes stay short.
    if (2 * (count_ + 1) > slots_.size() && !grow()) return false;
    const std::size_t slot = slot_of(offset);
    if (slots_[slot] == offset) return true;
    slots_[slot] = offset;
    ++count_;
    return true;
}

bool KEL_TIFFOffsetSet::grow() {
    KEL_Vector<unsigned int> old(slots_.manager());
    old = std::move(slots_);
    const std::size_t capacity = old.size() < 16 ? 32 : 2 * old.size();
    if (!slots_.assign(capacity, kEmpty)) {
        slots_ = std::move(old);
        return false;
    }
    // The mask has changed, so each offset is probed afresh.
    for (unsigned int offset : old) {
        if (offset != kEmpty) slots_[slot_of(offset)] = offset;
    }
    return true;
}

void KEL_TIFFOffsetSet::clear() {
    slots_.clear();
    holds_zero_ = false;
    count_ = 0;
}

}  // namespace kel
