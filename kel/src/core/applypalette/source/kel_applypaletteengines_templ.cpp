// The typed palette expansions: 1-bit indices and 8- or 16-bit indices.
#include <cstring>

#include "kel/src/core/applypalette/public/kel_applypaletteengine.h"
#include "kel/src/core/applypalette/source/kel_applypalettestatus.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace st = applypalette_status;

namespace {

// Writes the K values of each selected entry; K fixed at compile time where it is 1, 3 or 4.
template <unsigned K, class O, class Select>
void expand(const O* values, unsigned channels, std::uint64_t count, unsigned char* out,
            Select entry_of) {
    // Size of one output pixel in bytes, while stride counts values of type O. For K of 3 and
    // 16-bit values that is 6 bytes and a stride of 3, so index 5 copies values 15 to 17.
    const std::size_t bytes = (K != 0 ? K : channels) * sizeof(O);
    const std::size_t stride = K != 0 ? K : channels;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The index is not checked here: initiate() has left the table with 2^bits entries.
        // Copying bytes also means that out need not be aligned for O.
        std::memcpy(out + i * bytes, values + std::uint64_t{entry_of(i)} * stride, bytes);
    }
}

// Picks the compile-time pixel size once per row, so the loop over the pixels has no branch on the
// channel count.
template <class O, class Select>
void expand_row(const O* values, unsigned channels, std::uint64_t count, unsigned char* out,
                Select entry_of) {
    switch (channels) {
        case 1:
            expand<1>(values, channels, count, out, entry_of);
            break;
        case 3:
            expand<3>(values, channels, count, out, entry_of);
            break;
        case 4:
            expand<4>(values, channels, count, out, entry_of);
            break;
        default:
            // K of 0 makes expand() use the run-time channel count, for example for palettes of 2
            // channels.
            expand<0>(values, channels, count, out, entry_of);
            break;
    }
}

}  // namespace

template <class T>
bool KEL_ApplyPalette1BitEngine<T>::check_src_condition(const KEL_Header* header) const {
    return header->bits == 1 && header->channels == 1;
}

template <class T>
bool KEL_ApplyPalette1BitEngine<T>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                             KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return st::one_bit_version.refuse(manager(), KEL_ERROR_VERSION_MISMATCH);
    }
    // Must come first: the palette members tested and used below are filled by the base.
    if (!KEL_ApplyPaletteEngine::initiate(header, src, dst)) {
        return false;
    }
    // The values are read as T, so the palette depth has to match its size exactly: 8 bits for
    // unsigned char, 16 for unsigned short.
    if (!check_src_condition(header) || palette.bits != sizeof(T) * 8) {
        return st::one_bit_source.refuse(manager(), KEL_ERROR_NOT_SUPPORTED);
    }
    // Points into the engine's own copy and is taken after any padding, which gives the palette
    // new values.
    palette_values = reinterpret_cast<const T*>(palette.values());
    // A width of 21 splits into 2 full bytes and 5 remaining samples; process() joins them again
    // as 2 * 8 + 5.
    full_bytes = header->width / 8;
    rest_samples = static_cast<std::uint8_t>(header->width % 8);
    return true;
}

template <class T>
bool KEL_ApplyPalette1BitEngine<T>::process(const unsigned char* src_row, unsigned char* dst_row) {
    const std::uint64_t count = full_bytes * 8 + rest_samples;
    // The leftmost pixel is the highest bit of a byte. Pixel 10 sits in byte 1 and is shifted down
    // by 7 - 2 = 5; the mask leaves 0 or 1, the two entries of the table.
    expand_row(palette_values, palette_channels, count, dst_row,
               [src_row](std::uint64_t i) { return (src_row[i / 8] >> (7 - i % 8)) & 1u; });
    return true;
}

template <class I, class O>
bool KEL_ApplyPalette8xNBitsEngine<I, O>::check_src_condition(const KEL_Header* header) const {
    // An index must fill a whole I, because process() steps through the row in units of sizeof(I).
    return header->data_type() == KEL_DataType::u_integer_id && header->bits == sizeof(I) * 8;
}

template <class I, class O>
bool KEL_ApplyPalette8xNBitsEngine<I, O>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                                   KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return st::eight_n_version.refuse(manager(), KEL_ERROR_VERSION_MISMATCH);
    }
    if (!KEL_ApplyPaletteEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header) || palette.bits != sizeof(O) * 8) {
        return st::eight_n_source.refuse(manager(), KEL_ERROR_NOT_SUPPORTED);
    }
    palette_values = reinterpret_cast<const O*>(palette.values());
    // Kept because process() is given only the two row pointers, not the header.
    width = header->width;
    return true;
}

template <class I, class O>
bool KEL_ApplyPalette8xNBitsEngine<I, O>::process(const unsigned char* src_row,
                                                  unsigned char* dst_row) {
    expand_row(palette_values, palette_channels, width, dst_row, [src_row](std::uint64_t i) {
        I index;
        // The row is a plain byte pointer, so a 16-bit index is copied out in host order instead
        // of being read through a cast pointer that might be misaligned.
        std::memcpy(&index, src_row + i * sizeof(I), sizeof(I));
        return index;
    });
    return true;
}

// The member templates are defined in this source, so other sources can link only against the
// combinations listed here: two sample types for 1-bit indices, and two index types by two sample
// types for the rest. A new combination needs its own line.
template class KEL_ApplyPalette1BitEngine<unsigned char>;
template class KEL_ApplyPalette1BitEngine<unsigned short>;
template class KEL_ApplyPalette8xNBitsEngine<unsigned char, unsigned char>;
template class KEL_ApplyPalette8xNBitsEngine<unsigned char, unsigned short>;
template class KEL_ApplyPalette8xNBitsEngine<unsigned short, unsigned char>;
template class KEL_ApplyPalette8xNBitsEngine<unsigned short, unsigned short>;

}  // namespace kel
