/*
 * Compresses input given in pieces, in steps that can be resumed. Bytes gather in a chunk, full
 * chunks enter a sliding window, and a lazy parse over the match tree passes literals and matches
 * to the block coder. After initialize() and startEncoder() come the encodeBuffer() calls, then
 * endEncoder(); terminate() releases the buffers. state_ tells why the parse stopped and phase_
 * where it goes on. Coded bytes collect in one output block, which goes to the callback and into
 * the checksum before it is reused.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdwrqencprivateorg.h"

#include <cstring>
#include <initializer_list>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace kvdlib {

namespace {

constexpr int kDic = KvdWRQEncPrivateOrg::kDictionary;
constexpr int kWindow = 2 * kDic + KvdWRQEncPrivateOrg::kMaxMatch;
// slide() copies a chunk behind kDic + kMaxMatch kept bytes, so a chunk larger than kDic would run
// past the window's end.
constexpr int kChunk = 4096;
constexpr int kThreshold = 3;
constexpr unsigned long kLargestSymbolBuffer = 49152;
constexpr unsigned long kSmallestSymbolBuffer = 4096;
constexpr long kPaused = KvdWRQEncPrivateOrg::kOutputBlock;

// The order matters, because the code tests ranges: kStart to kNeedsInputInMatch can take a chunk,
// and from kFlushing on no more input is accepted.
enum State {
    kStart = 1,
    kNeedsInput = 2,
    kNeedsInputInMatch = 3,
    kPausedInLiteral = 4,
    kPausedInMatch = 5,
    kInputExhausted = 6,
    kFlushing = 7,
    kFinished = 8,
    kFinishedAfterFailure = 9,
};

}  // namespace

int KvdWRQEncPrivateOrg::initialize() {
    text_ = static_cast<std::uint8_t*>(kvdlib_calloc(allocator_, kWindow));
    if (text_ == nullptr || tree_.allocate(allocator_) != 0) {
        return -1;
    }
    // A short buffer only makes the blocks smaller.
    for (unsigned long size = kLargestSymbolBuffer; size >= kSmallestSymbolBuffer;
         size = size / 10 * 9) {
        buf_ = static_cast<std::uint8_t*>(kvdlib_calloc(allocator_, size));
        if (buf_ != nullptr) {
            bufSize_ = size;
            break;
        }
    }
    if (buf_ == nullptr) {
        return -1;
    }
    chunk_ = static_cast<std::uint8_t*>(kvdlib_calloc(allocator_, kChunk));
    out_ = static_cast<std::uint8_t*>(kvdlib_calloc(allocator_, kOutputBlock));
    if (chunk_ == nullptr || out_ == nullptr) {
        return -1;
    }
    outCap_ = kOutputBlock;
    return 0;
}

void KvdWRQEncPrivateOrg::terminate() {
    for (void* p : {static_cast<void*>(text_), static_cast<void*>(buf_), static_cast<void*>(chunk_),
                    static_cast<void*>(out_)}) {
        if (p != nullptr) {
            kvdlib_free(allocator_, p);
        }
    }
    tree_.release(allocator_);
    text_ = chunk_ = out_ = buf_ = nullptr;
    bufSize_ = 0;
}

void KvdWRQEncPrivateOrg::startEncoder(KvdWRQCallback callback, void* context) {
    callback_ = callback;
    context_ = context;
    accepted_ = moved_ = count_ = 0;
    checksum_ = 0;
    folded_ = 0;
    bitBuf_ = 0;
    bitCount_ = 0;
    bufPos_ = 0;
    outputMask_ = 0;
    symbolCount_ = 0;
    chunkFill_ = 0;
    outFill_ = 0;
    // A negative value means that no block is half sent; finishStream() relies on this.
    emitSymbol_ = -1;
    delivered_ = failed_ = held_ = flushed_ = false;
    std::memset(cFreq_, 0, sizeof cFreq_);
    std::memset(pFreq_, 0, sizeof pFreq_);
    std::memset(tFreq_, 0, sizeof tFreq_);
    tree_.reset();
    std::memset(text_ + kDic + kMaxMatch, ' ', kDic);
    state_ = kStart;
}

// False when the window must slide first; the caller then resumes after slide().
[[gnu::always_inline]] inline bool KvdWRQEncPrivateOrg::stepForward() {
    // The step is counted even when the window must slide, so slide() adds just the new bytes and
    // does the skipped remove and insert.
    --remainder_;
    if (++pos_ == 2 * kDic) {
        return false;
    }
    tree_.remove(pos_);
    tree_.insert(text_, pos_, match_);
    return true;
}

// ---- window and parse ----

void KvdWRQEncPrivateOrg::firstFill(int n) {
    std::memset(text_ + kDic + kMaxMatch, ' ', kDic);
    std::memmove(text_, text_ + kDic, kDic + kMaxMatch);
    std::memcpy(text_ + kDic + kMaxMatch, chunk_, static_cast<std::size_t>(n));
    remainder_ = n;
    pos_ = kDic + kMaxMatch;
    match_.length = 0;
    tree_.insert(text_, pos_, match_);
    clipMatch();
    phase_ = Phase::top;
}

// pos_ was 2 * kDic, so after the move kDic names the same byte. Once the input has ended n is 0,
// and the slide only makes room to parse the kept look-ahead.
void KvdWRQEncPrivateOrg::slide(int n) {
    std::memmove(text_, text_ + kDic, kDic + kMaxMatch);
    std::memcpy(text_ + kDic + kMaxMatch, chunk_, static_cast<std::size_t>(n));
    remainder_ += n;
    pos_ = kDic;
    tree_.remove(pos_);
    tree_.insert(text_, pos_, match_);
}

// Window bytes past the end of the input are left from earlier fills. A match may run into them,
// so its length is cut to the real input.
[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::clipMatch() {
    if (match_.length > remainder_) {
        match_.length = remainder_;
    }
}

// Moves the input chunk into the window and parses until more input is needed (0), the parse
// ends (0) or a delivered block pauses it (the block size).
long KvdWRQEncPrivateOrg::compressStep() {
    if (state_ >= kFlushing) {
        return -1;
    }
    const int n = chunkFill_;
    chunkFill_ = 0;
    moved_ += n;
    switch (state_) {
        case kStart:
            firstFill(n);
            break;
        case kNeedsInput:
            slide(n);
            phase_ = Phase::decide;
            break;
        case kNeedsInputInMatch:
            slide(n);
            phase_ = Phase::skip;
            break;
        default:
            return 0;  // the parse has ended: nothing more is coded
    }
    return runParse();
}

// Lazy matching: a match is coded only if the next position has no longer one. top saves the match
// and steps on, decide codes a literal or the saved match, and skip walks over the rest of that
// match. phase_ is set before each output() because a pause leaves the loop there and resume()
// continues from phase_.
long KvdWRQEncPrivateOrg::runParse() {
    for (;;) {
        switch (phase_) {
            case Phase::top:
                if (remainder_ <= 0 || failed_) {
                    state_ = kInputExhausted;
                    return 0;
                }
                lastLen_ = match_.length;
                lastPos_ = match_.position;
                if (!stepForward()) {
                    phase_ = Phase::decide;
                    state_ = kNeedsInput;
                    return 0;
                }
                [[fallthrough]];
            case Phase::decide:
                clipMatch();
                if (match_.length > lastLen_ || lastLen_ < kThreshold) {
                    phase_ = Phase::top;
                    if (output(text_[pos_ - 1], 0)) {
                        state_ = kPausedInLiteral;
                        return kPaused;
                    }
                } else {
                    // One step is already done: a match of 3 starting at 100 is decided at pos_
                    // 101, and two more steps reach 103.
                    skip_ = lastLen_ - 1;
                    phase_ = Phase::skip;
                    // The match starts at pos_ - 1, so its distance less one is pos_ - lastPos_ -
                    // 2. The mask corrects a slide in between: with lastPos_ 8000 and a start at
                    // 8191, pos_ is now 4096, and -3906 becomes 190, which is 191 - 1. Length 3
                    // becomes symbol 256, the first after the literals.
                    if (output(static_cast<unsigned>(lastLen_ + 256 - kThreshold),
                               static_cast<unsigned>(pos_ - lastPos_ - 2) & (kDic - 1))) {
                        state_ = kPausedInMatch;
                        return kPaused;
                    }
                }
                break;
            case Phase::skip:
                while (skip_ > 0) {
                    --skip_;
                    if (!stepForward()) {
                        state_ = kNeedsInputInMatch;
                        return 0;
                    }
                }
                clipMatch();
                phase_ = Phase::top;
                break;
        }
    }
}

long KvdWRQEncPrivateOrg::resume() {
    if (resumeOutput()) {
        return kPaused;
    }
    return runParse();
}

// Input is coded in full chunks: of 5000 bytes, 4096 are parsed and 904 wait. A positive result is
// the number of bytes taken when a delivered block paused the parse; the caller passes the rest
// again.
long KvdWRQEncPrivateOrg::encodeBuffer(const void* data, unsigned long size) {
    if (state_ < kStart || state_ >= kFlushing || (data == nullptr && size != 0)) {
        return -1;
    }
    if ((state_ == kPausedInLiteral || state_ == kPausedInMatch) && resume() > 0) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    unsigned long taken = 0;
    while (taken < size) {
        const unsigned long room = static_cast<unsigned long>(kChunk - chunkFill_);
        const unsigned long n = size - taken < room ? size - taken : room;
        std::memcpy(chunk_ + chunkFill_, bytes + taken, n);
        chunkFill_ += static_cast<int>(n);
        taken += n;
        accepted_ += static_cast<std::int64_t>(n);
        if (chunkFill_ == kChunk && compressStep() != 0) {
            return static_cast<long>(taken);
        }
    }
    return 0;
}

// Must be called again while the result is positive. When the sink refuses the last bytes, its
// negative value is returned and state_ stays kFlushing, so another call retries.
long KvdWRQEncPrivateOrg::endEncoder() {
    switch (state_) {
        case kFinished:
        case kFinishedAfterFailure:
            return 0;
        case kFlushing:
            return finishStream();
        case kPausedInLiteral:
        case kPausedInMatch:
            if (resume() > 0) {
                return kPaused;
            }
            break;
        default:
            if (state_ < kStart) {
                return -1;
            }
            break;
    }
    // What is left in the chunk, then the look-ahead, which may take further slides.
    while (state_ >= kStart && state_ <= kNeedsInputInMatch) {
        if (compressStep() > 0) {
            return kPaused;
        }
    }
    if (state_ == kPausedInLiteral || state_ == kPausedInMatch) {
        return kPaused;
    }
    if (failed_) {
        state_ = kFinishedAfterFailure;
        return 0;
    }
    // Set before sendBlock(), so that the call after a pause goes to finishStream() and does not
    // start the block anew.
    state_ = kFlushing;
    if (sendBlock()) {
        return kPaused;
    }
    return finishStream();
}

long KvdWRQEncPrivateOrg::finishStream() {
    if (emitSymbol_ >= 0 && continueBlock()) {
        return kPaused;
    }
    if (!flushed_) {
        flushBits();
        flushed_ = true;
    }
    return handOverRest();
}

// A held byte follows the full block that was refused, so that block must go first. A refusal
// keeps the bytes for a retry; a partly taken block fails the stream.
long KvdWRQEncPrivateOrg::handOverRest() {
    if (held_ && !failed_) {
        if (makeRoom() == 0) {
            return refusal_;
        }
        if (!failed_) {
            held_ = false;
            storeByte(heldByte_);
        }
    }
    if (!failed_ && callback_ != nullptr && outFill_ > 0) {
        const long taken = callback_(context_, out_, static_cast<unsigned long>(outFill_));
        if (taken < 0) {
            return taken;
        }
        if (taken < outFill_) {
            failed_ = true;
        } else {
            resetOutput();
        }
    }
    state_ = failed_ ? kFinishedAfterFailure : kFinished;
    return 0;
}

// ---- output bytes ----

void KvdWRQEncPrivateOrg::flushBits() {
    if (bitCount_ > 0) {
        // The pending bits move to the top of the byte and zeros fill the rest: 101 becomes
        // 10100000.
        emitByte(static_cast<std::uint8_t>(bitBuf_ << (8 - bitCount_)));
        bitCount_ = 0;
    }
}

// Hands the full output block over: 1 when it is free again, 0 when the sink refused it (it
// stays for the next byte), -1 when the sink took only part of it (the stream has failed).
int KvdWRQEncPrivateOrg::makeRoom() {
    if (callback_ == nullptr) {
        resetOutput();
        return 1;
    }
    const long taken = callback_(context_, out_, static_cast<unsigned long>(outFill_));
    if (taken < 0) {
        refusal_ = taken;
        return 0;
    }
    if (taken < outFill_) {
        failed_ = true;
        return -1;
    }
    delivered_ = true;
    resetOutput();
    return 1;
}

void KvdWRQEncPrivateOrg::storeByte(std::uint8_t b) {
    out_[outFill_++] = b;
    ++count_;
}

// The checksum's four-byte groups count from the stream's first byte; an output block is reused
// only when full (1024 bytes, whole groups) or at the stream's end, so the groups of the block
// are folded in just before it is emptied.
void KvdWRQEncPrivateOrg::resetOutput() {
    checksum_ ^= wordsChecksum(folded_, outFill_);
    outFill_ = 0;
    folded_ = 0;
}

// XOR of little-endian words, each sign-extended to 64 bits: bytes 00 00 00 80 contribute
// 0xFFFFFFFF80000000. An incomplete last group is left out, so 10 bytes give the words at 0 and 4.
std::uint64_t KvdWRQEncPrivateOrg::wordsChecksum(long from, long to) const {
    std::uint64_t sum = 0;
    for (long i = from; i + 4 <= to; i += 4) {
        const std::uint32_t word = static_cast<std::uint32_t>(out_[i]) |
                                   static_cast<std::uint32_t>(out_[i + 1]) << 8 |
                                   static_cast<std::uint32_t>(out_[i + 2]) << 16 |
                                   static_cast<std::uint32_t>(out_[i + 3]) << 24;
        sum ^=
            static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(word)));
    }
    return sum;
}

// A byte that meets a refused block is kept, not dropped, so the stream stays whole; a second
// refusal in a row fails the stream.
void KvdWRQEncPrivateOrg::emitByteSlow(std::uint8_t b) {
    if (failed_) {
        return;
    }
    if (held_) {
        if (makeRoom() != 1) {
            failed_ = true;
            return;
        }
        held_ = false;
        // The held byte is older than b and must enter the stream first.
        storeByte(heldByte_);
    }
    if (outFill_ == outCap_) {
        const int room = makeRoom();
        if (room == 0) {
            held_ = true;
            heldByte_ = b;
            return;
        }
        if (room < 0) {
            return;
        }
    }
    storeByte(b);
}

}  // namespace kvdlib
