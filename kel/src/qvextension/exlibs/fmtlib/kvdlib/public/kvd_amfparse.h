#pragma once

#include <cstdint>

namespace kvdlib {

class KvdDisk;

// Splits a layered page's AMF stream, as it arrives in blocks of any size, into the writer's
// stores without decoding: the fitting preview object goes to the icon store, the rest to the
// main store (the stream less its preview objects) or, in single-image mode, the bare data of
// the image object to the raw store. Results are 0 or a byte count, -1 on failure.
class KvdAmfParse {
public:
    KvdAmfParse() = default;
    virtual ~KvdAmfParse() = default;
    KvdAmfParse(const KvdAmfParse&) = delete;
    KvdAmfParse& operator=(const KvdAmfParse&) = delete;

    int initialize();
    int terminate();
    void reset(KvdDisk* w, KvdDisk* i, int mode);
    long putData(const void* p, long n);
    int parseSucceeded() const;
    int endData();

    long write(const char* p, long n, KvdDisk* d, long left);
    long readWord(const char* p, long n);
    int writeWord(int v, KvdDisk* d);

    std::int64_t width() const { return width_; }
    std::int64_t height() const { return height_; }
    std::int64_t xResolution() const { return xResolution_; }
    std::int64_t yResolution() const { return yResolution_; }
    std::int64_t colourFlag() const { return colourFlag_; }
    std::int64_t dataKind() const { return dataKind_; }
    std::int64_t imageKind() const { return imageKind_; }
    std::int64_t iconWidth() const { return iconWidth_; }
    std::int64_t iconHeight() const { return iconHeight_; }
    std::int64_t iconChannels() const { return iconChannels_; }
    std::int64_t iconRowBytes() const { return iconRowBytes_; }
    std::int64_t iconColour() const { return iconColour_; }
    std::int64_t iconYCbCr() const { return iconYCbCr_; }

private:
    enum Pending : std::int64_t {
        kCopyMain = 0x10000,
        kCopyIcon = 0x20000,
        kSkip = 0x40000,
        kCopyRaw = 0x80000,
        kPendingMask = 0xF0000,
    };
    void clearFields();
    long finishPending(const char* p, long n);
    bool onWord(std::uint32_t word);
    bool onHeaderWord(std::uint32_t word);
    bool onObjectWord(std::uint32_t word);
    bool onThumbnailWord(std::uint32_t word);
    bool onTrailerWord(std::uint32_t word);
    bool onDataLength(std::uint32_t word);
    bool echo(std::uint32_t word);
    void passOn(std::int64_t bytes, std::int64_t nextOffset);
    void skip(std::int64_t bytes, std::int64_t nextOffset);
    void becomeSkipped(std::int64_t bytes, std::int64_t nextOffset);
    bool thumbnailFits() const;

    std::int64_t objectClass_ = 0;
    std::int64_t state_ = 0;
    std::int64_t thumbnails_ = 0;
    std::int64_t word_ = 0;
    std::int64_t missing_ = 0;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    std::int64_t xResolution_ = 0;
    std::int64_t yResolution_ = 0;
    std::int64_t colourFlag_ = 0;
    std::int64_t dataKind_ = 0;
    std::int64_t imageKind_ = 0;
    std::int64_t iconWidth_ = 0;
    std::int64_t iconHeight_ = 0;
    std::int64_t iconChannels_ = 0;
    std::int64_t bits_ = 0;
    std::int64_t iconRowBytes_ = 0;
    std::int64_t iconColour_ = 0;
    std::int64_t iconYCbCr_ = 0;
    // A preview object's values until its data reaches the icon store.
    std::int64_t candidate_[5] = {};
    bool refused_ = false;
    KvdDisk* main_ = nullptr;
    KvdDisk* icon_ = nullptr;
    KvdDisk* raw_ = nullptr;
    std::int32_t mode_ = 0;
};

}  // namespace kvdlib
