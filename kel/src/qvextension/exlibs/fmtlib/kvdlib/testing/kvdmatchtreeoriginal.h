#pragma once

#include <cstdint>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/source/kvdmatchtree.h"

namespace kvdlib::testing {

// Test only: the match tree as it was first written, whose choices among equally long matches
// fix the compressed bytes. Its node records hold no parent or children, so removing a node
// left with one child searches that child in the chains; KvdMatchTree must find every match it
// finds.
class KvdMatchTreeOriginal {
public:
    using Match = KvdMatchTree::Match;

    KvdMatchTreeOriginal();

    void remove(const std::uint8_t* text, int pos);
    void insert(const std::uint8_t* text, int pos, Match& match);

private:
    struct TreeLink {
        std::uint16_t parent;
        std::uint16_t prev;
    };
    struct NodeRecord {
        std::uint16_t position;  // bit 15: still to be percolated upwards
        std::uint8_t level;
        std::uint8_t childCount;
    };

    int child(int q, std::uint8_t c);
    void makeChild(int q, std::uint8_t c, int r);
    void split(const std::uint8_t* text, int pos, const Match& match, int old);
    void percolateInsert(int q, int pos);
    void percolateDelete(int r, int oldest, int pos);

    std::vector<std::uint16_t> next_;
    std::vector<TreeLink> link_;
    std::vector<NodeRecord> nodes_;
    int avail_ = 1;
};

}  // namespace kvdlib::testing
