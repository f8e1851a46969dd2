#pragma once

#include <cstdint>

namespace kvdlib {

class KvdAllocator;

// The LZSS dictionary of the -lh4- compressor: a PATRICIA tree over the strings starting at each
// position of the 4096-byte dictionary. Positions run from 4096 to 8191 in the window; one at or
// after the position being inserted lies a dictionary further back. An internal node keeps the
// position of a string through it, propagated upwards lazily; which of several equally long
// matches is found depends on that, so the compressed bytes do too.
class KvdMatchTree {
public:
    static constexpr int kDictionary = 4096;
    static constexpr int kMaxMatch = 256;

    struct Match {
        int length;
        int position;
    };

    int allocate(KvdAllocator& allocator);  // 0, or -1 when a block was refused
    void release(KvdAllocator& allocator);
    void reset();

    // Removes the string at pos that has left the dictionary.
    void remove(int pos);
    // Inserts the string at pos. match holds the previous position's match on entry (its length
    // may have been clipped) and the longest earlier match of this one on return.
    void insert(const std::uint8_t* text, int pos, Match& match);

private:
    // Per node, leaf or internal: its parent and the previous entry of its child chain, kept
    // together since the tree's steps mostly touch both.
    struct TreeLink {
        std::uint16_t parent;
        std::uint16_t prev;
    };
    // Per internal node and root. The walks up the tree read the level or position and the
    // parent, so an internal node's parent is here too, beside the one in its link.
    struct NodeRecord {
        std::uint16_t position;  // bit 15: still to be percolated upwards
        std::uint8_t level;
        std::uint8_t childCount;
        std::uint16_t children;  // the XOR of the children: the last one when one is left
        std::uint16_t parent;
    };

    static constexpr int kNil = 0;
    static constexpr int kNodes = kDictionary + 256;
    static constexpr std::uint16_t kPercolate = 0x8000;
    // Heads of the child chains, behind the 8192 node links: one per hash of the node (internal
    // or root) and the byte, as many as keep the links one entry below 49152 bytes, the
    // compressor's largest block. A chain may hold children of several nodes; the lookup
    // compares the parent.
    static constexpr int kHeads = 2 * kDictionary;
    static constexpr int kLinks = 49152 / 2 - 1;
    static constexpr int kHeadCount = kLinks - kHeads;

    static int hashOf(int q, std::uint8_t c);
    int child(int q, std::uint8_t c);
    void makeChild(int q, std::uint8_t c, int r);
    void split(const std::uint8_t* text, int pos, const Match& match, int old);
    void replaceLeaf(int q, int old, int pos);
    void percolateInsert(int q, int pos);
    void percolateDelete(int r, int oldest, int pos);
    void removeNode(int r, int pos);

