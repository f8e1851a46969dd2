/*
 * Builds lookup tables that pair bit codes with signed values for line coding. A table holds a
 * list of entries (code, length, value) and, for values from zero up, an index from the value to
 * its position in that list. Entries come either from counts per code length, with the codes
 * assigned in order, or from constant arrays that spell the codes as text. Both ways end in add(),
 * which keeps list and index in step. Exceptions caught while filling a table become a negative
 * status.code, and the factories at the end turn any status other than 1 into a null result.
 */
#include "kel/src/core/QVCCITT/public/QVHuffmanTable.h"

#include <cstring>

QVHuffmanTable::QVHuffmanTable(QVCCITTAllocator* allocator)
    : QVCCITTBase(allocator),
      length_counts(QVCCITTSTDAllocator<std::uint8_t>(allocator)),
      length_values(QVCCITTSTDAllocator<QVCCITTVector<std::uint8_t>>(allocator)),
      value_index(QVCCITTSTDAllocator<std::uint32_t>(allocator)) {
    create_code_list();
}

QVHuffmanTable::QVHuffmanTable(const QVCCITTVector<std::uint8_t>& counts,
                               const QVCCITTVector<QVCCITTVector<std::uint8_t>>& values,
                               QVCCITTAllocator* allocator)
    : QVHuffmanTable(allocator) {
    // The delegated constructor has already tried to allocate the code list. Stopping here on
    // failure leaves the table empty and guarantees a non-null list for the rest of the body.
    if (status.code != 1) {
        return;
    }
    try {
        length_counts = counts;
        length_values = values;
    } catch (...) {
        status.code = -1;
        return;
    }
    // Codes are numbered consecutively within one length, and the next number is shifted left by
    // one bit for the next length. With counts {0, 2, 1} the two 2-bit codes are 00 and 01, code
    // is then 2, and the shift makes the 3-bit code 100.
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < length_counts.size(); ++i) {
        code <<= 1;
        // The values may have fewer rows than there are counts, or a row may be shorter than its
        // count. The smaller number ends the inner loop, so neither vector is read past its end,
        // and code advances just for the values added.
        const std::size_t listed = i < length_values.size() ? length_values[i].size() : 0;
        for (std::size_t j = 0; j < length_counts[i] && j < listed; ++j) {
            add(length_values[i][j], code++, static_cast<std::uint32_t>(i + 1));
        }
    }
    // Taken from the list and not from the sum of the counts, since the two differ when a row of
    // values is short.
    code_count = static_cast<std::int32_t>(codes->size());
}

QVHuffmanTable::QVHuffmanTable(const QVHuffmanTable& other)
    : QVCCITTBase(other),
      codes(other.codes),
      code_count(other.code_count),
      index_size(other.index_size),
      length_counts(QVCCITTSTDAllocator<std::uint8_t>(other.allocator)),
      length_values(QVCCITTSTDAllocator<QVCCITTVector<std::uint8_t>>(other.allocator)),
      value_index(QVCCITTSTDAllocator<std::uint32_t>(other.allocator)) {
    // The vectors are built empty in the initializer list and filled here, so a failed allocation
    // ends in status -1 and not in an exception leaving the constructor.
    try {
        length_counts = other.length_counts;
        length_values = other.length_values;
        value_index = other.value_index;
    } catch (...) {
        status.code = -1;
    }
}

void QVHuffmanTable::create_code_list() {
    codes = QVCCITTSmartPointer<CodeList>(
        allocator, QVCCITTNew<CodeList>(allocator, QVCCITTSTDAllocator<QVHuffmanCode>(allocator)));
    // The failure is only recorded. The pointer stays null, which is why add() and
    // reserve_run_table() test it again before using it.
    if (codes.get() == nullptr) {
        status.code = -1;
    }
}

