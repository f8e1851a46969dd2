/*
 * Declares the writer through which a caller builds a KVD document, along with the plain structs
 * that carry attributes, security and signature settings into it. Page bytes go in through putData
 * and file bytes come out through getData, with the int results telling the caller which of the
 * two to do next. The class holds a document, a page, an output buffer, two disk stores and an AMF
 * splitter by pointer, and its calls share one state number and a set of running byte counts.
 * Calling endFile does not finish the output: the document end is still to be fetched with
 * getData.
 */
#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"

namespace kvdlib {

// Forward declarations are enough for these because the class holds them only by pointer or
// reference. The security and signature layers are held by value, so their headers have to be
// included.
class KvdAllocator;
class KvdAmfParse;
class KvdBuffer;
class KvdDisk;
class KvdDoc;
class KvdPage;
namespace testing {
// Declared ahead of the class because a friend declaration with a qualified name needs the name to
// exist already.
struct FmtLibKvdProbe;
}

// One document attribute as callers hand it over: kind 1 integer, 2 text, 3 to 5 further
// kinds; the name and a text value are UTF-16 in host byte order.
struct FMTLIBAttributeEntry {
    std::int32_t kind;
    std::uint16_t name[256];
    union {
        std::int32_t number;
        std::uint16_t text[1026];
    } value;
};
// The members add up without padding: 4 bytes of kind, 512 of name (256 units of 2) and a union of
// 2052 (1026 units of 2) make 2568. Changing an array length changes the distance between entries
// in a caller's list.
static_assert(sizeof(FMTLIBAttributeEntry) == 2568, "attribute entries are 2568 bytes");

struct FMTLIBAttributeParam {
    FMTLIBAttributeEntry* list;
    std::uint32_t count;
};

// The lists have no count beside them, so their extent has to come from FMTLIBCertificate itself.
struct FMTLIBKVDSecurityParam {
    std::int32_t type;
    std::int32_t restriction[4];
    const char* openPassword;
    const char* fullAccessPassword;
    const FMTLIBCertificate* openUsers;
    const FMTLIBCertificate* fullAccessUsers;
};

struct FMTLIBKVDSignatureParam {
    std::int32_t type;
    const FMTLIBCertificate* signer;
    FMTLIBTime time;
    std::int32_t position[5];
};

// The KVD writer's public face: one document at a time, pulled by its caller. Results below
// 0x10000000 succeed (0 done, 1 input wanted, 2 output waiting, 16 page part complete); the
// 0x1000xxxx values are errors.
class FmtLibKvd {
public:
    enum Result : int {
        kDone = 0,
        kInputWanted = 1,
        kOutputWaiting = 2,
        kPartComplete = 16,
        kWrongState = 0x10001001,
        kBadParameter = 0x10001002,
        kStoreReset = 0x10001010,
        kStoreShort = 0x10001020,
        kDataMismatch = 0x10001040,
        kBufferShort = 0x10001080,
        kInternal = 0x10001100,
        kTooLarge = 0x10001101,
        kNoMemory = 0x10002001,
        kSecurity = 0x10008110,
        kNoKey = 0x10008120,
        kSignature = 0x10008121,
    };
    static constexpr int kRingBytes = 2048;
    static constexpr long kLineBufferBytes = 25104;
    // 1073741824 bytes, typed 64-bit like the byte counts.
    static constexpr std::int64_t kOutputLimit = 0x40000000;

    FmtLibKvd(int instance, KvdAllocator& allocator);
    FmtLibKvd(int instance, const KvdAllocator& allocator);
    virtual ~FmtLibKvd();
    FmtLibKvd(const FmtLibKvd&) = delete;
    FmtLibKvd& operator=(const FmtLibKvd&) = delete;