    std::uint16_t* next_ = nullptr;
    TreeLink* link_ = nullptr;
    NodeRecord* nodes_ = nullptr;
    int avail_ = 0;
};

// The tree's arrays are read through locals: a store of a byte field may alias any member, which
// would reload the member pointers after it. The steps are inlined into the compressor's parse.

[[gnu::always_inline]] inline int KvdMatchTree::hashOf(int q, std::uint8_t c) {
    const std::uint32_t key = (static_cast<std::uint32_t>(q) << 8) | c;
    const std::uint64_t mixed = key * 0x9E3779B1u;
    return kHeads + static_cast<int>((mixed * kHeadCount) >> 32);
}

[[gnu::always_inline]] inline int KvdMatchTree::child(int q, std::uint8_t c) {
    const std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    int r = next[hashOf(q, c)];
    link[kNil].parent = static_cast<std::uint16_t>(q);  // sentinel ends the chain
    while (link[r].parent != q) {
        r = next[r];
    }
    return r;
}

[[gnu::always_inline]] inline void KvdMatchTree::makeChild(int q, std::uint8_t c, int r) {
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

// A new internal node at the match's length takes old's place; old and pos become its children.
[[gnu::always_inline]] inline void KvdMatchTree::split(const std::uint8_t* text, int pos,
                                                       const Match& match, int old) {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    NodeRecord* const nodes = nodes_;
    const int len = match.length;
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
    nodes[fresh] = NodeRecord{static_cast<std::uint16_t>(pos), static_cast<std::uint8_t>(len), 0, 0,
                              static_cast<std::uint16_t>(parent)};
    const std::uint8_t oldByte = text[match.position + len];
    const std::uint8_t newByte = text[pos + len];
    makeChild(fresh, oldByte, old);
    if (old < kDictionary) {
        nodes[old].parent = static_cast<std::uint16_t>(fresh);
    }
    makeChild(fresh, newByte, pos);
}

// A full-length match: the new position pos replaces the older leaf under q.
[[gnu::always_inline]] inline void KvdMatchTree::replaceLeaf(int q, int old, int pos) {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    int t = link[old].prev;
    link[pos].prev = static_cast<std::uint16_t>(t);
    next[t] = static_cast<std::uint16_t>(pos);
    t = next[old];
    next[pos] = static_cast<std::uint16_t>(t);
    link[t].prev = static_cast<std::uint16_t>(pos);
    link[pos].parent = static_cast<std::uint16_t>(q);
    nodes_[q].children ^= static_cast<std::uint16_t>(old ^ pos);
    link[old].parent = kNil;
    next[old] = static_cast<std::uint16_t>(pos);  // lets a later search find the replacement
}

[[gnu::always_inline]] inline void KvdMatchTree::percolateInsert(int q, int pos) {
    NodeRecord* const nodes = nodes_;
    int t = q;
    while ((nodes[t].position & kPercolate) != 0) {
        nodes[t].position = static_cast<std::uint16_t>(pos);
        t = nodes[t].parent;
    }
    if (t < kDictionary) {
        nodes[t].position = static_cast<std::uint16_t>(pos | kPercolate);
    }
}

[[gnu::always_inline]] inline void KvdMatchTree::insert(const std::uint8_t* text, int pos,
                                                        Match& match) {
    const TreeLink* const link = link_;
    NodeRecord* const nodes = nodes_;
    int len = match.length;
    int q;
    int r;
    if (len >= 4) {
        // The match continues from the previous position's: start below its node.
        --len;
        r = (match.position + 1) | kDictionary;
        while ((q = link[r].parent) == kNil) {
            r = next_[r];
        }
        while (nodes[q].level >= len) {
            r = q;
            q = nodes[q].parent;
        }
        percolateInsert(q, pos);
    } else {
        q = text[pos] + kDictionary;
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
        if (r >= kDictionary) {
            limit = kMaxMatch;
            matchPos = r;
        } else {
            limit = nodes[r].level;
            matchPos = nodes[r].position & ~kPercolate;
        }
        if (matchPos >= pos) {
            matchPos -= kDictionary;
        }
        const std::uint8_t* t1 = text + pos;
        const std::uint8_t* t2 = text + matchPos;
        while (len < limit && t1[len] == t2[len]) {
            ++len;
        }
        match = Match{len, matchPos};
        if (len < limit) {
            split(text, pos, match, r);
            return;
        }
        if (len >= kMaxMatch) {
            replaceLeaf(q, r, pos);
            return;
        }
        nodes[r].position = static_cast<std::uint16_t>(pos);
        q = r;
        const std::uint8_t c = t1[len];
        if ((r = child(q, c)) == kNil) {
            makeChild(q, c, pos);
            return;
        }
        ++len;
    }
}

[[gnu::always_inline]] inline void KvdMatchTree::percolateDelete(int r, int oldest, int pos) {
    NodeRecord* const nodes = nodes_;
    int s = oldest;
    int q = nodes[r].parent;
    int u;
    while (((u = nodes[q].position) & kPercolate) != 0) {
        u &= ~kPercolate;
        if (u >= pos) {
            u -= kDictionary;
        }
        if (u > s) {
            s = u;
        }
        nodes[q].position = static_cast<std::uint16_t>(s | kDictionary);
        q = nodes[q].parent;
    }
    if (q < kDictionary) {
        if (u >= pos) {
            u -= kDictionary;
        }
        if (u > s) {
            s = u;
        }
        nodes[q].position = static_cast<std::uint16_t>(s | kDictionary | kPercolate);
    }
}

// The internal node r keeps one child: the child takes its place and r is free again.
[[gnu::always_inline]] inline void KvdMatchTree::removeNode(int r, int pos) {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    NodeRecord* const nodes = nodes_;
    int t = nodes[r].position & ~kPercolate;
    if (t >= pos) {
        t -= kDictionary;
    }
    percolateDelete(r, t, pos);
    const int s = nodes[r].children;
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
    if (s < kDictionary) {
        nodes[s].parent = static_cast<std::uint16_t>(parent);
    }
    nodes[parent].children ^= static_cast<std::uint16_t>(r ^ s);
    link[r].parent = kNil;
    next[r] = static_cast<std::uint16_t>(avail_);
    avail_ = r;
}

[[gnu::always_inline]] inline void KvdMatchTree::remove(int pos) {
    std::uint16_t* const next = next_;
    TreeLink* const link = link_;
    NodeRecord* const nodes = nodes_;
    if (link[pos].parent == kNil) {
        return;
    }
    const int prev = link[pos].prev;
    const int after = next[pos];
    next[prev] = static_cast<std::uint16_t>(after);
    link[after].prev = static_cast<std::uint16_t>(prev);
    const int r = link[pos].parent;
    link[pos].parent = kNil;
    if (r >= kDictionary) {
        return;
    }
    nodes[r].children ^= static_cast<std::uint16_t>(pos);
    if (--nodes[r].childCount > 1) {
        return;
    }
    removeNode(r, pos);
}

}  // namespace kvdlib
