/*
 * Drives the writer as a numbered state machine around one output ring, the document, two
 * temporary stores and the splitter for layered data. initialize moves the state from 0 to 1,
 * startFile to 2 and startPage to 3; endPage and endFile lead back, by way of the OCR states 14 to
 * 17 when the page has OCR. The trailer is not written by endFile: it sets ending_, and later
 * getData calls place the trailer once the ring is empty. Several writers can be chained through
 * next_ and looked up by instance number.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"

#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_amfparse.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_objects.h"

namespace kvdlib {

FmtLibKvd::FmtLibKvd(int instance, KvdAllocator& allocator)
    : instance_(instance), allocator_(allocator), secuInfo_(allocator) {}

FmtLibKvd::FmtLibKvd(int instance, const KvdAllocator& allocator)
    : FmtLibKvd(instance, const_cast<KvdAllocator&>(allocator)) {}

FmtLibKvd::~FmtLibKvd() { terminate(); }

// Turns results of the inner objects into the writer's own codes. Four negative codes keep their
// meaning, other negative values such as -102 become kInternal, and 0 or a positive count passes
// through unchanged.
int FmtLibKvd::mapInternal(long r) {
    switch (r) {
        case -105:
            return kSignature;
        case -104:
            return kNoKey;
        case -103:
            return kBufferShort;
        case -101:
            return kSecurity;
        default:
            return r < 0 ? kInternal : static_cast<int>(r);
    }
}

void FmtLibKvd::removeStores() {
    if (imageStore_ != nullptr) imageStore_->remove();
    if (iconStore_ != nullptr) iconStore_->remove();
}

// Also serves to clean up after a makeParts that stopped halfway, so each part may still be null
// here.
void FmtLibKvd::destroyParts() {
    if (lineBuffer_ != nullptr) {
        kvdlib_free(allocator_, lineBuffer_);
        lineBuffer_ = nullptr;
        lineBufferBytes_ = 0;
    }
    destroyObject(allocator_, splitter_);
    // Must run while the store objects still exist, because it goes through their pointers.
    removeStores();
    destroyObject(allocator_, imageStore_);
    destroyObject(allocator_, iconStore_);
    destroyObject(allocator_, buffer_);
    destroyObject(allocator_, doc_);
    // The page came from doc_->addPage, so it is only forgotten here and not destroyed on its own.
    page_ = nullptr;
}

// False leaves the parts made so far in their members; initialize then calls destroyParts to
// release them.
bool FmtLibKvd::makeParts(int maxPages) {
    buffer_ = makeObject<KvdBuffer>(allocator_, allocator_);
    if (buffer_ == nullptr || buffer_->initialize(kRingBytes) < 0) return false;
    doc_ = makeObject<KvdDoc>(allocator_, allocator_);
    if (doc_ == nullptr || doc_->initialize(maxPages) < 0) return false;
    imageStore_ = makeObject<KvdDisk>(allocator_, allocator_);
    iconStore_ = makeObject<KvdDisk>(allocator_, allocator_);
    if (imageStore_ == nullptr || iconStore_ == nullptr) return false;
    // A null name selects memory mode, which holds until setDirectoryPath gives the stores file
    // names.
    imageStore_->initialize(nullptr);
    iconStore_->initialize(nullptr);
    splitter_ = makeObject<KvdAmfParse>(allocator_);
    if (splitter_ == nullptr) return false;
    splitter_->reset(imageStore_, iconStore_, 0);
    return resizeLineBuffer(kLineBufferBytes) == 0;
}

// The old buffer is freed first, so its content is lost and a failed allocation leaves a null
// buffer with size 0, not the previous one.
int FmtLibKvd::resizeLineBuffer(long bytes) {
    if (lineBuffer_ != nullptr) kvdlib_free(allocator_, lineBuffer_);
    lineBuffer_ = static_cast<char*>(kvdlib_alloc(allocator_, static_cast<unsigned long>(bytes)));
    lineBufferBytes_ = lineBuffer_ != nullptr ? bytes : 0;
    return lineBuffer_ != nullptr ? 0 : kNoMemory;
}

int FmtLibKvd::initialize(int maxPages, long blockSize) {
    blockSize_ = blockSize;
    // Releases the parts of an earlier initialize, so a repeated call does not leak them.
    destroyParts();
    if (!makeParts(maxPages)) {
        destroyParts();
        return kNoMemory;
    }
    inputBufferSize_ = blockSize;
    ending_ = false;
    state_ = 1;
    return kDone;
}

int FmtLibKvd::terminate() {
    destroyParts();
    ending_ = false;
    state_ = 0;
    return kDone;
}

// Every temporary name is built in a 1024-byte buffer: a directory whose longest name would
// not fit is refused before any store is renamed.
int FmtLibKvd::setDirectoryPath(const char* dir) {
    // Names can only change in state 1, while no document is open.
    if (state_ != 1) return kWrongState;
    if (dir == nullptr) return kBadParameter;
    char image[KvdDisk::kMaxName], icon[KvdDisk::kMaxName], thumb[KvdDisk::kMaxName],
        pattern[KvdDisk::kMaxName];
    const int n = instance_;
    // snprintf answers the length the full name would have, even when it was cut, so the loop
    // below can detect a name that does not fit. With the margin of 10, a length of 1013 passes
    // and 1014 is refused.
    const int lengths[] = {std::snprintf(image, sizeof image, "%s/data_w%d.tmp", dir, n),
                           std::snprintf(icon, sizeof icon, "%s/data_i%d.tmp", dir, n),
                           std::snprintf(thumb, sizeof thumb, "%s/data_t%d.tmp", dir, n),
                           std::snprintf(pattern, sizeof pattern, "%s/data_s%d_%%d.tmp", dir, n)};
    for (int length : lengths) {
        // The pattern's "%d" may become up to ten digits and a sign.
        if (length < 0 || length + 10 >= KvdDisk::kMaxName) return kBadParameter;
    }
    if (imageStore_->initialize(image) < 0 || iconStore_->initialize(icon) < 0) {
        return kBadParameter;
    }
    doc_->setFileName(thumb);
    secuInfo_.setFileName(pattern);
    return kDone;
}

// Drops the open document and returns to state 1, ready for another startFile. The page is cleaned
// before doc_->close and its pointer cleared afterwards, as in startFile.
int FmtLibKvd::cancel() {
    if (state_ == 0 || doc_ == nullptr) return kWrongState;
    if (page_ != nullptr) page_->cleanNavoFile();
    doc_->close();
    page_ = nullptr;
    buffer_->clear();
    // A thumbnail may have set this to its own row length, so the block size from initialize is
    // restored.
    inputBufferSize_ = blockSize_;
    sigInfo_.cancelDoc();
    splitter_->endData();
    splitter_->reset(imageStore_, iconStore_, 0);
    removeStores();
    ending_ = false;
    state_ = 1;
    return kDone;
}

// May be called with a document still open: that one is abandoned first, so nothing more of it is
// queued. The new file's header is in the ring before the state becomes 2.
int FmtLibKvd::startFile(int version, int reverse, const char* creator, int flags) {
    if (state_ == 0 || doc_ == nullptr) return kWrongState;
    if (state_ != 1) {
        // The open document is dropped without its tree and trailer.
        if (page_ != nullptr) page_->cleanNavoFile();
        doc_->close();
        splitter_->endData();
        splitter_->reset(imageStore_, iconStore_, 0);
        page_ = nullptr;
        state_ = 1;
    }
    // Cancels a trailer still pending from an endFile; otherwise step would place it in the new
    // file.
    ending_ = false;
    if (buffer_->initialize(kRingBytes) < 0) return kNoMemory;
    buffer_->setSigInfo(&sigInfo_);
    bytesOut_ = bytesOutAtPage_ = 0;
    doc_->create(version, reverse, creator, flags);
    const long header = doc_->getFileHeader(buffer_);
    if (header < 0) return mapInternal(header);
    state_ = 2;
    return kDone;
}

// Accepted only between pages, so a page with OCR must first be pulled through its OCR states by
// getData.
int FmtLibKvd::endFile() {
    if (state_ != 2 || doc_ == nullptr) return kWrongState;
    doc_->close();
    page_ = nullptr;
    ending_ = true;
    state_ = 1;
    return kDone;
}

int FmtLibKvd::startPage(int* size, int rotate, int* offset, int* margin, float* zoom) {
    // Written as a positive range test so that NaN is refused too.
    const auto zoomOk = [](float z) { return z >= 8.0f && z <= 400.0f; };
    if (zoom == nullptr || !zoomOk(zoom[0]) || !zoomOk(zoom[1]) || rotate % 90 != 0 ||
        doc_ == nullptr) {
        return -1;
    }
    KvdPage* page = doc_->addPage(size, rotate, offset, margin, zoom);
    if (page == nullptr) return -1;
    page_ = page;
    state_ = 3;
    return kDone;
}

int FmtLibKvd::endPage() {
    if (state_ != 3 || page_ == nullptr) return kWrongState;
    // With OCR the page still owes two objects, which stepOcr places from state 14 on before the
    // state returns to 2.
    state_ = page_->ocrEnabled() != 0 ? 14 : 2;
    return kDone;
}

int FmtLibKvd::convert() { return kDone; }

int FmtLibKvd::getFinalFileVersion() {
    // ending_ is cleared when getFileTrailer answers 0, so the version is available only after the
    // trailer has been completely placed.
    if (state_ != 1 || doc_ == nullptr || ending_) return kWrongState;
    const int version = doc_->getFinalFileVersion();
    return version < 0 ? kInternal : version;
}

long FmtLibKvd::getInputBufferSize() const {
    // In state 8 the caller has to deliver one thumbnail row per call, so the row length is
    // reported.
    return state_ == 8 ? static_cast<long>(inputBufferSize_) : kRingBytes;
}

// Counts bytes handed out since the last initPage, which stores the starting mark.
std::int64_t FmtLibKvd::getPageSize() const { return bytesOut_ - bytesOutAtPage_; }

FmtLibKvd* FmtLibKvd::find(int n) {
    for (FmtLibKvd* p = this; p != nullptr; p = p->next_) {
        if (p->instance_ == n) return p;
    }
    return nullptr;
}

// Puts this writer in front of head and answers the new head, which the caller must keep.
FmtLibKvd* FmtLibKvd::add(FmtLibKvd* head) {
    next_ = head;
    return this;
}

// Call this on the head and keep the result: removing the head answers its successor, or null if
// it was the last. The removed writer is only unlinked, not destroyed, and an unknown number
// changes nothing.
FmtLibKvd* FmtLibKvd::remove(int n) {
    if (instance_ == n) return next_;
    for (FmtLibKvd* p = this; p->next_ != nullptr; p = p->next_) {
        if (p->next_->instance_ == n) {
            p->next_ = p->next_->next_;
            break;
        }
    }
    return this;
}

}  // namespace kvdlib