    virtual int initialize(int maxPages, long blockSize);
    virtual int terminate();
    virtual int setDirectoryPath(const char* dir);
    virtual int cancel();
    virtual int startFile(int version, int reverse, const char* creator, int flags);
    virtual int endFile();
    virtual int startPage(int* size, int rotate, int* offset, int* margin, float* zoom);
    virtual int endPage();
    virtual int initPage(int kind, int* size, int rotate, int* offset, int* margin, float* zoom,
                         int dataSize, int* dims, int channels, int bits, int colour,
                         int compression, float* resolution, int ocrFlag, char* ocrFile,
                         int ocrCode, int ocrFlag2, int amfMode);
    // Both arguments are references, so the call can replace the caller's pointer as well as the
    // length.
    virtual int getData(void*& data, long& length);
    virtual int putData(const void* data, long length);
    virtual int convert();
    virtual int endData();
    virtual int setSecurity(FMTLIBKVDSecurityParam* p, void* context);
    virtual int setSignature(FMTLIBKVDSignatureParam* p, void* context);
    virtual int setDocAttributes(FMTLIBAttributeParam* list, void* ignored);
    virtual int getFinalFileVersion();

    FmtLibKvd* find(int n);
    FmtLibKvd* add(FmtLibKvd* head);
    FmtLibKvd* remove(int n);
    // The arrays arrive through non-const pointers and can be rewritten in place, while the OCR
    // and AMF arguments are copies that cannot carry a change back.
    int convertParameters(int* size, int* offset, int* margin, float* zoom, int* colour,
                          int* compression, float* resolution, int* dims, int ocrFlag, int ocrCode,
                          int ocrFlag2, int amfMode);
    long getInputBufferSize() const;
    std::int64_t getPageSize() const;

    int state() const { return state_; }
    int instance() const { return instance_; }
    // Maps the library's internal negative results onto the interface's codes.
    static int mapInternal(long r);

private:
    friend struct testing::FmtLibKvdProbe;  // tests place the byte count
    void destroyParts();
    bool makeParts(int maxPages);
    // The kind comes fifth here but first in initPage, and dataSize follows the resolution instead
    // of preceding dims. With so many int arguments, the compiler accepts a swapped pair.
    int initImage(int* dims, int channels, int bits, int colour, int kind, float* resolution,
                  int dataSize, int amfMode);
    int initThumbnail(int* dims, int channels, int bits, int colour, int kind, float* resolution,
                      int dataSize);
    int putPageData(const void* data, long length);
    int endParkedData();
    int endLayeredData();
    int feedLayeredThumbnail();
    int describeLayeredPage();
    int putThumbnailLine(const void* data, long length);
    int placeImageHeader();
    int placeThumbnailHeader();
    int resizeLineBuffer(long bytes);
    int step();
    int stepOcr();
    int copyFromStore();
    int handOut(void*& data, long& length);
    int nothingHandedOut();
    void removeStores();

    int state_ = 0;
    int instance_ = 0;
    // The link lives in the writer itself, so one writer can sit in only one list at a time.
    FmtLibKvd* next_ = nullptr;
    KvdDoc* doc_ = nullptr;
    KvdPage* page_ = nullptr;
    KvdBuffer* buffer_ = nullptr;
    KvdDisk* imageStore_ = nullptr;
    KvdDisk* iconStore_ = nullptr;
    KvdAmfParse* splitter_ = nullptr;
    char* lineBuffer_ = nullptr;
    long lineBufferBytes_ = 0;
    // Held in 64 bits because long has only 32 on Windows, where a count past 2147483647 would
    // overflow.
    std::int64_t bytesOut_ = 0;
    std::int64_t bytesOutAtPage_ = 0;
    std::int64_t inputBufferSize_ = 0;
    std::int64_t bytesPut_ = 0;
    long blockSize_ = 0;
    int layeredSize_[2] = {};
    int layeredColour_ = 0;
    int amfMode_ = 0;
    std::int64_t announced_ = 0;
    float layeredResolution_[2] = {};
    bool ending_ = false;  // endFile was called: getData in state 1 writes the document end
    // Being a reference, it is bound once at construction, and what it refers to must outlive the
    // writer. Its place before the two layers means it is bound before they are built.
    KvdAllocator& allocator_;
    // KvdDoc keeps plain pointers to the layers attached to it, so a document using these members
    // must not consult them once they are destroyed, which happens after the destructor body has
    // run.
    KvdSecuInfo secuInfo_;
    KvdSigInfo sigInfo_;
};

}  // namespace kvdlib
