/*
 * Finds earlier matches in a sliding window with a tree whose leaves are text positions and whose
 * inner nodes mark where strings part. insert adds a position and reports its match; remove takes
 * one out and merges a node left with a single child. Ids from kDic up are leaves in link_ but
 * first-byte roots in nodes_, and ids 1 to kDic - 1 are inner nodes. Children are found through
 * hash chains in next_, which also holds the free list and the forwarding of replaced leaves.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdmatchtreeoriginal.h"

namespace kvdlib::testing {

namespace {

constexpr int kDic = KvdMatchTree::kDictionary;
constexpr int kMaxMatch = KvdMatchTree::kMaxMatch;
constexpr int kNodes = kDic + 256;
constexpr int kNil = 0;
constexpr std::uint16_t kPercolate = 0x8000;
// Chain heads sit in next_ behind the node ids, so a prev value may name a head or a node, and
// unlinking needs no special case for the first entry. A prev that names a head lies outside link_
// and may index only next_.
constexpr int kHeads = 2 * kDic;
constexpr int kLinks = 49152 / 2 - 1;
constexpr int kHeadCount = kLinks - kHeads;

int hashOf(int q, std::uint8_t c) {
    const std::uint32_t key = (static_cast<std::uint32_t>(q) << 8) | c;
    const std::uint64_t mixed = key * 0x9E3779B1u;
    // The product has wrapped to 32 bits, and this scales it to 0..kHeadCount - 1 without a
    // division: 0x80000000 lands halfway through the heads.
    return kHeads + static_cast<int>((mixed * kHeadCount) >> 32);
}

}  // namespace

KvdMatchTreeOriginal::KvdMatchTreeOriginal()
    : next_(kLinks, kNil), link_(2 * kDic, TreeLink{kNil, 0}), nodes_(kNodes, NodeRecord{}) {
    // Roots stand for one byte already matched, hence level 1.
    for (int i = kDic; i < kNodes; ++i) {
        nodes_[i].level = 1;
    }
    // Chains the inner nodes into the free list; the last one keeps kNil as its end.
    for (int i = 1; i < kDic - 1; ++i) {
        next_[i] = static_cast<std::uint16_t>(i + 1);
    }
}

// Follows the chain to the first entry whose parent is q; c takes part only through the hash. kNil
// means there is no such child.
int KvdMatchTreeOriginal::child(int q, std::uint8_t c) {
    int r = next_[hashOf(q, c)];
    link_[kNil].parent = static_cast<std::uint16_t>(q);  // sentinel ends the chain
    while (link_[r].parent != q) {
        r = next_[r];
    }
    return r;
}

void KvdMatchTreeOriginal::makeChild(int q, std::uint8_t c, int r) {
    const int h = hashOf(q, c);
    const int t = next_[h];
    next_[h] = static_cast<std::uint16_t>(r);
    next_[r] = static_cast<std::uint16_t>(t);
    link_[t].prev = static_cast<std::uint16_t>(r);
    link_[r].prev = static_cast<std::uint16_t>(h);
    link_[r].parent = static_cast<std::uint16_t>(q);
    ++nodes_[q].childCount;
}

// Puts a fresh inner node in old's place in its chain, then hangs old and pos below it by their
// first differing byte. For "abcd" against "abcx" the node has level 3, with children under 'd'
// and 'x'.
void KvdMatchTreeOriginal::split(const std::uint8_t* text, int pos, const Match& match, int old) {
    const int len = match.length;
    const int fresh = avail_;
    avail_ = next_[fresh];
    int t = link_[old].prev;
    link_[fresh].prev = static_cast<std::uint16_t>(t);
    next_[t] = static_cast<std::uint16_t>(fresh);
    t = next_[old];
    next_[fresh] = static_cast<std::uint16_t>(t);
    link_[t].prev = static_cast<std::uint16_t>(fresh);
    link_[fresh].parent = link_[old].parent;
    nodes_[fresh] = NodeRecord{static_cast<std::uint16_t>(pos), static_cast<std::uint8_t>(len), 0};
    makeChild(fresh, text[match.position + len], old);
    makeChild(fresh, text[pos + len], pos);
}

// Refreshes ancestors lazily. Flagged nodes take pos and lose the flag, and the first unflagged
// inner node takes pos with the flag set, which ends the walk. Roots never carry the flag, so the
// climb stops there at the latest.
void KvdMatchTreeOriginal::percolateInsert(int q, int pos) {
    int t = q;
    while ((nodes_[t].position & kPercolate) != 0) {
        nodes_[t].position = static_cast<std::uint16_t>(pos);
        t = link_[t].parent;
    }
    if (t < kDic) {
        nodes_[t].position = static_cast<std::uint16_t>(pos | kPercolate);
    }
}

// On entry match holds the previous position's result, on return the one for pos. When even two
// bytes find no child, only the length is set, to 1, and the match position keeps its old value.
void KvdMatchTreeOriginal::insert(const std::uint8_t* text, int pos, Match& match) {
    int len = match.length;
    int q;
    int r;
    if (len >= 4) {
        --len;
        // Dropping the first byte of the last match gives a known shorter one: 6 bytes matched at
        // position p mean 5 at p + 1. The search starts from that leaf instead of the root.
        r = (match.position + 1) | kDic;
        // A replaced leaf has parent kNil and its next_ names the successor, so this follows the
        // replacements to a live leaf.
        while ((q = link_[r].parent) == kNil) {
            r = next_[r];
        }
        while (nodes_[q].level >= len) {
            r = q;
            q = link_[q].parent;
        }
        percolateInsert(q, pos);
    } else {
        q = text[pos] + kDic;
        const std::uint8_t c = text[pos + 1];
        if ((r = child(q, c)) == kNil) {
            makeChild(q, c, pos);
            match.length = 1;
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
            limit = nodes_[r].level;
            matchPos = nodes_[r].position & ~kPercolate;
        }
        // A stored position at or above pos is from the window's previous lap, so its text lies
        // kDic lower: with pos at kDic + 5, a stored kDic + 9 is read at 9.
        if (matchPos >= pos) {
            matchPos -= kDic;
        }
        while (len < limit && text[pos + len] == text[matchPos + len]) {
            ++len;
        }
        if (len < limit) {
            match = Match{len, matchPos};
            split(text, pos, match, r);
            return;
        }
        if (len >= kMaxMatch) {
            break;
        }
        nodes_[r].position = static_cast<std::uint16_t>(pos);
        q = r;
        const std::uint8_t c = text[pos + len];
        if ((r = child(q, c)) == kNil) {
            match = Match{len, matchPos};
            makeChild(q, c, pos);
            return;
        }
        ++len;
    }
    match = Match{len, matchPos};
    // The strings agree for kMaxMatch bytes, so pos takes over the old leaf's place in the chain.
    // The old leaf gets parent kNil and a next_ link to pos, which remove and the loop over
    // replaced leaves rely on.
    int t = link_[r].prev;
    link_[pos].prev = static_cast<std::uint16_t>(t);
    next_[t] = static_cast<std::uint16_t>(pos);
    t = next_[r];
    next_[pos] = static_cast<std::uint16_t>(t);
    link_[t].prev = static_cast<std::uint16_t>(pos);
    link_[pos].parent = static_cast<std::uint16_t>(q);
    link_[r].parent = kNil;
    next_[r] = static_cast<std::uint16_t>(pos);
}

// Carries the most recent position seen up the ancestors, so they do not keep pointing at text
// leaving the window. Laps are evened out by subtracting kDic before comparing. As in
// percolateInsert, flagged nodes are cleared and the first unflagged inner node is flagged.
void KvdMatchTreeOriginal::percolateDelete(int r, int oldest, int pos) {
    int s = oldest;
    int q = link_[r].parent;
    int u;
    while (((u = nodes_[q].position) & kPercolate) != 0) {
        u &= ~kPercolate;
        if (u >= pos) {
            u -= kDic;
        }
        if (u > s) {
            s = u;
        }
        nodes_[q].position = static_cast<std::uint16_t>(s | kDic);
        q = link_[q].parent;
    }
    if (q < kDic) {
        if (u >= pos) {
            u -= kDic;
        }
        if (u > s) {
            s = u;
        }
        nodes_[q].position = static_cast<std::uint16_t>(s | kDic | kPercolate);
    }
}

void KvdMatchTreeOriginal::remove(const std::uint8_t* text, int pos) {
    // The leaf was already replaced by a newer equal string, or was not in the tree.
    if (link_[pos].parent == kNil) {
        return;
    }
    int r = link_[pos].prev;
    int s = next_[pos];
    next_[r] = static_cast<std::uint16_t>(s);
    link_[s].prev = static_cast<std::uint16_t>(r);
    r = link_[pos].parent;
    link_[pos].parent = kNil;
    // Roots stay even when empty, and the short circuit leaves their count alone. An inner node
    // with two or more children left also stays.
    if (r >= kDic || --nodes_[r].childCount > 1) {
        return;
    }
    int t = nodes_[r].position & ~kPercolate;
    if (t >= pos) {
        t -= kDic;
    }
    percolateDelete(r, t, pos);
    // One child is left; the byte at r's level in r's recorded text leads to it. It leaves its own
    // chain, then takes r's place and parent.
    s = child(r, text[t + nodes_[r].level]);
    t = link_[s].prev;
    int u = next_[s];
    next_[t] = static_cast<std::uint16_t>(u);
    link_[u].prev = static_cast<std::uint16_t>(t);
    t = link_[r].prev;
    next_[t] = static_cast<std::uint16_t>(s);
    link_[s].prev = static_cast<std::uint16_t>(t);
    t = next_[r];
    link_[t].prev = static_cast<std::uint16_t>(s);
    next_[s] = static_cast<std::uint16_t>(t);
    link_[s].parent = link_[r].parent;
    link_[r].parent = kNil;
    // r goes to the front of the free list, where split takes its next node.
    next_[r] = static_cast<std::uint16_t>(avail_);
    avail_ = r;
}

}  // namespace kvdlib::testing
