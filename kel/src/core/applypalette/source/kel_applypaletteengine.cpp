/*
 * Prepares a palette expansion before any row is processed. initiate() takes a copy of the
 * header's palette, fills it up to one entry for each index the source depth can express, and
 * gives the output header the palette's depth and channels. The typed engines run it first and
 * then point into that copy.
 */
#include "kel/src/core/applypalette/public/kel_applypaletteengine.h"

#include <cstring>

#include "kel/src/core/applypalette/source/kel_applypalettestatus.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace st = applypalette_status;

namespace {

// The copy's values, padded with zero entries up to `entries`; false when memory fails or
// the padded table is too large for a palette.
bool pad_palette(KEL_Manager& manager, KEL_Header::KEL_Palette& palette, std::uint32_t entries) {
    const std::uint64_t held = palette.value_bytes();
    // Counted in 64 bits, since palette.value() takes its size as an unsigned int. 65536 entries
    // of 4 channels at 16 bits make 524288 bytes.
    const std::uint64_t padded = std::uint64_t{entries} * palette.channels * palette.bits / 8;
    if (padded > 0xFFFFFFFFu) {
        return st::padding.refuse(manager, KEL_ERROR_INVALID_PARAM);
    }
    auto* values = static_cast<unsigned char*>(manager.callocate(padded));
    if (values == nullptr) {
        return false;
    }
    std::memcpy(values, palette.values(), held);
    // From here the palette claims the padded count, so the old size had to be read into held
    // first.
    palette.entries = entries;
    const bool set = palette.value(values, static_cast<unsigned int>(padded));
    manager.deallocate(values);
    return set;
}

}  // namespace

bool KEL_ApplyPaletteEngine::check_src_condition(const KEL_Header* header) const {
    return !header->palette().is_empty();
}

bool KEL_ApplyPaletteEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                      KEL_DstBuffer* dst) {
    if (!KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        return st::no_palette.refuse(manager(), KEL_ERROR_NOT_SUPPORTED);
    }
    if (!palette.copy_from(header->palette())) {
        return false;
    }
    palette_channels = palette.channels;
    // A valid indexed header has at most 2^bits entries, its bits at most 16.
    const std::uint32_t entries = std::uint32_t{1} << header->bits;
    // Expansion looks entries up without a range check. With 8-bit indices, a palette of 200
    // entries gets 56 zero ones, so index 255 still hits the table.
    if (palette.entries != entries && !pad_palette(manager(), palette, entries)) {
        return false;
    }
    output_header().bits = palette.bits;
    output_header().channels = palette_channels;
    // An empty palette replaces the source's, as the output samples are colours and no longer
    // indices.
    if (!output_header().palette(KEL_Header::KEL_Palette(manager()))) {
        return false;
    }
    std::uint64_t row = 0;
    return output_header().row_bytes(row) && dst->block_bytes(row);
}

}  // namespace kel
