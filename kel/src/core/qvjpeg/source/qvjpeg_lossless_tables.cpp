// Optimised lossless tables: one DHT table per component built from its 17 category counts.
#include <algorithm>
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_lossless.h"

namespace qvjpeg {

// Lengths 2 to 14 for categories 0 to 16; not a table of the standard's annex.
const std::uint8_t _defaultLengthTableForLossless[16] = {0, 2, 2, 3, 1, 1, 1, 1,
                                                         1, 1, 1, 1, 1, 1, 0, 0};
const std::uint8_t _defaultValueTableForLossless[17] = {0, 1,  2,  3,  4,  5,  6,  7, 8,
                                                        9, 10, 11, 12, 13, 14, 15, 16};

namespace {

constexpr int kCategories = 17;

struct Node {
    std::int32_t symbol;
    std::uint64_t count;
};

// Code lengths of the standard's procedure: a reserved code point (a pseudo-symbol of count 1)
// keeps every code from being all 1-bits, and lengths are limited to 16.
void reserved_point_lengths(const std::uint32_t* counts, int* lengths) {
    constexpr int kSymbols = kCategories + 1;
    std::uint64_t freq[kSymbols];
    int others[kSymbols];
    int size[kSymbols] = {};
    for (int k = 0; k < kCategories; ++k) freq[k] = counts[k];
    freq[kCategories] = 1;
    std::fill(others, others + kSymbols, -1);
    for (;;) {
        int c1 = -1, c2 = -1;
        for (int i = 0; i < kSymbols; ++i) {
            if (freq[i] == 0) continue;
            if (c1 < 0 || freq[i] <= freq[c1]) {
                c2 = c1;
                c1 = i;
            } else if (c2 < 0 || freq[i] <= freq[c2]) {
                c2 = i;
            }
        }
        if (c2 < 0) break;
        freq[c1] += freq[c2];
        freq[c2] = 0;
        for (++size[c1]; others[c1] >= 0; ++size[c1]) c1 = others[c1];
        others[c1] = c2;
        for (++size[c2]; others[c2] >= 0; ++size[c2]) c2 = others[c2];
    }
    std::copy(size, size + kCategories, lengths);
    lengths[kCategories] = size[kCategories];
}

void limit_to_16(int* bits /* 33 counts by length */) {
    for (int i = 32; i > 16; --i) {
        while (bits[i] > 0) {
            int j = i - 2;
            while (bits[j] == 0) --j;
            bits[i] -= 2;
            bits[i - 1] += 1;
            bits[j + 1] += 2;
            bits[j] -= 1;
        }
    }
}

void build_with_reserved_point(const std::uint32_t* counts, std::uint8_t* bits_out,
                               std::uint8_t* values) {
    int lengths[kCategories + 1];
    reserved_point_lengths(counts, lengths);
    int bits[33] = {};
    for (int k = 0; k <= kCategories; ++k) ++bits[lengths[k]];
    limit_to_16(bits);
    // The reserved point is dropped from the longest length.
    int longest = 16;
    while (bits[longest] == 0) --longest;
    --bits[longest];
    for (int l = 1; l <= 16; ++l) bits_out[l - 1] = static_cast<std::uint8_t>(bits[l]);
    // Symbols by code length, shortest first (ties by symbol) as the standard sorts them.
    int order[kCategories];
    for (int k = 0; k < kCategories; ++k) order[k] = k;
    std::stable_sort(order, order + kCategories,
                     [&](int a, int b) { return lengths[a] < lengths[b]; });
    std::copy(order, order + kCategories, values);
}

// Stable exchange sort by count, ascending.
void sort_leaf(Node* first, Node* last) {
    for (Node* start = first; start < last; ++start) {
        for (Node* p = last; p > start; --p) {
            if (p->count < (p - 1)->count) std::swap(*p, *(p - 1));
        }
    }
}

// Ascending symbol order.
void sort_value(Node* first, Node* last) {
    std::sort(first, last + 1, [](const Node& a, const Node& b) { return a.symbol < b.symbol; });
}

}  // namespace

int encodeHuffmanRawTableInitForLossless(const std::uint32_t* counts, std::uint8_t* bits,
                                         std::uint8_t* values) {
    if (std::all_of(counts, counts + kCategories, [](std::uint32_t c) { return c > 0; })) {
        build_with_reserved_point(counts, bits, values);
        return kOk;
    }
    // A category's code is 16 minus the merge step in which it is first merged.
    Node leaves[kCategories];
    for (int k = 0; k < kCategories; ++k) leaves[k] = {k, counts[k]};
    sort_leaf(leaves, leaves + kCategories - 1);
    Node current[kCategories];
    std::copy(leaves, leaves + kCategories, current);
    int lengths[kCategories] = {};
    for (int s = 0; s < 16; ++s) {
        const int n = kCategories - s;
        sort_leaf(current, current + n - 1);
        for (int m = 0; m < 2; ++m) {
            if (current[m].symbol >= 0) lengths[current[m].symbol] = 16 - s;
        }
        const Node merged{-1, current[0].count + current[1].count};
        std::copy(current + 2, current + n, current + 1);
        current[0] = merged;
    }
    for (int k = 0; k < kCategories; ++k) {
        if (leaves[k].count != 0) ++bits[lengths[leaves[k].symbol] - 1];
    }
    int next = 0, from = kCategories - 1;
    for (int l = 1; l <= 16; ++l) {
        if (bits[l - 1] == 0) continue;
        Node group[kCategories];
        for (int j = 0; j < bits[l - 1]; ++j) group[j] = leaves[from--];
        sort_value(group, group + bits[l - 1] - 1);
        for (int j = 0; j < bits[l - 1]; ++j)
            values[next++] = static_cast<std::uint8_t>(group[j].symbol);
    }
    return kOk;
}

}  // namespace qvjpeg
