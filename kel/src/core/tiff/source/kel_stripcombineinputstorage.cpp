/*
 * Presents strips scattered over a storage as one continuous input. initiate() copies the offset
 * and byte count tables and seeks to the first strip; read() then fills the buffer through
 * read_strip(), which seeks to the next strip when one is used up. current_ and consumed_ must
 * match the position of the inner storage, so rewinding resets them along with the seek.
 */
#include "kel/src/core/tiff/public/kel_stripcombineinputstorage.h"

#include <algorithm>

namespace kel {

KEL_StripCombineInputStorage::KEL_StripCombineInputStorage(KEL_Manager& manager)
    : KEL_Decorator<KEL_Pointer<KEL_InputStorage>>(manager), offsets_(manager), counts_(manager) {}

KEL_StripCombineInputStorage* KEL_StripCombineInputStorage::create(
    KEL_Manager& manager, KEL_InputStorage* storage, const KEL_Vector<unsigned int>& offsets,
    const KEL_Vector<unsigned int>& counts) {
    return KEL_ObjectCreator<KEL_StripCombineInputStorage>::create(manager, storage, offsets,
                                                                   counts);
}

bool KEL_StripCombineInputStorage::initiate(KEL_InputStorage* storage,
                                            const KEL_Vector<unsigned int>& offsets,
                                            const KEL_Vector<unsigned int>& counts) {
    if (!KEL_Decorator<KEL_Pointer<KEL_InputStorage>>::initiate(storage)) {
        return false;
    }
    // The tables are parallel, and at least one strip is needed because offsets_[0] is used
    // without a further test.
    if (offsets.size() != counts.size() || offsets.empty()) {
        return false;
    }
    offsets_ = offsets;
    counts_ = counts;
    // The assignments give no result to test, so a copy that came out short is caught by its size.
    if (offsets_.size() != offsets.size() || counts_.size() != counts.size()) {
        return false;
    }
    strip_count_ = offsets_.size();
    current_ = 0;
    consumed_ = 0;
    return inner_->move_from_begin(offsets_[0]);
}

bool KEL_StripCombineInputStorage::closed() const { return !inner_ || inner_->closed(); }

bool KEL_StripCombineInputStorage::close() {
    if (!inner_) {
        return false;
    }
    // Drops the pointer without calling close() on the inner storage. From then on closed() is
    // true and read() returns 0.
    inner_.reset();
    return true;
}

long KEL_StripCombineInputStorage::read_strip(unsigned char* buffer, long n,
                                              long long& remaining) {
    if (remaining < 0) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_StripCombineInputStorage::read_strip()",
                         __FILE__, __LINE__);
        return 0;
    }
    long got = 0;
    if (remaining > 0) {
        const long want = static_cast<long>(std::min<long long>(n, remaining));
        got = inner_->read(buffer, want);
        if (got <= 0) {
            return 0;
        }
        remaining -= got;
        consumed_ += got;
        // Bytes are left in this strip, so the position stays inside it.
        if (remaining > 0) {
            return got;
        }
    }
    if (current_ + 1 < strip_count_) {
        ++current_;
        if (inner_->move_from_begin(offsets_[current_])) {
            consumed_ = 0;
            remaining = counts_[current_];
        }
    }
    return got;
}

long KEL_StripCombineInputStorage::read(unsigned char* buffer, long n) {
    if (n <= 0 || !inner_) {
        return 0;
    }
    // With counts 4 and 6, a first read of 7 takes 4 bytes, seeks to the second strip, takes 3
    // more and leaves consumed_ at 3.
    long long remaining = static_cast<long long>(counts_[current_]) - consumed_;
    long total = 0;
    while (total < n) {
        const long got = read_strip(buffer + total, n - total, remaining);
        if (got == 0) {
            break;
        }
        total += got;
    }
    return total;
}

bool KEL_StripCombineInputStorage::to_begin() {
    if (!inner_ || !inner_->move_from_begin(offsets_[0])) {
        return false;
    }
    current_ = 0;
    consumed_ = 0;
    return true;
}

// The offset counts from the start of the joined strips, so it rewinds before the relative move; a
// move that ends elsewhere is a failure.
bool KEL_StripCombineInputStorage::move_from_begin(long long offset) {
    return to_begin() && move(offset) == offset;
}

}  // namespace kel
