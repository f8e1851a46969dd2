#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdwrqencprivateorg.h"

#include <cstring>
#include <initializer_list>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdallocator.h"

namespace kvdlib {

namespace {

constexpr int kDic = KvdWRQEncPrivateOrg::kDictionary;
constexpr int kWindow = 2 * kDic + KvdWRQEncPrivateOrg::kMaxMatch;
constexpr int kChunk = 4096;
constexpr int kNodes = kDic + 256;
constexpr int kThreshold = 3;
constexpr int kNil = 0;
constexpr std::uint16_t kPercolate = 0x8000;
constexpr unsigned long kLargestSymbolBuffer = 49152;
constexpr unsigned long kSmallestSymbolBuffer = 4096;
constexpr long kPaused = KvdWRQEncPrivateOrg::kOutputBlock;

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

// Heads of the child chains, behind the 8192 node links: one per hash of the node (internal or
// root) and the byte, as many as keep the links one entry below the symbol buffer's size. A
// chain may hold children of several nodes; the lookup compares the parent.
constexpr int kHeads = 2 * kDic;
constexpr int kLinks = static_cast<int>(kLargestSymbolBuffer / 2) - 1;
constexpr int kHeadCount = kLinks - kHeads;

inline int hashOf(int q, std::uint8_t c) {
    const std::uint32_t key = (static_cast<std::uint32_t>(q) << 8) | c;
    const std::uint64_t mixed = key * 0x9E3779B1u;
    return kHeads + static_cast<int>((mixed * kHeadCount) >> 32);
}

}  // namespace

int KvdWRQEncPrivateOrg::initialize() {
    text_ = static_cast<std::uint8_t*>(kvdlib_calloc(allocator_, kWindow));
    next_ = static_cast<std::uint16_t*>(kvdlib_calloc(allocator_, kLinks * 2));
    link_ = static_cast<TreeLink*>(kvdlib_calloc(allocator_, 2 * kDic * sizeof(TreeLink)));
    nodes_ = static_cast<NodeRecord*>(kvdlib_calloc(allocator_, kNodes * sizeof(NodeRecord)));
    if (text_ == nullptr || next_ == nullptr || link_ == nullptr || nodes_ == nullptr) {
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
    for (void* p :
         {static_cast<void*>(text_), static_cast<void*>(next_), static_cast<void*>(link_),
          static_cast<void*>(nodes_), static_cast<void*>(buf_), static_cast<void*>(chunk_),
          static_cast<void*>(out_)}) {
        if (p != nullptr) {
            kvdlib_free(allocator_, p);
        }
    }
    text_ = chunk_ = out_ = buf_ = nullptr;
    next_ = nullptr;
    link_ = nullptr;
    nodes_ = nullptr;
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
    emitSymbol_ = -1;
    delivered_ = failed_ = held_ = flushed_ = false;
    std::memset(cFreq_, 0, sizeof cFreq_);
    std::memset(pFreq_, 0, sizeof pFreq_);
    std::memset(tFreq_, 0, sizeof tFreq_);
    initDictionary();
    std::memset(text_ + kDic + kMaxMatch, ' ', kDic);
    state_ = kStart;
}

// ---- dictionary: a PATRICIA tree over the strings starting at each window position ----

void KvdWRQEncPrivateOrg::initDictionary() {
    for (int i = kDic; i < kNodes; ++i) {
        nodes_[i].level = 1;
        nodes_[i].position = kNil;
    }
    for (int i = kDic; i < 2 * kDic; ++i) {
        link_[i].parent = kNil;
    }
    avail_ = 1;
    for (int i = 1; i < kDic - 1; ++i) {
        next_[i] = static_cast<std::uint16_t>(i + 1);
    }
    next_[kDic - 1] = kNil;
    for (int i = 2 * kDic; i < kLinks; ++i) {
        next_[i] = kNil;
    }
}

// The tree's arrays are read through locals: a store of a byte field may alias any member, which
// would reload the member pointers after it.

[[gnu::always_inline]] inline int KvdWRQEncPrivateOrg::child(int q, std::uint8_t c) {
    const std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    int r = next[hashOf(q, c)];
    link[kNil].parent = static_cast<std::uint16_t>(q);  // sentinel ends the chain
    while (link[r].parent != q) {
        r = next[r];
    }
    return r;
}

[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::makeChild(int q, std::uint8_t c, int r) {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    const int h = hashOf(q, c);
    const int t = next[h];
    next[h] = static_cast<std::uint16_t>(r);
    next[r] = static_cast<std::uint16_t>(t);
    link[t].prev = static_cast<std::uint16_t>(r);
    link[r].prev = static_cast<std::uint16_t>(h);
    link[r].parent = static_cast<std::uint16_t>(q);
    ++nodes_[q].childCount;
    nodes_[q].children ^= static_cast<std::uint16_t>(r);
}

[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::split(int old) {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    NodeRecord* const nodes = nodes_;
    const std::uint8_t* const text = text_;
    const int pos = pos_;
    const int len = matchLen_;
    const int fresh = avail_;
    avail_ = next[fresh];
    int t = link[old].prev;
    link[fresh].prev = static_cast<std::uint16_t>(t);
    next[t] = static_cast<std::uint16_t>(fresh);
    t = next[old];
    next[fresh] = static_cast<std::uint16_t>(t);
    link[t].prev = static_cast<std::uint16_t>(fresh);
    const int parent = link[old].parent;
    link[fresh].parent = static_cast<std::uint16_t>(parent);
    nodes[parent].children ^= static_cast<std::uint16_t>(old ^ fresh);
    nodes[fresh] = NodeRecord{static_cast<std::uint16_t>(pos), static_cast<std::uint8_t>(len), 0,
                              0, static_cast<std::uint16_t>(parent)};
    const std::uint8_t oldByte = text[matchPos_ + len];
    const std::uint8_t newByte = text[pos + len];
    makeChild(fresh, oldByte, old);
    if (old < kDic) {
        nodes[old].parent = static_cast<std::uint16_t>(fresh);
    }
    makeChild(fresh, newByte, pos);
}

[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::percolateInsert(int q) {
    NodeRecord* const nodes = nodes_;
    const auto pos = static_cast<std::uint16_t>(pos_);
    int t = q;
    while ((nodes[t].position & kPercolate) != 0) {
        nodes[t].position = pos;
        t = nodes[t].parent;
    }
    if (t < kDic) {
        nodes[t].position = static_cast<std::uint16_t>(pos | kPercolate);
    }
}

// Inserts the string at pos_ and leaves its longest earlier match in matchLen_ and matchPos_.
[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::insertNode() {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    NodeRecord* const nodes = nodes_;
    const std::uint8_t* const text = text_;
    const int pos = pos_;
    int len = matchLen_;
    int q;
    int r;
    if (len >= 4) {
        // The match continues from the previous position's: start below its node.
        --len;
        r = (matchPos_ + 1) | kDic;
        while ((q = link[r].parent) == kNil) {
            r = next[r];
        }
        while (nodes[q].level >= len) {
            r = q;
            q = nodes[q].parent;
        }
        percolateInsert(q);
    } else {
        q = text[pos] + kDic;
        const std::uint8_t c = text[pos + 1];
        if ((r = child(q, c)) == kNil) {
            makeChild(q, c, pos);
            matchLen_ = 1;
            return;
        }
        len = 2;
    }
    int matchPos;
    for (;;) {
        int limit;
        if (r >= kDic) {
            limit = kMaxMatch;
            matchPos = r;
        } else {
            limit = nodes[r].level;
            matchPos = nodes[r].position & ~kPercolate;
        }
        if (matchPos >= pos) {
            matchPos -= kDic;
        }
        const std::uint8_t* t1 = text + pos;
        const std::uint8_t* t2 = text + matchPos;
        while (len < limit && t1[len] == t2[len]) {
            ++len;
        }
        if (len < limit) {
            matchLen_ = len;
            matchPos_ = matchPos;
            split(r);
            return;
        }
        if (len >= kMaxMatch) {
            break;
        }
        nodes[r].position = static_cast<std::uint16_t>(pos);
        q = r;
        const std::uint8_t c = t1[len];
        if ((r = child(q, c)) == kNil) {
            matchLen_ = len;
            matchPos_ = matchPos;
            makeChild(q, c, pos);
            return;
        }
        ++len;
    }
    matchLen_ = len;
    matchPos_ = matchPos;
    // A full-length match: the new position replaces the older leaf.
    int t = link[r].prev;
    link[pos].prev = static_cast<std::uint16_t>(t);
    next[t] = static_cast<std::uint16_t>(pos);
    t = next[r];
    next[pos] = static_cast<std::uint16_t>(t);
    link[t].prev = static_cast<std::uint16_t>(pos);
    link[pos].parent = static_cast<std::uint16_t>(q);
    nodes[q].children ^= static_cast<std::uint16_t>(r ^ pos);
    link[r].parent = kNil;
    next[r] = static_cast<std::uint16_t>(pos);  // lets a later search find the replacement
}

[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::percolateDelete(int r, int oldest) {
    NodeRecord* const nodes = nodes_;
    const int pos = pos_;
    int s = oldest;
    int q = nodes[r].parent;
    int u;
    while (((u = nodes[q].position) & kPercolate) != 0) {
        u &= ~kPercolate;
        if (u >= pos) {
            u -= kDic;
        }
        if (u > s) {
            s = u;
        }
        nodes[q].position = static_cast<std::uint16_t>(s | kDic);
        q = nodes[q].parent;
    }
    if (q < kDic) {
        if (u >= pos) {
            u -= kDic;
        }
        if (u > s) {
            s = u;
        }
        nodes[q].position = static_cast<std::uint16_t>(s | kDic | kPercolate);
    }
}

// Removes the position leaving the dictionary (the one 4096 behind pos_).
[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::deleteNode() {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    NodeRecord* const nodes = nodes_;
    const int pos = pos_;
    if (link[pos].parent == kNil) {
        return;
    }
    int r = link[pos].prev;
    int s = next[pos];
    next[r] = static_cast<std::uint16_t>(s);
    link[s].prev = static_cast<std::uint16_t>(r);
    r = link[pos].parent;
    link[pos].parent = kNil;
    if (r >= kDic) {
        return;
    }
    nodes[r].children ^= static_cast<std::uint16_t>(pos);
    if (--nodes[r].childCount > 1) {
        return;
    }
    // r keeps one child: the child takes its place.
    int t = nodes[r].position & ~kPercolate;
    if (t >= pos) {
        t -= kDic;
    }
    percolateDelete(r, t);
    s = nodes[r].children;
    t = link[s].prev;
    int u = next[s];
    next[t] = static_cast<std::uint16_t>(u);
    link[u].prev = static_cast<std::uint16_t>(t);
    t = link[r].prev;
    next[t] = static_cast<std::uint16_t>(s);
    link[s].prev = static_cast<std::uint16_t>(t);
    t = next[r];
    link[t].prev = static_cast<std::uint16_t>(s);
    next[s] = static_cast<std::uint16_t>(t);
    const int parent = nodes[r].parent;
    link[s].parent = static_cast<std::uint16_t>(parent);
    if (s < kDic) {
        nodes[s].parent = static_cast<std::uint16_t>(parent);
    }
    nodes[parent].children ^= static_cast<std::uint16_t>(r ^ s);
    link[r].parent = kNil;
    next[r] = static_cast<std::uint16_t>(avail_);
    avail_ = r;
}

// False when the window must slide first; the caller then resumes after slide().
[[gnu::always_inline]] inline bool KvdWRQEncPrivateOrg::stepForward() {
    --remainder_;
    if (++pos_ == 2 * kDic) {
        return false;
    }
    deleteNode();
    insertNode();
    return true;
}

// ---- window and parse ----

void KvdWRQEncPrivateOrg::firstFill(int n) {
    std::memset(text_ + kDic + kMaxMatch, ' ', kDic);
    std::memmove(text_, text_ + kDic, kDic + kMaxMatch);
    std::memcpy(text_ + kDic + kMaxMatch, chunk_, static_cast<std::size_t>(n));
    remainder_ = n;
    pos_ = kDic + kMaxMatch;
    matchLen_ = 0;
    insertNode();
    clipMatch();
    phase_ = Phase::top;
}

void KvdWRQEncPrivateOrg::slide(int n) {
    std::memmove(text_, text_ + kDic, kDic + kMaxMatch);
    std::memcpy(text_ + kDic + kMaxMatch, chunk_, static_cast<std::size_t>(n));
    remainder_ += n;
    pos_ = kDic;
    deleteNode();
    insertNode();
}

[[gnu::always_inline]] inline void KvdWRQEncPrivateOrg::clipMatch() {
    if (matchLen_ > remainder_) {
        matchLen_ = remainder_;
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

long KvdWRQEncPrivateOrg::runParse() {
    for (;;) {
        switch (phase_) {
            case Phase::top:
                if (remainder_ <= 0 || failed_) {
                    state_ = kInputExhausted;
                    return 0;
                }
                lastLen_ = matchLen_;
                lastPos_ = matchPos_;
                if (!stepForward()) {
                    phase_ = Phase::decide;
                    state_ = kNeedsInput;
                    return 0;
                }
                [[fallthrough]];
            case Phase::decide:
                clipMatch();
                if (matchLen_ > lastLen_ || lastLen_ < kThreshold) {
                    phase_ = Phase::top;
                    if (output(text_[pos_ - 1], 0)) {
                        state_ = kPausedInLiteral;
                        return kPaused;
                    }
                } else {
                    skip_ = lastLen_ - 1;
                    phase_ = Phase::skip;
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
