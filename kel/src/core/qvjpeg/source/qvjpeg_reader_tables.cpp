// Code-stream reader: quantisation and Huffman tables. Arrays borrowed from a table context
// are copied before a segment changes them, so the table context and every other decoder that
// borrows from it keep their tables.
#include <cstring>

#include "kel/src/core/qvjpeg/source/qvjpeg_internal.h"

namespace qvjpeg {
namespace {

// Loads quantisation and Huffman tables from their segments into arrays held by info. Each table
// goes through the same steps: take ownership of a borrowed array by copying it, grow the array to
// reach the table's index, then fill the slot. The order matters, because growing frees the old
// array, which must not happen to a borrowed one. The counts in info are array sizes, so a slot
// below the count can still be empty.
constexpr int kQTableBytes = 65;

int own_qtables(qvjpeg_info* info) {
    if (!info->qtables_borrowed) return kOk;
    auto* copy =
        static_cast<qvjpeg_qtable*>(qvjpeg_calloc(info, info->n_qtables, sizeof(qvjpeg_qtable)));
    // A request for zero entries may yield null, which is a failure only if there was something to
    // copy.
    if (!copy && info->n_qtables > 0) return kNoMemory;
    if (info->n_qtables > 0) {
        std::memcpy(copy, info->qtable, sizeof(qvjpeg_qtable) * info->n_qtables);
        // The copied pointer belongs to the lender, so the copy must not keep it.
        for (int t = 0; t < info->n_qtables; ++t) copy[t].reciprocal = nullptr;
    }
    info->qtable = copy;
    info->qtables_borrowed = 0;
    return kOk;
}

int grow_qtables(qvjpeg_info* info, int tq) {
    if (tq < info->n_qtables) return kOk;
    // With one table present and tq = 2 the array becomes three entries long, entry 1 staying
    // zeroed.
    auto* grown = static_cast<qvjpeg_qtable*>(qvjpeg_calloc(info, tq + 1, sizeof(qvjpeg_qtable)));
    if (!grown) return kNoMemory;
    if (info->qtable) std::memcpy(grown, info->qtable, sizeof(qvjpeg_qtable) * info->n_qtables);
    qvjpeg_free(info, info->qtable);
    info->qtable = grown;
    info->n_qtables = tq + 1;
    return kOk;
}

void* copy_block(qvjpeg_info* info, const void* source, std::uint64_t bytes) {
    if (!source) return nullptr;
    void* copy = qvjpeg_malloc(info, bytes);
    if (copy) std::memcpy(copy, source, bytes);
    return copy;
}

// A deep copy of one info; false when memory ran out (what was copied is released).
bool copy_info(qvjpeg_info* info, const qvjpeg_huffman_info& from, qvjpeg_huffman_info* to) {
    *to = from;
    // The struct assignment has just copied the lender's pointer; the copy starts without a lookup
    // table instead of sharing it.
    to->lookup_table = nullptr;
    if (!from.code_table) return true;
    // At least one byte is requested, so that an empty value list cannot be mistaken for a failed
    // allocation.
    const std::uint64_t values = from.n_values > 0 ? static_cast<std::uint64_t>(from.n_values) : 1;
    to->code_table = static_cast<qvjpeg_huffman_code*>(copy_block(
        info, from.code_table, sizeof(qvjpeg_huffman_code) * std::uint64_t(from.symbol_space)));
    to->length_table = static_cast<std::uint8_t*>(copy_block(info, from.length_table, 16));
    to->value_table = static_cast<std::uint8_t*>(copy_block(info, from.value_table, values));
    if (to->code_table && to->length_table && to->value_table) return true;
    _destroyHuffmanInfo(info, to);
    *to = {};
    return false;
}

qvjpeg_huffman_info* copy_infos(qvjpeg_info* info, const qvjpeg_huffman_info* from, int count) {
    // Null means either nothing to copy or no memory; the caller tells them apart by the count.
    if (count <= 0 || !from) return nullptr;
    auto* copy =
        static_cast<qvjpeg_huffman_info*>(qvjpeg_calloc(info, count, sizeof(qvjpeg_huffman_info)));
    if (!copy) return nullptr;
    for (int i = 0; i < count; ++i) {
        if (copy_info(info, from[i], &copy[i])) continue;
        // Entry i has already been cleaned up by copy_info, so only the entries before it are
        // destroyed.
        for (int j = 0; j < i; ++j) _destroyHuffmanInfo(info, &copy[j]);
        qvjpeg_free(info, copy);
        return nullptr;
    }
    return copy;
}

void destroy_infos(qvjpeg_info* info, qvjpeg_huffman_info* infos, int count) {
    if (!infos) return;
    for (int i = 0; i < count; ++i) _destroyHuffmanInfo(info, &infos[i]);
    qvjpeg_free(info, infos);
}

// One flag covers both arrays, so DC and AC are copied together even if the segment changes just
// one. info is not touched until both copies exist, so a failure leaves the borrowed tables in
// place.
int own_huffman_infos(qvjpeg_info* info) {
    if (!info->huffman_borrowed) return kOk;
    const int n_dc = info->dc_huffman_info ? info->n_dc_huffman_info : 0;
    const int n_ac = info->ac_huffman_info ? info->n_ac_huffman_info : 0;
    qvjpeg_huffman_info* dc = copy_infos(info, info->dc_huffman_info, n_dc);
    if (!dc && n_dc > 0) return kNoMemory;
    qvjpeg_huffman_info* ac = copy_infos(info, info->ac_huffman_info, n_ac);
    if (!ac && n_ac > 0) {
        destroy_infos(info, dc, n_dc);
        return kNoMemory;
    }
    info->dc_huffman_info = dc;
    info->ac_huffman_info = ac;
    info->n_dc_huffman_info = n_dc;
    info->n_ac_huffman_info = n_ac;
    info->huffman_borrowed = 0;
    return kOk;
}

int grow_infos(qvjpeg_info* info, qvjpeg_huffman_info** infos, std::int32_t* count, int th) {
    if (th < *count) return kOk;
    auto* grown =
        static_cast<qvjpeg_huffman_info*>(qvjpeg_calloc(info, th + 1, sizeof(qvjpeg_huffman_info)));
    if (!grown) return kNoMemory;
    if (*infos) std::memcpy(grown, *infos, sizeof(qvjpeg_huffman_info) * *count);
    // The entries moved bitwise, and the tables they point to now belong to the new array. Only
    // the old block is freed; destroying its entries would free tables still in use.
    qvjpeg_free(info, *infos);
    *infos = grown;
    *count = th + 1;
    return kOk;
}

// One table of a DHT segment; `remaining` counts the payload from its identifier byte on.
int read_huffman_table(qvjpeg_info* info, int* remaining) {
    const int id = input_byte(info);
    if (id < 0) return kIoFailed;
    const int tc = id >> 4, th = id & 0x0F;
    if (th > 3 || tc > 1) return kMalformed;
    int r = own_huffman_infos(info);
    if (r != kOk) return r;
    qvjpeg_huffman_info** infos = tc == 0 ? &info->dc_huffman_info : &info->ac_huffman_info;
    std::int32_t* count = tc == 0 ? &info->n_dc_huffman_info : &info->n_ac_huffman_info;
    if ((r = grow_infos(info, infos, count, th)) != kOk) return r;
    // The identifier byte and the sixteen code counts make up the 17.
    if (*remaining < 17) return kMalformed;
    std::uint8_t counts[16];
    if (!input_bytes(info, counts, 16)) return kIoFailed;
    int n = 0;
    for (std::uint8_t c : counts) n += c;
    info->huffman_value_count[th] = n;
    *remaining -= 17;
    if (*remaining < n) return kMalformed;
    auto* values = static_cast<std::uint8_t*>(qvjpeg_malloc(info, n > 0 ? n : 1));
    if (!values) return kNoMemory;
    r = input_bytes(info, values, n) ? kOk : kIoFailed;
    // DC symbols run from 0 to 16, which matches the symbol space of 17 passed below; AC symbols
    // may take any byte value.
    for (int i = 0; r == kOk && tc == 0 && i < n; ++i) {
        if (values[i] > 16) r = kUnsupported;
    }
    if (r == kOk) r = _makeHuffmanInfo(info, &(*infos)[th], counts, values, tc == 0 ? 17 : 256);
    qvjpeg_free(info, values);
    *remaining -= n;
    // Non-negative results are folded into kOk, because _inJIFHuffman stops at anything else.
    return r < 0 ? r : kOk;
}

}  // namespace

int _inJIFQuantization(qvjpeg_info* info) {
    info->qtable_16bit = 0;
    const int lq = input_short(info);
    if (lq < 0) return kIoFailed;
    if (lq < 2) return kMalformed;
    const int payload = lq - 2;
    // Each 8-bit table takes an identifier byte and 64 values: a length of 132 leaves 130 bytes,
    // or two tables.
    const int tables = payload / kQTableBytes;
    for (int t = 0; t < tables; ++t) {
        std::uint8_t bytes[kQTableBytes];
        if (!input_bytes(info, bytes, kQTableBytes)) return kIoFailed;
        const int pq = bytes[0] >> 4, tq = bytes[0] & 0x0F;
        info->qtable_16bit ^= pq;
        if (pq != 0) {
            // Tables of non-zero precision are noted in qtable_16bit but not stored, and the rest
            // of the segment is skipped. A single 16-bit table has a payload of 129 bytes, of
            // which 65 are read, leaving 64.
            const int rest = payload - (t + 1) * kQTableBytes;
            return input_skip(info, static_cast<std::uint64_t>(rest));
        }
        if (tq > 3) return kMalformed;
        int r = own_qtables(info);
        if (r == kOk) r = grow_qtables(info, tq);
        if (r != kOk) return r;
        // Values arrive in zigzag order and are stored at the position that kZigzagOrder gives for
        // each.
        for (int j = 0; j < 64; ++j) info->qtable[tq].value[kZigzagOrder[j]] = bytes[1 + j];
    }
    return kOk;
}

int _inJIFHuffman(qvjpeg_info* info) {
    const int lh = input_short(info);
    if (lh < 0) return kIoFailed;
    if (lh < 2) return kMalformed;
    int remaining = lh - 2;
    // Every table accepted takes at least 17 bytes off remaining, so the loop ends.
    while (remaining > 0) {
        const int r = read_huffman_table(info, &remaining);
        if (r != kOk) return r;
    }
    // Set only after the whole segment has been parsed.
    info->huffman_tables_present = 1;
    return kOk;
}

}  // namespace qvjpeg