// Appends one entry and, for a value of zero or more, records its position in the index. Negative
// values such as the modes -3 to -1 are found through the list alone. Adding a value twice keeps
// both entries, with the index pointing to the later one. Nothing is returned, so a failure shows
// only in status.
void QVHuffmanTable::add(std::int32_t value, std::uint32_t code, std::uint32_t length) {
    if (codes.get() == nullptr) {
        status.code = -1;
        return;
    }
    try {
        codes->emplace_back(code, length, value);
        if (value >= 0) {
            if (value >= index_size) {
                // Slots created by the growth hold 0, which is also the position of the first
                // entry. Adding 128 right after 64 grows the index from 65 to 129 slots and leaves
                // 65 to 127 at 0, so a 0 alone does not show that a value has a code.
                value_index.resize(static_cast<std::size_t>(value) + 1, 0);
                // Set after the resize, so that an exception there leaves index_size equal to the
                // real size of the index.
                index_size = value + 1;
            }
            value_index[static_cast<std::size_t>(value)] =
                static_cast<std::uint32_t>(codes->size() - 1);
        }
    } catch (...) {
        status.code = -1;
    }
}

namespace {

// Codes as written in ITU-T T.4, one bit per character.
struct CodeText {
    // The first character is the highest bit of the code, and the string length is the code
    // length, so leading zeros count.
    const char* bits;
    // A run length in the run arrays, a mode number in mode_codes, or qvccitt_eol_value for the
    // end-of-line code.
    std::int32_t value;
};

// Turns the text into a number and a length. The length has to go along because numbers repeat:
// white runs 1 and 2, "000111" and "0111", both give 7 and differ only in their lengths 6 and 4.
void add_codes(QVHuffmanTable& table, const CodeText* codes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t code = 0;
        const std::size_t length = std::strlen(codes[i].bits);
        for (std::size_t b = 0; b < length; ++b) {
            // The shift binds tighter than the OR, so each bit enters at the low end: "1011"
            // passes through 1, 2, 5 and 11. The longest code here has 13 bits, well within the 32
            // of code.
            code = code << 1 | (codes[i].bits[b] == '1' ? 1u : 0u);
        }
        table.add(codes[i].value, code, static_cast<std::uint32_t>(length));
    }
}

// Takes the count from the array type, so a changed array cannot get out of step with its size.
template <std::size_t N>
void add_codes(QVHuffmanTable& table, const CodeText (&codes)[N]) {
    add_codes(table, codes, N);
}

// Room for the run codes up to 2560 at once, rather than growing the index code by code.
void reserve_run_table(QVHuffmanTable& table) {
    if (table.codes.get() == nullptr) {
        return;  // add() reports it
    }
    try {
        // 64 terminating codes, 27 make-up codes and the 14 shared ones make 105.
        table.codes->reserve(105);
        // One slot for each value from 0 to 2560. Reserving changes the capacity only, so
        // index_size still matches the contents.
        table.value_index.reserve(2561);
    } catch (...) {
        table.status.code = -1;
    }
}

// Runs of 0 to 63 pixels. A coded run ends with one of these, even when a make-up code has covered
// its whole length and 0 is left.
constexpr CodeText white_terminating[] = {
    {"00110101", 0},  {"000111", 1},    {"0111", 2},      {"1000", 3},      {"1011", 4},
    {"1100", 5},      {"1110", 6},      {"1111", 7},      {"10011", 8},     {"10100", 9},
    {"00111", 10},    {"01000", 11},    {"001000", 12},   {"000011", 13},   {"110100", 14},
    {"110101", 15},   {"101010", 16},   {"101011", 17},   {"0100111", 18},  {"0001100", 19},
    {"0001000", 20},  {"0010111", 21},  {"0000011", 22},  {"0000100", 23},  {"0101000", 24},
    {"0101011", 25},  {"0010011", 26},  {"0100100", 27},  {"0011000", 28},  {"00000010", 29},
    {"00000011", 30}, {"00011010", 31}, {"00011011", 32}, {"00010010", 33}, {"00010011", 34},
    {"00010100", 35}, {"00010101", 36}, {"00010110", 37}, {"00010111", 38}, {"00101000", 39},
    {"00101001", 40}, {"00101010", 41}, {"00101011", 42}, {"00101100", 43}, {"00101101", 44},
    {"00000100", 45}, {"00000101", 46}, {"00001010", 47}, {"00001011", 48}, {"01010010", 49},
    {"01010011", 50}, {"01010100", 51}, {"01010101", 52}, {"00100100", 53}, {"00100101", 54},
    {"01011000", 55}, {"01011001", 56}, {"01011010", 57}, {"01011011", 58}, {"01001010", 59},
    {"01001011", 60}, {"00110010", 61}, {"00110011", 62}, {"00110100", 63},
};

