// Huffman infos: canonical codes from the 16 code counts and the symbol values of a table.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// Assigns the canonical codes into a fresh code table; false when a count or a value does not
// fit the symbol space.
bool assign_codes(qvjpeg_huffman_code* table, const std::uint8_t* counts,
                  const std::uint8_t* values, std::int32_t symbol_space) {
    // Codes of one length are consecutive, and moving to the next length appends a zero bit. With
    // counts 0, 2, 1 the two codes of length 2 are 00 and 01, then 2 shifted left gives 100 for
    // length 3.
    std::uint64_t code = 0;
    std::int32_t k = 0;
    for (int length = 1; length <= 16; ++length) {
        code <<= 1;
        for (int i = 0; i < counts[length - 1]; ++i) {
            // The bound on k is tested first, so at most symbol_space entries of values are read.
            // A false return leaves the table partly filled, and _makeHuffmanInfo then frees it.
            if (k >= symbol_space || values[k] >= symbol_space) return false;
            table[values[k]] = {length, code & 0xFFFF};
            ++code;
            ++k;
        }
    }
    return true;
}

// Needs the length, value and code tables in place. A code c of length l + 1 within its range
// stands for value_table[first_value_index[l] + c - min_code[l]].
void fill_code_ranges(qvjpeg_huffman_info* huffman) {
    std::int32_t first = 0;
    for (int l = 0; l < 16; ++l) {
        huffman->first_value_index[l] = first;
        const int count = huffman->length_table[l];
        if (count == 0) {
            // A maximum below the minimum makes the range empty, so no code can match a length
            // that has none.
            huffman->min_code[l] = 0;
            huffman->max_code[l] = -1;
        } else {
            const std::uint8_t v = huffman->value_table[first];
            // The first value of a length holds its smallest code. Counts 0, 2, 1 give the range 0
            // to 1 with first index 0 for length 2, and 4 to 4 with first index 2 for length 3.
            huffman->min_code[l] = static_cast<std::int64_t>(huffman->code_table[v].code);
            huffman->max_code[l] = huffman->min_code[l] + count - 1;
        }
        first += count;
    }
}

}  // namespace

// Counts and values are copied only after the old tables are freed, so they must not point into
// this info's own tables.
int _makeHuffmanInfo(qvjpeg_info* info, qvjpeg_huffman_info* huffman, const std::uint8_t* counts,
                     const std::uint8_t* values, std::int32_t symbol_space) {
    qvjpeg_free(info, huffman->code_table);
    huffman->code_table = static_cast<qvjpeg_huffman_code*>(
        qvjpeg_calloc(info, static_cast<std::uint64_t>(symbol_space), sizeof(qvjpeg_huffman_code)));
    if (!huffman->code_table) return kNoMemory;
    // Checked before the old length and value tables are released: a rejected table loses only its
    // codes.
    if (!assign_codes(huffman->code_table, counts, values, symbol_space)) {
        qvjpeg_free(info, huffman->code_table);
        huffman->code_table = nullptr;
        return kInvalid;
    }
    std::int32_t n = 0;
    // The sum cannot exceed symbol_space, since assign_codes has already stepped through that many
    // values.
    for (int l = 0; l < 16; ++l) n += counts[l];
    huffman->symbol_space = symbol_space;
    qvjpeg_free(info, huffman->length_table);
    qvjpeg_free(info, huffman->value_table);
    huffman->length_table = static_cast<std::uint8_t*>(qvjpeg_malloc(info, 16));
    // An empty table still asks for one byte, so that a null result means only a failed
    // allocation.
    huffman->value_table = static_cast<std::uint8_t*>(qvjpeg_malloc(info, n > 0 ? n : 1));
    if (!huffman->length_table || !huffman->value_table) {
        qvjpeg_free(info, huffman->code_table);
        qvjpeg_free(info, huffman->length_table);
        qvjpeg_free(info, huffman->value_table);
        huffman->code_table = nullptr;
        huffman->length_table = nullptr;
        huffman->value_table = nullptr;
        return kNoMemory;
    }
    std::memcpy(huffman->length_table, counts, 16);
    std::memcpy(huffman->value_table, values, static_cast<std::size_t>(n));
    huffman->n_values = n;
    fill_code_ranges(huffman);
    return kOk;
}

// The pointers are not reset, so the info must not be destroyed or rebuilt afterwards.
void _destroyHuffmanInfo(qvjpeg_info* info, qvjpeg_huffman_info* huffman) {
    qvjpeg_free(info, huffman->length_table);
    qvjpeg_free(info, huffman->value_table);
    qvjpeg_free(info, huffman->code_table);
    qvjpeg_free(info, huffman->lookup_table);
}

void _destroyHuffmanInfos(qvjpeg_info* info) {
    if (info->dc_huffman_info) {
        for (int i = 0; i < info->n_dc_huffman_info; ++i)
            _destroyHuffmanInfo(info, &info->dc_huffman_info[i]);
    }
    if (info->ac_huffman_info) {
        for (int i = 0; i < info->n_ac_huffman_info; ++i)
            _destroyHuffmanInfo(info, &info->ac_huffman_info[i]);
    }
    // The arrays go last because the loops above read the table pointers out of their entries.
    _destroyHuffmanTable(info, info->dc_huffman_info);
    _destroyHuffmanTable(info, info->ac_huffman_info);
}

void _destroyHuffmanTable(qvjpeg_info* info, void* block) { qvjpeg_free(info, block); }

}  // namespace qvjpeg
