// Symbol buffer, block emission and the static Huffman codes of KvdWRQEncPrivateOrg.
#include <bit>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdwrqencprivateorg.h"

namespace kvdlib {

namespace {

constexpr int kNC = KvdWRQEncPrivateOrg::kLiterals;
constexpr int kNT = KvdWRQEncPrivateOrg::kLengthCodes;
constexpr int kNP = KvdWRQEncPrivateOrg::kDistanceClasses;
// Width in bits of the literal list's entry count, of a lone literal and of the count for the
// longest zero runs.
constexpr int kCBits = 9;
constexpr int kTBits = 5;
constexpr int kPBits = 4;
constexpr int kSpecialT = 3;

int bitLength(unsigned v) { return static_cast<int>(std::bit_width(v)); }

}  // namespace

// ---- symbol buffer ----

// The first symbol of a flag group: the block is sent first when the buffer is nearly full.
// True when sending paused; the symbol is then stored on resumption.
bool KvdWRQEncPrivateOrg::outputInNewGroup(unsigned c, unsigned p) {
    // A full group takes one flag byte and eight matches of three bytes, 25 in all. Below bufSize_
    // - 24 those still fit, so the room is checked once per group and not per symbol.
    if (bufPos_ >= bufSize_ - 24) {
        // Kept before sending, because a pause leaves this call; resumeOutput stores the pair once
        // the block is out.
        pendingC_ = c;
        pendingP_ = p;
        if (sendBlock()) {
            return true;
        }
    }
    startGroup();
    storeSymbol(c, p);
    return false;
}

bool KvdWRQEncPrivateOrg::resumeOutput() {
    if (continueBlock()) {
        return true;
    }
    startGroup();
    storeSymbol(pendingC_, pendingP_);
    return false;
}

void KvdWRQEncPrivateOrg::startGroup() {
    // The flag byte is reserved ahead of its symbols, and the emitting side reads its bits from
    // the top down.
    outputMask_ = 0x80;
    groupPos_ = bufPos_++;
    buf_[groupPos_] = 0;
}

// ---- blocks ----

bool KvdWRQEncPrivateOrg::sendBlock() {
    // The header needs the symbol count and frequencies that finishBlock clears, and it leaves
    // behind the code tables the symbols are written with.
    writeBlockHeader();
    emitSize_ = symbolCount_;
    emitSymbol_ = 0;
    emitBufPos_ = 0;
    return continueBlock();
}

// A count of zero announces a lone symbol. makeTree gives that symbol length zero, so its
// occurrences take no bits.
void KvdWRQEncPrivateOrg::writeSingle(int countBits, int valueBits, int symbol) {
    putBits(countBits, 0);
    putBits(valueBits, static_cast<unsigned>(symbol));
}

// The order matters: ptLen_ and ptCode_ first hold the code for the literal lengths and are then
// rebuilt for the distances. writeLiteralLengths must run before that second build, and the
// distance code must come last because the symbols use it.
void KvdWRQEncPrivateOrg::writeBlockHeader() {
    putBits(16, symbolCount_);
    const int root = makeTree(kNC, cFreq_, cLen_, cCode_);
    if (root >= kNC) {
        countLengthFrequencies();
        const int tRoot = makeTree(kNT, tFreq_, ptLen_, ptCode_);
        if (tRoot >= kNT) {
            writeLengthList(kNT, kTBits, kSpecialT);
        } else {
            writeSingle(kTBits, kTBits, tRoot);
        }
        writeLiteralLengths();
    } else {
        writeSingle(kTBits, kTBits, 0);
        writeSingle(kCBits, kCBits, root);
    }
    const int pRoot = makeTree(kNP, pFreq_, ptLen_, ptCode_);
    if (pRoot >= kNP) {
        writeLengthList(kNP, kPBits, -1);
    } else {
        writeSingle(kPBits, kPBits, pRoot);
    }
}

// Emits the block's symbols; pauses (true) before the next one once a block was delivered.
bool KvdWRQEncPrivateOrg::continueBlock() {
    for (;;) {
        if (failed_) {
            break;
        }
        // Tested before the end of the block, so a hand-over during the last symbol still pauses;
        // the next call then finds nothing left and finishes.
        if (delivered_) {
            delivered_ = false;
            return true;
        }
        if (emitSymbol_ >= emitSize_) {
            break;
        }
        if (!encodeSymbolsWithRoom()) {
            encodeSymbolAt();
        }
    }
    finishBlock();
    return false;
}

// The symbols that fit while the output block keeps room for the longest one: no hand-over can
// fall inside them, so the bit writer works on locals. False when not even one fitted.
bool KvdWRQEncPrivateOrg::encodeSymbolsWithRoom() {
    if (held_ || failed_ || outFill_ > outCap_ - kLongestSymbolBytes) {
        return false;
    }
    std::uint8_t* const out = out_;
    const std::uint8_t* const buf = buf_;
    const long last = outCap_ - kLongestSymbolBytes;
    const long start = outFill_;
    long fill = start;
    std::uint32_t bits = bitBuf_;
    int count = bitCount_;
    int symbol = emitSymbol_;
    const int size = emitSize_;
    unsigned at = emitBufPos_;
    std::uint8_t flags = emitFlags_;
    const auto put = [&](int n, unsigned x) {
        // Appends the low n bits of x and moves out whole bytes. With 6 bits waiting and n = 3,
        // one byte leaves and 1 bit stays; n = 0 adds nothing.
        bits = (bits << n) | (x & ((1u << n) - 1));
        count += n;
        while (count >= 8) {
            count -= 8;
            out[fill++] = static_cast<std::uint8_t>(bits >> count);
        }
    };
    while (symbol < size && fill <= last) {
        // One flag byte serves eight symbols, its top bit being the current one. Keeping the
        // shifted byte in emitFlags_ lets a later call go on in mid-group.
        flags = symbol % 8 == 0 ? buf[at++] : static_cast<std::uint8_t>(flags << 1);
        if ((flags & 0x80) != 0) {
            const unsigned c = buf[at] + 256u;
            const unsigned p = (static_cast<unsigned>(buf[at + 1]) << 8) | buf[at + 2];
            at += 3;
            put(cLen_[c], cCode_[c]);
            const int d = bitLength(p);
            put(ptLen_[d], ptCode_[d]);
            if (d > 1) {
                // The class already implies the top bit, so the rest follows: p = 19 has class 5,
                // and 19 & 15 = 3 goes out in 4 bits.
                put(d - 1, p & (0xFFFFu >> (17 - d)));
            }
        } else {
            const unsigned c = buf[at++];
            put(cLen_[c], cCode_[c]);
        }
        ++symbol;
    }
    bitBuf_ = bits;
    bitCount_ = count;
    outFill_ = fill;
    count_ += fill - start;
    emitSymbol_ = symbol;
    emitBufPos_ = static_cast<std::uint16_t>(at);
    emitFlags_ = flags;
    return true;
}

// Writes the same symbol format as encodeSymbolsWithRoom, but through putBits. The two must stay
// in step, or the bits would depend on where an output block happens to end.
void KvdWRQEncPrivateOrg::encodeSymbolAt() {
    if (emitSymbol_ % 8 == 0) {
        emitFlags_ = buf_[emitBufPos_++];
    } else {
        emitFlags_ = static_cast<std::uint8_t>(emitFlags_ << 1);
    }
    if ((emitFlags_ & 0x80) != 0) {
        const unsigned c = buf_[emitBufPos_] + 256u;
        const unsigned p =
            (static_cast<unsigned>(buf_[emitBufPos_ + 1]) << 8) | buf_[emitBufPos_ + 2];
        emitBufPos_ = static_cast<std::uint16_t>(emitBufPos_ + 3);
        putBits(cLen_[c], cCode_[c]);
        encodeDistance(p);
    } else {
        const unsigned c = buf_[emitBufPos_++];
        putBits(cLen_[c], cCode_[c]);
    }
    ++emitSymbol_;
}

void KvdWRQEncPrivateOrg::encodeDistance(unsigned p) {
    const int c = bitLength(p);
    putBits(ptLen_[c], ptCode_[c]);
    if (c > 1) {
        putBits(c - 1, p & (0xFFFFu >> (17 - c)));
    }
}

void KvdWRQEncPrivateOrg::finishBlock() {
    // Entries past kNC and kNP hold makeTree's sums for inner nodes, which the next build
    // overwrites before it reads them.
    std::memset(cFreq_, 0, kNC * sizeof cFreq_[0]);
    std::memset(pFreq_, 0, kNP * sizeof pFreq_[0]);
    symbolCount_ = 0;
    bufPos_ = 0;
    emitSymbol_ = -1;
}

// ---- code-length lists ----

void KvdWRQEncPrivateOrg::countLengthFrequencies() {
    // Zero runs must be split exactly as in writeLiteralLengths: a code used there but not counted
    // here would have length zero and vanish from the output.
    std::memset(tFreq_, 0, kNT * sizeof tFreq_[0]);
    int n = kNC;
    while (n > 0 && cLen_[n - 1] == 0) {
        --n;
    }
    int i = 0;
    while (i < n) {
        const int k = cLen_[i++];
        if (k != 0) {
            // Codes 0 to 2 stand for zero runs, so a length of 5 is counted as code 7.
            ++tFreq_[k + 2];
            continue;
        }
        int run = 1;
        while (i < n && cLen_[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            tFreq_[0] = static_cast<std::uint16_t>(tFreq_[0] + run);
        } else if (run <= 18) {
            ++tFreq_[1];
        } else if (run == 19) {
            // Code 1 covers 3 to 18 zeros and code 2 starts at 20, so 19 becomes a single zero and
            // a run of 18.
            ++tFreq_[0];
            ++tFreq_[1];
        } else {
            ++tFreq_[2];
        }
    }
}

void KvdWRQEncPrivateOrg::writeLengthList(int n, int countBits, int special) {
    while (n > 0 && ptLen_[n - 1] == 0) {
        --n;
    }
    putBits(countBits, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = ptLen_[i++];
        // Lengths up to 6 take three bits. Longer ones are a row of ones closed by a zero: 7 is
        // 1110 and 9 is 111110.
        if (k <= 6) {
            putBits(3, static_cast<unsigned>(k));
        } else {
            putBits(k - 3, (1u << (k - 3)) - 2);
        }
        // Zeros at positions 3 to 5 are folded into a two-bit count. A list of fewer than three
        // entries does not reach this point and has no such field.
        if (i == special) {
            while (i < 6 && ptLen_[i] == 0) {
                ++i;
            }
            putBits(2, static_cast<unsigned>(i - 3) & 3);
        }
    }
}

void KvdWRQEncPrivateOrg::writeLiteralLengths() {
    int n = kNC;
    while (n > 0 && cLen_[n - 1] == 0) {
        --n;
    }
    putBits(kCBits, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        const int k = cLen_[i++];
        if (k != 0) {
            putBits(ptLen_[k + 2], ptCode_[k + 2]);
            continue;
        }
        int run = 1;
        while (i < n && cLen_[i] == 0) {
            ++i;
            ++run;
        }
        if (run <= 2) {
            for (int j = 0; j < run; ++j) {
                putBits(ptLen_[0], ptCode_[0]);
            }
        } else if (run <= 18) {
            putBits(ptLen_[1], ptCode_[1]);
            putBits(4, static_cast<unsigned>(run - 3));
        } else if (run == 19) {
            putBits(ptLen_[0], ptCode_[0]);
            putBits(ptLen_[1], ptCode_[1]);
            putBits(4, 15);
        } else {
            putBits(ptLen_[2], ptCode_[2]);
            // A run of 100 zeros is sent as 80.
            putBits(kCBits, static_cast<unsigned>(run - 20));
        }
    }
}

// ---- Huffman tree ----

void KvdWRQEncPrivateOrg::downHeap(int i, const std::uint16_t* freq) {
    // Sifts entry i down a 1-based heap with the rarest node on top. It stops on equal
    // frequencies, so this comparison also decides how ties shape the tree and thus the output
    // bytes.
    const int k = heap_[i];
    int j;
    while ((j = 2 * i) <= heapSize_) {
        if (j < heapSize_ && freq[heap_[j]] > freq[heap_[j + 1]]) {
            ++j;
        }
        if (freq[k] <= freq[heap_[j]]) {
            break;
        }
        heap_[i] = heap_[j];
        i = j;
    }
    heap_[i] = static_cast<std::int16_t>(k);
}

void KvdWRQEncPrivateOrg::countLengths(int node, int depth, int n) {
    if (node < n) {
        ++lenCount_[depth < 16 ? depth : 16];
        return;
    }
    countLengths(left_[node], depth + 1, n);
    countLengths(right_[node], depth + 1, n);
}

void KvdWRQEncPrivateOrg::makeLengths(int root, int n, std::uint8_t* len,
                                      const std::uint16_t* order) {
    std::memset(lenCount_, 0, sizeof lenCount_);
    countLengths(root, 0, n);
    unsigned cum = 0;
    for (int i = 16; i > 0; --i) {
        // Adds up the leaves' shares in units of 1/65536. Depths 1, 2 and 2 give 32768 + 16384 +
        // 16384 = 65536, which the mask turns into 0; a remainder is the excess from depths cut
        // off at 16.
        cum += static_cast<unsigned>(lenCount_[i]) << (16 - i);
    }
    cum &= 0xFFFF;
    // Codes deeper than 16 bits: move leaves up until the lengths fit again.
    if (cum != 0) {
        lenCount_[16] = static_cast<std::uint16_t>(lenCount_[16] - cum);
        for (; cum != 0; --cum) {
            for (int i = 15; i > 0; --i) {
                // For one unit of excess, a leaf has left level 16 and the deepest leaf above that
                // level becomes two leaves one level down. The number of leaves stays the same and
                // the sum falls by one.
                if (lenCount_[i] != 0) {
                    --lenCount_[i];
                    lenCount_[i + 1] = static_cast<std::uint16_t>(lenCount_[i + 1] + 2);
                    break;
                }
            }
        }
    }
    for (int i = 16; i > 0; --i) {
        for (int k = lenCount_[i]; k > 0; --k) {
            // The order starts with the rarest symbol, so the longest lengths go to the rarest
            // symbols.
            len[*order++] = static_cast<std::uint8_t>(i);
        }
    }
}

void KvdWRQEncPrivateOrg::makeCodes(int n, const std::uint8_t* len, std::uint16_t* code) {
    std::uint16_t start[18];
    start[1] = 0;
    for (int i = 1; i <= 16; ++i) {
        // Relies on the counts makeLengths left in lenCount_. Lengths 1, 2 and 2 give start[2] =
        // (0 + 1) << 1 = 2, hence the codes 0, 10 and 11.
        start[i + 1] = static_cast<std::uint16_t>((start[i] + lenCount_[i]) << 1);
    }
    for (int i = 0; i < n; ++i) {
        code[i] = len[i] != 0 ? start[len[i]]++ : 0;
    }
}

// Builds the code of freq[0..n) into len and code; answers the root (a symbol below n when
// fewer than two symbols occur). freq needs room for 2n - 1 entries.
int KvdWRQEncPrivateOrg::makeTree(int n, std::uint16_t* freq, std::uint8_t* len,
                                  std::uint16_t* code) {
    heapSize_ = 0;
    // Makes symbol 0 the answer when no symbol occurs.
    heap_[1] = 0;
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i] != 0) {
            heap_[++heapSize_] = static_cast<std::int16_t>(i);
        }
    }
    if (heapSize_ < 2) {
        code[heap_[1]] = 0;
        return heap_[1];
    }
    for (int i = heapSize_ / 2; i >= 1; --i) {
        downHeap(i, freq);
    }
    std::uint16_t* order = code;  // leaf order, rarest first, until the codes replace it
    int avail = n;
    int k;
    do {
        const int i = heap_[1];
        if (i < n) {
            *order++ = static_cast<std::uint16_t>(i);
        }
        heap_[1] = heap_[heapSize_--];
        downHeap(1, freq);
        const int j = heap_[1];
        if (j < n) {
            *order++ = static_cast<std::uint16_t>(j);
        }
        k = avail++;
        freq[k] = static_cast<std::uint16_t>(freq[i] + freq[j]);
        // The second rarest node is still on top of the heap, so its parent replaces it in place.
        heap_[1] = static_cast<std::int16_t>(k);
        downHeap(1, freq);
        left_[k] = static_cast<std::uint16_t>(i);
        right_[k] = static_cast<std::uint16_t>(j);
    } while (heapSize_ > 1);
    // At this point code still holds the leaf order, so the lengths must be assigned before
    // makeCodes overwrites it.
    makeLengths(k, n, len, code);
    makeCodes(n, len, code);
    return k;
}

}  // namespace kvdlib
