#pragma once

#include <bit>
#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdmatchtree.h"

namespace kvdlib {

class KvdAllocator;

// Worker of KvdWRQEncodePublic: LZSS over the match tree of the 4096-byte dictionary, coded in
// static Huffman blocks of the -lh4- method. Every step is resumable: the parse waits for input
// at each window slide, and block emission pauses after each delivered output block.
class KvdWRQEncPrivateOrg {
public:
    explicit KvdWRQEncPrivateOrg(KvdAllocator& allocator) : allocator_(allocator) {}

    int initialize();
    void terminate();
    void startEncoder(KvdWRQCallback callback, void* context);
    long encodeBuffer(const void* data, unsigned long size);
    long endEncoder();
    std::int64_t getCount() const { return count_; }
    std::uint64_t getCheckSum() const { return checksum_ ^ wordsChecksum(folded_, outFill_); }

    int state() const { return state_; }
    unsigned long symbolBufferSize() const { return bufSize_; }

    static constexpr int kDictionary = KvdMatchTree::kDictionary;
    static constexpr int kMaxMatch = KvdMatchTree::kMaxMatch;
    static constexpr int kLiterals = 510;
    static constexpr int kLengthCodes = 19;
    static constexpr int kDistanceClasses = 13;
    static constexpr long kOutputBlock = 1024;
    // A match: two codes of at most 16 bits and 11 distance bits, after up to 7 pending bits.
    static constexpr long kLongestSymbolBytes = 7;

private:
    enum class Phase { top, decide, skip };

    // Window and parse.
    bool stepForward();
    long compressStep();
    void firstFill(int n);
    void slide(int n);
    long runParse();
    long resume();
    void clipMatch();

    // Symbols and blocks.
    bool output(unsigned c, unsigned p);
    bool outputInNewGroup(unsigned c, unsigned p);
    void startGroup();
    void storeSymbol(unsigned c, unsigned p);
    bool resumeOutput();
    bool sendBlock();
    void writeBlockHeader();
    bool continueBlock();
    bool encodeSymbolsWithRoom();
    void encodeSymbolAt();
    void finishBlock();

    // Huffman codes.
    int makeTree(int n, std::uint16_t* freq, std::uint8_t* len, std::uint16_t* code);
    void downHeap(int i, const std::uint16_t* freq);
    void countLengths(int node, int depth, int n);
    void makeLengths(int root, int n, std::uint8_t* len, const std::uint16_t* order);
    void makeCodes(int n, const std::uint8_t* len, std::uint16_t* code);
    void countLengthFrequencies();
    void writeLengthList(int n, int countBits, int special);
    void writeLiteralLengths();
    void writeSingle(int countBits, int valueBits, int symbol);
    void encodeDistance(unsigned p);

    // Bits and bytes.
    void putBits(int n, unsigned x);
    void flushBits();
    void emitByte(std::uint8_t b);
    void emitByteSlow(std::uint8_t b);
    int makeRoom();
    void storeByte(std::uint8_t b);
    void resetOutput();
    std::uint64_t wordsChecksum(long from, long to) const;
    long finishStream();
    long handOverRest();

    KvdAllocator& allocator_;

    std::uint8_t* text_ = nullptr;
    std::uint8_t* chunk_ = nullptr;
    int chunkFill_ = 0;
    std::uint8_t* out_ = nullptr;
    long outFill_ = 0;
    long outCap_ = 0;
    std::uint8_t* buf_ = nullptr;
    unsigned long bufSize_ = 0;
    std::uint16_t bufPos_ = 0;
    KvdMatchTree tree_;

    std::uint16_t cFreq_[2 * kLiterals - 1] = {};
    std::uint16_t pFreq_[2 * kDistanceClasses - 1] = {};
    std::uint16_t tFreq_[2 * kLengthCodes - 1] = {};
    std::uint8_t cLen_[kLiterals] = {};
    std::uint16_t cCode_[kLiterals] = {};
    std::uint8_t ptLen_[kLengthCodes] = {};
    std::uint16_t ptCode_[kLengthCodes] = {};
    std::int16_t heap_[kLiterals + 1] = {};
    int heapSize_ = 0;
    std::uint16_t left_[2 * kLiterals - 1] = {};
    std::uint16_t right_[2 * kLiterals - 1] = {};
    std::uint16_t lenCount_[17] = {};

    std::uint32_t bitBuf_ = 0;
    int bitCount_ = 0;

    std::int64_t accepted_ = 0;
    std::int64_t moved_ = 0;
    std::int64_t count_ = 0;
    std::uint64_t checksum_ = 0;  // over the output blocks already handed over or reused
    long folded_ = 0;             // output-block bytes already in checksum_

    int pos_ = 0;
    int remainder_ = 0;
    KvdMatchTree::Match match_{0, 0};
    int lastLen_ = 0;
    int lastPos_ = 0;
    int skip_ = 0;
    Phase phase_ = Phase::top;

    std::uint8_t outputMask_ = 0;
    std::uint16_t groupPos_ = 0;
    std::uint16_t symbolCount_ = 0;
    unsigned pendingC_ = 0;
    unsigned pendingP_ = 0;

    int emitSymbol_ = -1;
    int emitSize_ = 0;
    std::uint16_t emitBufPos_ = 0;
    std::uint8_t emitFlags_ = 0;

    bool delivered_ = false;
    bool failed_ = false;
    bool held_ = false;  // a byte met a refused block and waits for the next hand-over
    std::uint8_t heldByte_ = 0;
    long refusal_ = 0;
    bool flushed_ = false;
    int state_ = 0;

    KvdWRQCallback callback_ = nullptr;
    void* context_ = nullptr;
};

// Stores one literal (c < 256) or match (c = length + 253, p = distance - 1); true when sending
// the full buffer paused. Once per parse decision: the symbols inside a flag group stay inline.
inline bool KvdWRQEncPrivateOrg::output(unsigned c, unsigned p) {
    outputMask_ = static_cast<std::uint8_t>(outputMask_ >> 1);
    if (outputMask_ == 0) {
        return outputInNewGroup(c, p);
    }
    storeSymbol(c, p);
    return false;
}

inline void KvdWRQEncPrivateOrg::storeSymbol(unsigned c, unsigned p) {
    buf_[bufPos_++] = static_cast<std::uint8_t>(c);
    ++cFreq_[c];
    ++symbolCount_;
    if (c >= 256) {
        buf_[groupPos_] |= outputMask_;
        buf_[bufPos_++] = static_cast<std::uint8_t>(p >> 8);
        buf_[bufPos_++] = static_cast<std::uint8_t>(p);
        ++pFreq_[std::bit_width(p)];  // the distance class
    }
}

// The bit writer runs once or twice per symbol: the common case, a byte that fits into the
// output block, stays inline.
inline void KvdWRQEncPrivateOrg::emitByte(std::uint8_t b) {
    if (outFill_ < outCap_ && !held_ && !failed_) {
        out_[outFill_++] = b;
        ++count_;
        return;
    }
    emitByteSlow(b);
}

// Locals: a store through out_ may alias any member, which would reload them per byte.
inline void KvdWRQEncPrivateOrg::putBits(int n, unsigned x) {
    const std::uint32_t bits = (bitBuf_ << n) | (x & ((1u << n) - 1));
    int count = bitCount_ + n;
    while (count >= 8) {
        count -= 8;
        emitByte(static_cast<std::uint8_t>(bits >> count));
    }
    bitBuf_ = bits;
    bitCount_ = count;
}

}  // namespace kvdlib
