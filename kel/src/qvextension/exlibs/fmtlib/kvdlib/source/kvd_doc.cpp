/*
 * Owns the memory and state of one document at a time and writes its file header, while pages,
 * thumbnail and attributes are objects it allocates and passes calls on to. initialize must
 * succeed before pages can be added; create then resets the counters and versions for a document,
 * addPage takes the prepared pages in order, and close drops the state of an unfinished or
 * finished document without freeing that memory. The version written in the header comes from the
 * start version and the attributes, whereas the final version also depends on page sizes, page
 * data, security and signature.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_doc.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_docattr.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_page.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_thumb.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdbuffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvd_encode.h"

namespace kvdlib {

namespace {

constexpr long kThumbLimit = 8368;
// Both limits are compared strictly, so a page exactly 50000 wide is not yet large. The data limit
// 0xfa00000 is 250 * 1048576 = 262144000.
constexpr std::int64_t kLargePage = 50000;
constexpr std::int64_t kLargeData = 0xfa00000;
constexpr int kLayered = 12;
constexpr int kAttributeVersion = 10;

// An object of the library in memory of the writer's allocator.
template <typename T, typename... Args>
T* make(KvdAllocator& allocator, Args&&... args) {
    void* block = kvdlib_alloc(allocator, sizeof(T));
    return block != nullptr ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

// Runs the destructor by hand because the memory came from the allocator, and nulls the caller's
// pointer so that a second call does nothing.
template <typename T>
void destroy(KvdAllocator& allocator, T*& p) {
    if (p != nullptr) {
        p->~T();
        kvdlib_free(allocator, p);
        p = nullptr;
    }
}

long encodeHeaderBody(KvdAsn1& asn, int version) {
    return asn.encodeInt(0x82, version) + asn.encodeInt(0x80, 49171) +
           asn.encodeInt(0x83, 0x010D0A01);
}

}  // namespace

KvdDoc::KvdDoc(KvdAllocator& allocator) : allocator_(allocator), secuDisk_(allocator) {}

KvdDoc::~KvdDoc() { terminate(); }

// Pages go first, since they were given the thumbnail and compressor pointers, and the compressor
// goes last because the thumbnail uses it. Each pointer is nulled, so repeated calls and calls
// after a partly failed initialize are fine.
void KvdDoc::freeAll() {
    if (pages_ != nullptr) {
        // maxPages_ must equal the number of constructed pages here, which initialize ensures by
        // raising it one page at a time.
        for (int i = 0; i < maxPages_; ++i) pages_[i].~KvdPage();
        kvdlib_free(allocator_, pages_);
        pages_ = nullptr;
    }
    for (std::uint8_t** area : {&writingArea_, &measuringArea_}) {
        if (*area != nullptr) {
            kvdlib_free(allocator_, *area);
            *area = nullptr;
        }
    }
    if (objects_ != nullptr) {
        kvdlib_free(allocator_, objects_);
        objects_ = nullptr;
    }
    destroy(allocator_, thumb_);
    destroy(allocator_, attributes_);
    if (compressor_ != nullptr) {
        compressor_->terminate();
        destroy(allocator_, compressor_);
    }
    maxPages_ = 0;
}

void KvdDoc::terminate() { freeAll(); }

// Starts from an empty state, so it may be called again. Any failure releases what was obtained
// and returns a negative value or the page's own nonzero answer.
int KvdDoc::initialize(int maxPages) {
    terminate();
    if (maxPages < 0) return -1;
    compressor_ = make<KvdWRQEncodePublic>(allocator_, allocator_);
    if (compressor_ == nullptr) return -1;
    const int started = compressor_->initialize();
    if (started < 0) {
        freeAll();
        return started;
    }
    thumb_ = make<KvdThumb>(allocator_, allocator_, compressor_, kThumbLimit, kThumbLimit);
    attributes_ = make<KvdDocAttributes>(allocator_);
    const auto objectBytes = sizeof(std::int64_t) * static_cast<unsigned long>(maxPages) *
                             static_cast<unsigned long>(kObjectsPerPage);
    // The extra byte here and in the page block keeps the requested size above zero when maxPages
    // is 0, so a null answer still means failure.
    objects_ = static_cast<std::int64_t*>(kvdlib_calloc(allocator_, objectBytes + 1));
    writingArea_ = static_cast<std::uint8_t*>(kvdlib_alloc(allocator_, kEncodingArea));
    measuringArea_ = static_cast<std::uint8_t*>(kvdlib_alloc(allocator_, kEncodingArea));
    void* pageBlock =
        kvdlib_alloc(allocator_, sizeof(KvdPage) * static_cast<unsigned long>(maxPages) + 1);
    if (thumb_ == nullptr || attributes_ == nullptr || objects_ == nullptr ||
        writingArea_ == nullptr || measuringArea_ == nullptr || pageBlock == nullptr) {
        // The page block is not yet in pages_, so freeAll would not release it.
        if (pageBlock != nullptr) kvdlib_free(allocator_, pageBlock);
        freeAll();
        return -1;
    }
    pages_ = static_cast<KvdPage*>(pageBlock);
    for (int i = 0; i < maxPages; ++i) {
        new (&pages_[i]) KvdPage(allocator_);
        // Counted before the page is initialized, so that freeAll also destroys the page whose
        // initialize fails, and none that was never constructed.
        maxPages_ = i + 1;
        const int r = pages_[i].initialize(i + 1, thumb_, compressor_);
        if (r != 0) {
            freeAll();
            return r;
        }
    }
    maxPages_ = maxPages;
    return 0;
}

// Attributes present now raise a start version from 0 to 9 to 10: 7 becomes 10, 12 stays. A
// negative start is left as it is, and headerVersion works from its absolute value.
int KvdDoc::create(int version, int reverse, const char* creator, int flags) {
    startVersion_ = version;
    reverse_ = static_cast<unsigned>(reverse);
    std::memset(creator_, 0, sizeof creator_);
    // The field was cleared first, so a name cut at kCreatorBytes - 1 still ends in a zero byte.
    if (creator != nullptr) std::strncpy(creator_, creator, kCreatorBytes - 1);
    flags_ = flags;
    pagesAdded_ = objectCount_ = 0;
    signaturePass_ = kNoSignature;
    for (int i = 0; i < maxPages_; ++i) pages_[i].setRestricted(version < 0 ? 1 : 0);
    contentVersion_ = featureVersion_ = 7;
    if (attributes_ != nullptr && attributes_->count() > 0) {
        featureVersion_ = kAttributeVersion;
        if (startVersion_ >= 0 && startVersion_ < kAttributeVersion) {
            startVersion_ = kAttributeVersion;
        }
    }
    return 0;
}

void KvdDoc::close() {
    progress_ = 0;
    offsetsWritten_ = 0;
    ending_ = false;
    treeEnded_ = false;
    firstTrailerFinished_ = false;
    signaturePass_ = kNoSignature;
    if (thumb_ != nullptr) thumb_->clear();
    if (secuDataOpen_) {
        secuDisk_.remove();
        secuDataOpen_ = false;
    }
    if (secured()) {
        // The hashes, the MAC and the encryption are ended only to release them; their results
        // land in scratch and are dropped.
        char scratch[kDigestBytes * 2];
        security_->endHash(scratch);
        security_->endIconHash(scratch);
        security_->endOcrTextHash(scratch);
        security_->endOcrRectsHash(scratch);
        security_->endTrailerMAC(scratch);
        security_->endEncryption(scratch);
        security_->cleanUp();
    }
}

// Without a thumbnail object the path is dropped, and initialize makes a new object, so the path
// has to be set after it.
void KvdDoc::setFileName(const char* path) {
    if (thumb_ != nullptr) thumb_->setFileName(path);
}

// A pattern that does not fit with its terminator leaves the stored pattern empty, and no error is
// reported. The copy is kept so that setSecurity can pass it to a security object that arrives
// later.
void KvdDoc::setSecuFilePattern(const char* pattern) {
    std::memset(secuPattern_, 0, sizeof secuPattern_);
    if (pattern != nullptr && std::strlen(pattern) < sizeof secuPattern_) {
        std::strcpy(secuPattern_, pattern);
    }
    if (secured()) security_->setFileName(secuPattern_);
}

void KvdDoc::setSecurity(KvdSecuInfo* security) {
    security_ = security;
    if (secured()) security_->setFileName(secuPattern_);
    // Pages already added get the object here; later ones get it from addPage.
    for (int i = 0; i < pagesAdded_; ++i) pages_[i].setSecurity(security_);
}

void KvdDoc::setSignature(KvdSigInfo* signature) { signature_ = signature; }

bool KvdDoc::secured() const { return security_ != nullptr && security_->isSecurity() != 0; }

bool KvdDoc::signing() const { return signature_ != nullptr && signature_->isSignature() != 0; }

// The page the signature's position names carries the signature object; no other page does.
void KvdDoc::attachSignatureToPages() {
    int signedPage = 0;
    if (signing()) signature_->getPosition(&signedPage, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < pagesAdded_; ++i) {
        pages_[i].setSignature(signing() && pages_[i].pageNumber() == signedPage ? signature_
                                                                                 : nullptr);
    }
}

// A negative need is kept: it makes the final version an error.
void KvdDoc::raiseFeatureVersion() {
    // An absent security or signature counts as 7, the lowest feature version create sets, so it
    // raises nothing. With needs of 8 and 10 the result is 10; with -1 and 10 it stays -1, because
    // the loop stops at a negative version.
    const int needs[] = {secured() ? security_->getNeededVersion() : 7,
                         signing() ? signature_->getNeededVersion() : 7};
    for (const int need : needs) {
        if (featureVersion_ < 0) return;
        if (need < 0 || need > featureVersion_) featureVersion_ = need;
    }
}

// Page numbers start at 1, and the range covers every allocated page, including those not yet
// added.
KvdPage* KvdDoc::getPage(int n) { return n >= 1 && n <= maxPages_ ? &pages_[n - 1] : nullptr; }

KvdPage* KvdDoc::addPage(const int* size, int rotate, const int* offset, const int* margin,
                         const float* zoom) {
    if (pagesAdded_ >= maxPages_ || size == nullptr) return nullptr;
    KvdPage& page = pages_[pagesAdded_];
    page.setPageSize(size[0], size[1]);
    // On failure pagesAdded_ has not moved, so the next call uses the same page again.
    if (page.setPageAttrs(rotate, offset, margin, zoom) != 0) return nullptr;
    page.setSecurity(security_);
    // A page may still carry the signature of an earlier document; attachSignatureToPages sets it
    // again for the right page.
    page.setSignature(nullptr);
    ++pagesAdded_;
    return &page;
}

// Returns the zero-based index of the stored offset, or -1 when the table is absent or full. With
// two pages the table takes 2 * kObjectsPerPage offsets.
long KvdDoc::addObject(long offset) {
    if (objects_ == nullptr || objectCount_ >= maxPages_ * kObjectsPerPage) return -1;
    objects_[objectCount_] = offset;
    return objectCount_++;
}

// Versions 8 to 11 map to slots 0 to 3; any other version gives -1.
int KvdDoc::getSlotIDfromFileVer(int v) { return v >= 8 && v <= 11 ? v - 8 : -1; }

int KvdDoc::headerVersion() const {
    // A negative version only restricts the pages' data kinds.
    const int v = startVersion_ < 0 ? -startVersion_ : startVersion_;
    // The attributes are looked at again here, so ones added after create count too: a start of 7,
    // or of -7, is then written as 10.
    const bool attributes = attributes_ != nullptr && attributes_->count() > 0;
    return attributes && v < kAttributeVersion ? kAttributeVersion : v;
}

long KvdDoc::encodeKvdHeaderBody(KvdAsn1& asn) const {
    return encodeHeaderBody(asn, headerVersion());
}

long KvdDoc::encodeKvdHeader(KvdAsn1& asn) const {
    // The outer header carries the length of the body, so the body is first encoded into a counter
    // without an area to measure it.
    KvdAsn1 counter;
    return asn.encodeHeader(0x60, encodeKvdHeaderBody(counter)) + encodeKvdHeaderBody(asn);
}

long KvdDoc::encodeUpdateBodyHeader(KvdAsn1& asn, std::int64_t n) {
    return asn.encodeHeader(0x61, n);
}
long KvdDoc::encodeTreeTag(KvdAsn1& asn, std::int64_t n) { return asn.encodeHeader(0x62, n); }
long KvdDoc::encodeCompressedTag(KvdAsn1& asn, std::int64_t n) { return asn.encodeHeader(0x63, n); }

// Measures the body for the given version, then encodes header, body and update header into area.
// Returns the length, or -1 if it exceeds size.
long KvdDoc::encodeHeaderOfVersion(std::uint8_t* area, long size, int version) const {
    KvdAsn1 asn(area, size);
    KvdAsn1 counter;
    asn.encodeHeader(0x60, encodeHeaderBody(counter, version));
    encodeHeaderBody(asn, version);
    encodeUpdateBodyHeader(asn, 1);
    return asn.length() > size ? -1 : static_cast<long>(asn.length());
}

// With a signature the header goes in unhashed; each hash slot is fed the header with its
// candidate final version (8 to 11) instead.
long KvdDoc::getFileHeader(KvdBuffer* buffer) {
    if (buffer == nullptr) return -1;
    std::uint8_t area[64];
    const long n = encodeHeaderOfVersion(area, sizeof area, headerVersion());
    if (n < 0) return -1;
    if (!signing()) return kvdPutWhole(*buffer, area, n);
    // Room is checked before the hash slots are fed, so a header that does not fit leaves the
    // hashes untouched.
    if (buffer->capacity() - buffer->count() < n) return -1;
    for (int version = 8; version <= 11; ++version) {
        std::uint8_t variant[64];
        const long m = encodeHeaderOfVersion(variant, sizeof variant, version);
        const long fed = buffer->putBytesToHashSlot(getSlotIDfromFileVer(version), variant, m);
        if (fed < 0) return fed;
    }
    // Every slot already holds its own variant of the header, so hashing these bytes as well would
    // count the header twice.
    const long put = buffer->putBytesWithoutHashing(area, n);
    if (put < 0) return put;
    return put == n ? n : -1;
}

// This and getThumbnailHeader work on the page added last, and answer -1 while there is none.
long KvdDoc::getImageHeader(KvdBuffer* buffer) {
    return pagesAdded_ > 0 ? pages_[pagesAdded_ - 1].getImageHeader(buffer) : -1;
}

long KvdDoc::getThumbnailHeader(KvdBuffer* buffer) {
    return pagesAdded_ > 0 ? pages_[pagesAdded_ - 1].getThumbnailHeader(buffer) : -1;
}

// Large pages need version 10 where the file started at 10 or later (a start below 10 has
// refused them already); a page of data kind 12 is kept layered and needs version 12.
int KvdDoc::getFinalFileVersion() const {
    int content = contentVersion_;
    for (int i = 0; i < pagesAdded_ && content >= 0; ++i) {
        const KvdPage& page = pages_[i];
        const bool large = page.pageWidth() > kLargePage || page.pageHeight() > kLargePage ||
                           page.getDataSize() > kLargeData;
        // A large page raises the content version only to 10, so a layered page found before or
        // after it still gives 12.
        if (headerVersion() >= 10 && large && content < 10) content = 10;
        if (page.image() != nullptr && page.image()->dataKind == kLayered && content < 12) {
            content = 12;
        }
    }
    // An error in either version outweighs the other; otherwise the larger wins, for example
    // content 7 with features 10 gives 10.
    if (content < 0 || featureVersion_ < 0) return -1;
    return content > featureVersion_ ? content : featureVersion_;
}

// close and create leave the attributes in place, so without this call they carry over into the
// next document and raise its version again.
void KvdDoc::clearDocAttributes() {
    if (attributes_ != nullptr) attributes_->clear();
}

int KvdDoc::addDocAttribute(int type, const char* name, const char* value) {
    return attributes_ != nullptr ? attributes_->add(type, name, value) : -1;
}

bool KvdDoc::hasSameNameAtt(const short* name) const {
    return attributes_ != nullptr && name != nullptr && attributes_->hasSameName(name);
}

bool KvdDoc::hasStringDocAtt() const { return attributes_ != nullptr && attributes_->hasString(); }

}  // namespace kvdlib
