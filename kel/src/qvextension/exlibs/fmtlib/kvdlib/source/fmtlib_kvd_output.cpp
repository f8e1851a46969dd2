// The pull side of the writer: each getData performs one step of the state, then hands out
// what the output ring holds.
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"

namespace kvdlib {

// An error from the step is answered before anything is handed out, with data null and length 0.
int FmtLibKvd::getData(void*& data, long& length) {
    data = nullptr;
    length = 0;
    if (buffer_ == nullptr) return kDone;
    const int stepped = step();
    if (stepped != kDone) return stepped;
    return buffer_->count() > 0 ? handOut(data, length) : nothingHandedOut();
}

// The bytes are counted before the limit is checked, so the piece that crosses kOutputLimit is
// still set in data and length when kTooLarge is answered.
int FmtLibKvd::handOut(void*& data, long& length) {
    length = buffer_->getData(data);
    bytesOut_ += length;
    return bytesOut_ > kOutputLimit ? kTooLarge : kOutputWaiting;
}

// Tells the caller what an empty ring means in the current state: send more input, go on with the
// next part, or call again.
int FmtLibKvd::nothingHandedOut() {
    switch (state_) {
        case 1:
        case 2:
            removeStores();
            return kDone;
        case 3:
        case 7:
        case 9:
        case 11:
        case 13:
            // The finished image or thumbnail leaves the page open in state 3, so initPage can add
            // another part to it.
            state_ = 3;
            return kPartComplete;
        case 4:
        case 6:
        case 8:
        case 10:
        case 12:
            return kInputWanted;
        // The OCR text has ended but the second object is not yet started, so the caller must call
        // again although no bytes came out.
        case 16:
            return kOutputWaiting;
        default:
            return kDone;
    }
}

// Steps that add to the ring wait until it is empty: the pieces they place are whole.
int FmtLibKvd::step() {
    const bool empty = buffer_->count() == 0;
    long r = 0;
    switch (state_) {
        case 1:
            // getFileTrailer is called once per empty ring until it answers 0; clearing ending_
            // then stops further calls.
            if (!ending_ || !empty) return kDone;
            r = doc_->getFileTrailer(buffer_);
            if (r == 0) ending_ = false;
            break;
        case 7:
        case 11:
            // Unlike the other steps this one also runs while the ring still holds bytes.
            return copyFromStore();
        case 9:
        case 13:
            if (!empty) return kDone;
            r = page_->getThumbnail(buffer_);
            if (r == 0) state_ = 3;
            break;
        case 14:
        case 15:
        case 16:
        case 17:
            return empty ? stepOcr() : kDone;
        default:
            return kDone;
    }
    return r < 0 ? mapInternal(r) : kDone;
}

// Moves the parked image from the store into the ring piece by piece, one read per call, until the
// store's position reaches its size.
int FmtLibKvd::copyFromStore() {
    if (imageStore_->position() < imageStore_->size()) {
        const long r = buffer_->read(*imageStore_);
        return r < 0 ? mapInternal(r) : kDone;
    }
    // The image must have left the ring completely before the thumbnail object is begun or the
    // part is declared complete.
    if (buffer_->count() > 0) return kDone;
    if (state_ == 11 && iconStore_->size() > 0) {
        state_ = 13;
        return placeThumbnailHeader();
    }
    state_ = 3;
    return kDone;
}

// Places two objects in turn, the text in states 14 and 15 and the rectangles in 16 and 17. The
// even states register an object and start it; the odd ones repeat until their source answers 0.
int FmtLibKvd::stepOcr() {
    long r = 0;
    if (state_ == 14) {
        // The object is registered with the ring's total as it stands before its first bytes go
        // in, so this has to precede the Init call.
        const long object = doc_->addObject(static_cast<long>(buffer_->total()));
        if (object < 0) return kInternal;
        page_->setOcrTextObject(object);
        page_->prepareOcrAttributes();
        state_ = 15;
        r = page_->getOcrTextDataInit(buffer_);
    } else if (state_ == 15) {
        r = page_->getOcrTextData(buffer_);
        if (r == 0) {
            page_->getOcrTextDataEnd();
            state_ = 16;
        }
    } else if (state_ == 16) {
        const long object = doc_->addObject(static_cast<long>(buffer_->total()));
        if (object < 0) return kInternal;
        page_->setOcrRectsObject(object);
        state_ = 17;
        r = page_->getOcrRectsDataInit(buffer_);
    } else {
        r = page_->getOcrRectsData(buffer_);
        if (r == 0) {
            page_->getOcrRectsDataEnd();
            // Both OCR objects are done, so the page's OCR file is no longer needed.
            page_->cleanNavoFile();
            state_ = 2;
        }
    }
    if (r < 0) page_->cleanNavoFile();
    return r < 0 ? mapInternal(r) : kDone;
}

}  // namespace kvdlib