// Multiples of 64, sent before a terminating code. A white run of 200 is 192 + 8, that is "010111"
// followed by "10011".
constexpr CodeText white_makeup[] = {
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

// Black has its own codes because short black runs are the common ones: runs of 2 and 3 take just
// two bits.
constexpr CodeText black_terminating[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
};

// Same run lengths as white_makeup with different codes; runs from 1792 up use the shared array.
constexpr CodeText black_makeup[] = {
    {"0000001111", 64},      {"000011001000", 128},   {"000011001001", 192},
    {"000001011011", 256},   {"000000110011", 320},   {"000000110100", 384},
    {"000000110101", 448},   {"0000001101100", 512},  {"0000001101101", 576},
    {"0000001001010", 640},  {"0000001001011", 704},  {"0000001001100", 768},
    {"0000001001101", 832},  {"0000001110010", 896},  {"0000001110011", 960},
    {"0000001110100", 1024}, {"0000001110101", 1088}, {"0000001110110", 1152},
    {"0000001110111", 1216}, {"0000001010010", 1280}, {"0000001010011", 1344},
    {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Shared by both colours.
constexpr CodeText extended_makeup_and_eol[] = {
    {"00000001000", 1792},  {"00000001100", 1856},
    {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368},
    {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}, {"000000000001", qvccitt_eol_value},
};

// Values -3 to 3 are the vertical modes, giving the offset of a changing element from the one in
// the reference line, negative to the left. 4 is horizontal mode and 5 is pass mode.
constexpr CodeText mode_codes[] = {
    {"0000010", -3}, {"000010", -2}, {"010", -1}, {"1", 0},    {"011", 1},
    {"000011", 2},   {"0000011", 3}, {"001", 4},  {"0001", 5},
};

}  // namespace

// The order of the calls fixes the list positions: runs 0 to 63 sit at their own number, a make-up
// run of 64 * k sits at 63 + k, and the end-of-line code comes last at 104.
QVMHWhiteTable::QVMHWhiteTable(QVCCITTAllocator* allocator) : QVHuffmanTable(allocator) {
    reserve_run_table(*this);
    add_codes(*this, white_terminating);
    add_codes(*this, white_makeup);
    add_codes(*this, extended_makeup_and_eol);
}

QVMHBlackTable::QVMHBlackTable(QVCCITTAllocator* allocator) : QVHuffmanTable(allocator) {
    reserve_run_table(*this);
    add_codes(*this, black_terminating);
    add_codes(*this, black_makeup);
    add_codes(*this, extended_makeup_and_eol);
}

// The three negative modes come first in the list, so the index maps value 0 to position 3 and
// value 5 to position 8.
QVMRModeTable::QVMRModeTable(QVCCITTAllocator* allocator) : QVHuffmanTable(allocator) {
    add_codes(*this, mode_codes);
}

namespace {

// The table when it was built whole; else it is destroyed and the result is null.
template <class Table>
QVHuffmanTable* make_table(QVCCITTAllocator* allocator) {
    Table* table = QVCCITTNew<Table>(allocator, allocator);
    // A null table passes through unchanged. One that failed later is released through the
    // allocator that created it.
    if (table != nullptr && table->status.code != 1) {
        QVCCITTDelete(allocator, table);
        return nullptr;
    }
    return table;
}

}  // namespace

// The table is not kept here, so releasing it falls to the caller, with the same allocator.
QVHuffmanTable* QVCCITTTables::mh_white_table(QVCCITTAllocator* allocator) {
    return make_table<QVMHWhiteTable>(allocator);
}

QVHuffmanTable* QVCCITTTables::mh_black_table(QVCCITTAllocator* allocator) {
    return make_table<QVMHBlackTable>(allocator);
}

QVHuffmanTable* QVCCITTTables::mr_mode_table(QVCCITTAllocator* allocator) {
    return make_table<QVMRModeTable>(allocator);
}
