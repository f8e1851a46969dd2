/*
 * Serves blocks of the rows either as pointers or as copies, with position_ as the one read offset
 * that gets and skips share. Successful gets are counted in gets_, and release() is checked
 * against that count.
 */
#include "kel/src/core/tiff/source/kel_inplacerowsreader.h"

#include "kel/src/core/tiff/source/kel_readstripsinplace.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

bool KEL_InPlaceRowsReader::initiate(KEL_InPlaceRowsDstBuffer* rows) {
    rows_ = rows;
    return KEL_SrcBufferImpl::initiate(rows);
}

// Inlined into both gets: the row-by-row get is the hot one.
inline __attribute__((always_inline)) bool KEL_InPlaceRowsReader::advance(unsigned long* n,
                                                                           unsigned long bytes) {
    // The position moves before the size test. With 20 bytes in blocks of 15, a second get without
    // n moves to 20 and returns false, and as no get is counted, no release is owed for it.
    position_ += bytes;
    if (n != nullptr) {
        *n = bytes;
    } else if (bytes < rows_->src_block_bytes()) {
        return false;  // whole blocks only: the short tail is consumed, the caller sees the end
    }
    ++gets_;
    return true;
}

const unsigned char* KEL_InPlaceRowsReader::get(unsigned long* n) {
    if (const unsigned char* p = rows_->block_before_last(position_)) {
        // The result can be ignored: a full block is never shorter than the block size, so
        // advance() cannot fail here.
        advance(n, rows_->src_block_bytes());
        return p;
    }
    return get_last(n);
}

const unsigned char* KEL_InPlaceRowsReader::get_last(unsigned long* n) {
    // Cleared first so that a get that finds nothing reports a size of 0.
    if (n != nullptr) {
        *n = 0;
    }
    unsigned long k = 0;
    const unsigned char* p = rows_->src_get(position_, k);
    return p != nullptr && advance(n, k) ? p : nullptr;
}

bool KEL_InPlaceRowsReader::get(unsigned char* mem, unsigned long* n) {
    if (mem == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_SrcBufferImpl::get()", __FILE__, __LINE__);
        return false;
    }
    if (n != nullptr) {
        *n = 0;
    }
    unsigned long k = 0;
    // advance() runs only after a successful copy, so a failed one leaves the position alone. A
    // copy counts as a get and needs its own release.
    return rows_->src_get(mem, position_, k) && advance(n, k);
}

bool KEL_InPlaceRowsReader::skip() {
    unsigned long k = 0;
    // A skip moves the position without touching gets_, so it must not be followed by a release of
    // its own.
    if (!rows_->src_skip(this, position_, k)) {
        return false;
    }
    position_ += k;
    return true;
}

bool KEL_InPlaceRowsReader::release() {
    // There can be no more releases than successful gets; an extra one is refused and leaves the
    // counts as they were.
    if (releases_ >= gets_) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_SrcBufferImpl::release()", __FILE__,
                         __LINE__);
        return false;
    }
    ++releases_;
    return true;
}

}  // namespace kel
