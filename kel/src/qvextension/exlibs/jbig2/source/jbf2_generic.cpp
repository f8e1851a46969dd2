#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_generic.h"

#include <cstring>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_memory.h"

struct JBF2Generic {
    JBF2Error* owner;
    std::uint8_t flags;
    std::int8_t at[8];
    JBF2Bitmap* bitmap;
};

namespace {

constexpr std::uint32_t unknown_length = 0xFFFFFFFF;
// Region segment information and the flags byte: what precedes MMR data in the segment.
constexpr std::uint32_t mmr_header_bytes = 18;

void read_row_count(JBF2Generic* generic, JBF2Io* io) {
    jbf2_bitmap_resize(generic->bitmap, jbf2_io_read_uint32(io), 0);
}

// Bytes up to and including two 0x00 in a row, or until an error. The end query is no guide:
// the bytes the MMR decoder read ahead wait on the put-back stack, and past the end the reader
// gives zeros, which end the loop.
void skip_to_end_marker(JBF2Io* io, JBF2Error* owner) {
    std::uint32_t zeros = 0;
    while (zeros < 2 && jbf2_error_get(owner) == 0) {
        zeros = jbf2_io_read_uint8(io) == 0 ? zeros + 1 : 0;
    }
}

}  // namespace

JBF2Generic* jbf2_generic_new(JBF2Error* owner) noexcept {
    auto* generic = static_cast<JBF2Generic*>(jbf2_malloc0(owner, sizeof(JBF2Generic)));
    if (generic != nullptr) {
        generic->owner = owner;
    }
    return generic;
}

void jbf2_generic_free(JBF2Generic* generic) noexcept {
    if (generic != nullptr) {
        jbf2_bitmap_free(generic->bitmap);
        jbf2_free(generic);
    }
}

JBF2Bitmap* jbf2_generic_get_bitmap(const JBF2Generic* generic) noexcept {
    return generic == nullptr ? nullptr : generic->bitmap;
}

void jbf2_generic_read_header(JBF2Generic* generic, JBF2Io* io) noexcept {
    if (generic == nullptr) {
        return;
    }
    jbf2_bitmap_free(generic->bitmap);
    generic->bitmap = nullptr;
    JBF2BitmapHeader header{};
    jbf2_bitmap_read_header(generic->owner, io, &header);
    generic->flags = jbf2_io_read_uint8(io) & 0x0F;
    std::memset(generic->at, 0, sizeof generic->at);
    if ((generic->flags & 1) == 0) {
        const std::uint32_t count = ((generic->flags >> 1) & 3) == 0 ? 8 : 2;
        for (std::uint32_t i = 0; i < count; ++i) {
            generic->at[i] = static_cast<std::int8_t>(jbf2_io_read_uint8(io));
        }
    }
    const JBF2Coding coding = (generic->flags & 1) != 0   ? JBF2Coding::mmr
                              : (generic->flags & 8) != 0 ? JBF2Coding::arith_typical
                                                          : JBF2Coding::arith;
    if (jbf2_bitmap_backed(generic->owner, jbf2_io_data_left(io), header.width, header.height,
                           coding)) {
        generic->bitmap = jbf2_bitmap_new_with_header(generic->owner, header);
    }
}

void jbf2_generic_read_data(JBF2Generic* generic, std::uint32_t data_length, JBF2Io* io) noexcept {
    if (generic == nullptr || jbf2_bitmap_line(generic->bitmap, 0) == nullptr) {
        return;
    }
    if ((generic->flags & 1) != 0) {
        // The data length counts the whole segment; the MMR data follows the header.
        const std::uint32_t mmr_length = data_length == unknown_length ? unknown_length
                                         : data_length > mmr_header_bytes
                                             ? data_length - mmr_header_bytes
                                             : 0;
        jbf2_bitmap_read_mmr(generic->bitmap, mmr_length, io);
        jbf2_io_reset_bits(io);
        if (data_length == unknown_length) {
            skip_to_end_marker(io, generic->owner);
        }
    } else {
        JBF2Arith* arith = jbf2_arith_new(generic->owner, io);
        jbf2_arith_initdec(arith);
        jbf2_bitmap_read_arith(generic->bitmap, (generic->flags >> 1) & 3,
                               (generic->flags & 8) != 0, generic->at, nullptr, arith);
        jbf2_arith_free(arith);
    }
    if (data_length == unknown_length) {
        read_row_count(generic, io);
    }
}
