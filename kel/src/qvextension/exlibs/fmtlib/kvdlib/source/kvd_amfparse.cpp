/*
 * Splits a layered-image stream, arriving in pieces of whatever length, into a main store and a
 * preview store. putData() alternates between collecting a 32-bit word, which onWord() interprets
 * by its offset, and moving a run of payload bytes through finishPending(). Both share missing_,
 * the bytes still due, and state_, which holds the next offset together with the bits that say
 * where pending bytes go. Previews are left out of the main store, so the object count in the
 * trailer is lowered to match. Call reset() first and ask parseSucceeded() before endData(), which
 * clears the state it depends on.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_amfparse.h"

#include <climits>
#include <initializer_list>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvddisk.h"

namespace kvdlib {

namespace {

// The layered-image container as this splitter reads it: 32-bit little-endian words at these
// offsets, objects counted from the end of the 32-byte header.
constexpr std::uint32_t kHeaderMagic = 0x464D4123;   // "#AMF"
constexpr std::uint32_t kTrailerMagic = 0x23414D46;  // "FMA#"
constexpr std::uint32_t kMaxVersion = 0x10000;
// Values of state_, naming the word expected next. Object offsets are those of the first object,
// and each later object starts again at kType. kTrailerCount and kComplete are states rather than
// positions; all of them have to stay clear of the pending bits that are combined with them.
enum Offset : std::int64_t {
    kMagic = 0,
    kVersion = 4,
    kXResolution = 8,
    kYResolution = 12,
    kWidth = 16,
    kHeight = 20,
    kHeaderEnd = 24,
    kType = 32,
    kIconWidth = 44,
    kIconHeight = 48,
    kBits = 80,
    kColourSpace = 84,
    kCompression = 112,
    kRowBytes = 116,
    kDataLength = 120,
    kTrailerCount = 4096,
    kComplete = 8192,
};
enum ObjectType : std::uint32_t { kImageObject = 1, kType2 = 2, kType3 = 3, kPreview = 200 };
enum ColourSpace : std::uint32_t {
    kGrey = 0x10001,
    kInvertedGrey = 0x10002,
    kRgb = 0x30001,
    kYCbCr = 0x30004,
};
enum Compression : std::uint32_t { kNone = 1, kMH = 100, kMMR = 110, kJpeg = 300 };
enum ObjectClass : std::int64_t {
    kInHeader = 0,
    kImage = 1,
    kSecond = 2,
    kThumbnail = 3,
    kSkipped = 4,
    kTrailer = 5,
    kThird = 6,
};
// Indexes into candidate_, where a preview's values wait until its data length is reached. A
// preview dropped halfway thus leaves the icon fields of an accepted one alone.
enum Candidate { kCandWidth, kCandHeight, kCandChannels, kCandColour, kCandYCbCr };
constexpr int kPreviewWithinPixels = 2;

}  // namespace

int KvdAmfParse::initialize() { return 0; }

int KvdAmfParse::terminate() {
    clearFields();
    main_ = icon_ = raw_ = nullptr;
    mode_ = 0;
    return 0;
}

void KvdAmfParse::clearFields() {
    objectClass_ = state_ = thumbnails_ = word_ = missing_ = 0;
    width_ = height_ = xResolution_ = yResolution_ = 0;
    colourFlag_ = dataKind_ = imageKind_ = 0;
    iconWidth_ = iconHeight_ = iconChannels_ = bits_ = iconRowBytes_ = 0;
    iconColour_ = iconYCbCr_ = 0;
    for (auto& v : candidate_) v = 0;
    refused_ = false;
}

// In mode 1 the first store gets only the bare image data and main_ stays null, which makes the
// echoed container words vanish. In other modes it gets the container itself.
void KvdAmfParse::reset(KvdDisk* w, KvdDisk* i, int mode) {
    clearFields();
    mode_ = mode;
    main_ = mode == 1 ? nullptr : w;
    raw_ = mode == 1 ? w : nullptr;
    icon_ = i;
}

int KvdAmfParse::parseSucceeded() const { return state_ == kComplete ? 0 : -1; }

// An unfinished stream empties the stores and lets go of them, so partial output can't be taken
// for a result. If nothing was read, or the stream was complete, the stores are kept.
int KvdAmfParse::endData() {
    // state_ is also 0 while the first word is only partly read; missing_ tells that case apart.
    const bool nothingRead = state_ == 0 && missing_ == 0;
    if (!nothingRead && state_ != kComplete) {
        for (KvdDisk* d : {main_, icon_, raw_}) {
            if (d != nullptr) d->reset();
        }
        main_ = icon_ = raw_ = nullptr;
    }
    const std::int32_t mode = mode_;
    KvdDisk *m = main_, *i = icon_, *r = raw_;
    clearFields();
    main_ = m, icon_ = i, raw_ = r, mode_ = mode;
    return 0;
}

// A null store takes everything, which is how skipped bytes are consumed. Otherwise missing_ drops
// only by what the store accepted, and a store error counts as zero bytes.
long KvdAmfParse::write(const char* p, long n, KvdDisk* d, long left) {
    const long count = n < left ? n : left;
    long put = count;
    if (d != nullptr && count > 0) {
        put = d->write(p, count, -1);
        if (put < 0) put = 0;
    }
    missing_ = left - put;
    return put;
}

// Collects a little-endian word that may be spread over several calls. The bytes 23 41 4D 46 are
// shifted by 0, 8, 16 and 24 and give 0x464D4123. With missing_ at 0 a new word begins, which is
// why a payload must be fully consumed first.
long KvdAmfParse::readWord(const char* p, long n) {
    if (missing_ == 0) {
        missing_ = 4;
        word_ = 0;
    }
    long taken = 0;
    while (missing_ > 0 && taken < n) {
        const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(p[taken]));
        word_ |= static_cast<std::int64_t>(byte << (8 * (4 - missing_)));
        --missing_;
        ++taken;
    }
    return taken;
}

// Writes the bytes lowest first whatever the host's byte order, matching readWord().
int KvdAmfParse::writeWord(int v, KvdDisk* d) {
    if (d == nullptr) return 0;
    const auto u = static_cast<std::uint32_t>(v);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    return d->write(bytes, 4, -1) == 4 ? 0 : -1;
}

// Answers the bytes consumed, or -1 for a malformed stream or a call after a refusal. A count
// below n means that a store ran out or that the stream was complete before the input ended.
long KvdAmfParse::putData(const void* p, long n) {
    if (refused_ || p == nullptr || n < 0) {
        refused_ = true;
        return -1;
    }
    const char* bytes = static_cast<const char*>(p);
    long done = 0;
    while (done < n && state_ != kComplete) {
        if ((state_ & kPendingMask) != 0) {
            // Worked out before finishPending() changes missing_. Falling short of it can then
            // only mean a full store, not the end of this input.
            const long want = n - done < missing_ ? n - done : static_cast<long>(missing_);
            const long put = finishPending(bytes + done, n - done);
            done += put;
            if (put < want) {
                refused_ = true;  // a store ran out: stop where it stopped
                return done;
            }
            continue;
        }
        done += readWord(bytes + done, n - done);
        // Handlers run only on a whole word. They may set missing_ again for the payload that
        // follows.
        if (missing_ == 0 && !onWord(static_cast<std::uint32_t>(word_))) {
            refused_ = true;
            return -1;
        }
        if (refused_) return done;  // a store refused an echoed word
    }
    return done;
}

long KvdAmfParse::finishPending(const char* p, long n) {
    KvdDisk* target = nullptr;
    // With kSkip alone no target is chosen, and write() discards the bytes.
    if ((state_ & kCopyMain) != 0) target = main_;
    if ((state_ & kCopyIcon) != 0) target = icon_;
    if ((state_ & kCopyRaw) != 0) target = raw_;
    const long put = write(p, n, target, static_cast<long>(missing_));
    if (missing_ == 0) state_ &= ~static_cast<std::int64_t>(kPendingMask);
    return put;
}

// Copies the next bytes to the main store unread and then expects the word at nextOffset. With
// nothing to copy no pending bit is set, as there would be no bytes to clear it.
void KvdAmfParse::passOn(std::int64_t bytes, std::int64_t nextOffset) {
    state_ = nextOffset;
    if (bytes > 0) {
        state_ |= kCopyMain;
        missing_ = bytes;
    }
}

void KvdAmfParse::skip(std::int64_t bytes, std::int64_t nextOffset) {
    state_ = nextOffset;
    if (bytes > 0) {
        state_ |= kSkip;
        missing_ = bytes;
    }
}

// Gives up on a preview but keeps it in thumbnails_. None of it reached the main store, so the
// trailer count still has to be lowered for it.
void KvdAmfParse::becomeSkipped(std::int64_t bytes, std::int64_t nextOffset) {
    objectClass_ = kSkipped;
    skip(bytes, nextOffset);
}

// The result is true even when the store fails; putData() notices the failure through refused_
// after the word is handled.
bool KvdAmfParse::echo(std::uint32_t word) {
    if (writeWord(static_cast<int>(word), main_) != 0) refused_ = true;
    return true;
}

bool KvdAmfParse::onWord(std::uint32_t word) {
    // Has to come before the object checks, because the trailer state is numerically larger than
    // the object offsets.
    if (state_ == kTrailerCount) return onTrailerWord(word);
    if (state_ < kType) return onHeaderWord(word);
    if (state_ == kType) {
        switch (word) {
            case kImageObject:
            case kType2:
            case kType3:
                objectClass_ = word == kImageObject ? kImage : word == kType2 ? kSecond : kThird;
                echo(word);
                // Passes on 80 - 32 - 4 = 44 bytes, those between the type word and the bit depth.
                passOn(kBits - kType - 4, kBits);
                return true;
            case kPreview:
                objectClass_ = kThumbnail;
                ++thumbnails_;
                skip(kIconWidth - kType - 4, kIconWidth);
                return true;
            // The trailer mark stands where the type of another object would, so it ends the list
            // of objects.
            case kTrailerMagic:
                objectClass_ = kTrailer;
                echo(word);
                state_ = kTrailerCount;
                return true;
            default:
                return false;
        }
    }
    if (state_ == kDataLength) return onDataLength(word);
    if (objectClass_ == kThumbnail) return onThumbnailWord(word);
    return onObjectWord(word);
}

bool KvdAmfParse::onHeaderWord(std::uint32_t word) {
    // Header words are echoed before they are checked; a refused stream can leave some of them in
    // the main store until endData() empties it.
    echo(word);
    switch (state_) {
        case kMagic:
            if (word != kHeaderMagic || objectClass_ != kInHeader) return false;
            break;
        case kVersion:
            if (word > kMaxVersion) return false;
            break;
        case kXResolution:
            xResolution_ = word;
            break;
        case kYResolution:
            yResolution_ = word;
            break;
        case kWidth:
            width_ = word;
            break;
        case kHeight:
            height_ = word;
            // Copies the 8 bytes from offset 24 to 31 unread, which brings the state to the first
            // object.
            passOn(kType - kHeaderEnd, kType);
            return true;
        default:
            return false;
    }
    state_ += 4;
    return true;
}

// Words of image objects and of the two further object types.
bool KvdAmfParse::onObjectWord(std::uint32_t word) {
    echo(word);
    if (state_ == kBits) {
        bits_ = word;
        // Only the image object may be bilevel; the two other types must have 8 bits.
        const bool ok = objectClass_ == kImage ? (word == 8 || word == 1) : word == 8;
        if (!ok) return false;
        state_ = kColourSpace;
        return true;
    }
    if (state_ == kColourSpace) {
        if (objectClass_ == kImage) {
            if (bits_ == 8 && word == kGrey) {
                colourFlag_ = 0, imageKind_ = 2;
            } else if (bits_ == 8 && word == kYCbCr) {
                colourFlag_ = 1, imageKind_ = 3;
            } else if (bits_ == 1 && word == kInvertedGrey) {
                colourFlag_ = 0, imageKind_ = 1;
            } else {
                return false;
            }
        } else if (word == kRgb || word == kYCbCr) {
            // A colour second object marks the page as colour even over a grey image.
            if (objectClass_ == kSecond) colourFlag_ = 1;
        } else if (word != kGrey) {
            return false;
        }
        // The third object type has no compression check, so its words up to the data length are
        // passed on unread.
        if (objectClass_ == kThird) {
            passOn(kDataLength - kColourSpace - 4, kDataLength);
        } else {
            passOn(kCompression - kColourSpace - 4, kCompression);
        }
        return true;
    }
    if (state_ == kCompression) {
        const bool bilevelCode = word == kMH || word == kMMR;
        if (objectClass_ == kImage) {
            // The coding must suit the depth: MH or MMR for 1 bit, JPEG for 8 bits.
            if (!(bilevelCode && bits_ == 1) && !(word == kJpeg && bits_ == 8)) return false;
            if (mode_ == 1) dataKind_ = word == kMH ? 8 : word == kMMR ? 9 : 5;
        } else if (!bilevelCode) {
            return false;
        }
        passOn(kDataLength - kCompression - 4, kDataLength);
        return true;
    }
    return false;
}

// Accepts a preview whose sides lie within two pixels of the page scaled to 12.5 dpi. For 240
// pixels at 300 dpi, 240 * 12.5 / 300 + 0.5 is 10.5, cut to 10, so widths from 8 to 12 pass. A
// resolution of 0 is refused before the division.
bool KvdAmfParse::thumbnailFits() const {
    const auto expected = [](std::int64_t pixels, std::int64_t dpi, std::int64_t* out) {
        if (dpi <= 0) return false;
        const double e = static_cast<double>(pixels) * 12.5 / static_cast<double>(dpi) + 0.5;
        // Converting a double that does not fit an int is undefined, so the range is checked
        // before the cast.
        if (!(e < static_cast<double>(INT_MAX) + 1.0)) return false;
        *out = static_cast<int>(e);
        return true;
    };
    std::int64_t ew = 0, eh = 0;
    if (!expected(width_, xResolution_, &ew) || !expected(height_, yResolution_, &eh)) return false;
    const std::int64_t w = candidate_[kCandWidth], h = candidate_[kCandHeight];
    return w > 0 && h > 0 && w - ew <= kPreviewWithinPixels && ew - w <= kPreviewWithinPixels &&
           h - eh <= kPreviewWithinPixels && eh - h <= kPreviewWithinPixels;
}

// Words of a preview object; nothing of it reaches the main store.
bool KvdAmfParse::onThumbnailWord(std::uint32_t word) {
    switch (state_) {
        case kIconWidth:
            // Widths from 2^31 up turn negative here and then fail the test for a positive side in
            // thumbnailFits().
            candidate_[kCandWidth] = static_cast<std::int32_t>(word);
            state_ = kIconHeight;
            return true;
        case kIconHeight:
            candidate_[kCandHeight] = static_cast<std::int32_t>(word);
            if (!thumbnailFits()) {
                becomeSkipped(kDataLength - kIconHeight - 4, kDataLength);
            } else {
                skip(kBits - kIconHeight - 4, kBits);
            }
            return true;
        case kBits:
            bits_ = word;
            if (word != 8) {
                becomeSkipped(kDataLength - kBits - 4, kDataLength);
            } else {
                state_ = kColourSpace;
            }
            return true;
        case kColourSpace:
            candidate_[kCandColour] = word == kYCbCr || word == kRgb ? 1 : 0;
            candidate_[kCandYCbCr] = word == kYCbCr ? 1 : 0;
            candidate_[kCandChannels] = word == kGrey ? 1 : 3;
            if (word != kYCbCr && word != kRgb && word != kGrey) {
                becomeSkipped(kDataLength - kColourSpace - 4, kDataLength);
            } else {
                skip(kCompression - kColourSpace - 4, kCompression);
            }
            return true;
        case kCompression:
            // Only uncompressed previews are used; others are skipped without failing the stream.
            if (word != kNone) {
                becomeSkipped(kDataLength - kCompression - 4, kDataLength);
            } else {
                state_ = kRowBytes;
            }
            return true;
        case kRowBytes:
            iconRowBytes_ = word;
            state_ = kDataLength;
            return true;
        default:
            return false;
    }
}

bool KvdAmfParse::onDataLength(std::uint32_t word) {
    // Payloads are padded to four bytes: 99 becomes 102, then 100. The sum is done in 64 bits so
    // that 0xffffffff becomes 2^32 instead of wrapping to 0. The echoed word stays the unpadded
    // length.
    const std::int64_t padded = (static_cast<std::int64_t>(word) + 3) & ~std::int64_t{3};
    std::int64_t pending = kCopyMain;
    switch (objectClass_) {
        case kImage:
            echo(word);
            pending = mode_ == 1 ? kCopyRaw : kCopyMain;
            break;
        case kSecond:
        case kThird:
            echo(word);
            break;
        case kThumbnail:
            // Emptying the store first makes the last accepted preview the one that remains.
            if (icon_ != nullptr && icon_->reset() != 0) return false;
            pending = kCopyIcon;
            iconWidth_ = candidate_[kCandWidth];
            iconHeight_ = candidate_[kCandHeight];
            iconChannels_ = candidate_[kCandChannels];
            iconColour_ = candidate_[kCandColour];
            iconYCbCr_ = candidate_[kCandYCbCr];
            break;
        default:
            pending = kSkip;
            break;
    }
    // The payload, if there is one, is followed by the type word of the next object or by the
    // trailer mark.
    state_ = kType;
    if (padded > 0) {
        state_ |= pending;
        missing_ = padded;
    }
    return true;
}

// The main store lacks the previews, so its count is lowered by them: 3 objects with one preview
// become 2. A remainder of exactly 1 is refused. The state counts as complete only after the 8
// bytes that follow have been passed on.
bool KvdAmfParse::onTrailerWord(std::uint32_t word) {
    const std::int64_t objects = static_cast<std::int64_t>(word) - thumbnails_;
    if (objects == 1) return false;
    echo(static_cast<std::uint32_t>(objects));
    passOn(8, kComplete);
    return true;
}

}  // namespace kvdlib
