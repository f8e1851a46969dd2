/*
 * Turns rows of 8- or 16-bit samples into entries of look-up tables that the engine has copied for
 * itself. initiate() lets the line-to-line base set up, checks source and table, labels the output
 * header, copies the table and last gives the destination its row size; the order matters, as
 * later steps read what earlier ones settled. process() then works from the copies alone and picks
 * a row routine by how the tables are laid out, and terminate() gives the copies back.
 * initiate_typed() wraps this with a version and a data type check.
 */
#include "kel/src/core/lut/public/kel_lut8xnbitsengine_templ.h"

#include <cstring>
#include <type_traits>

#include "kel/src/core/lut/source/kel_lutrows.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_Lut8xNbitsEngine::initiate()";

}  // namespace

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::check_src_condition(const KEL_Header* header) const {
    return header->bits == sizeof(Src) * 8 && header->palette().is_empty();
}

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::check_table(const KEL_Header& header,
                                                 const KEL_LutData& lut) const {
    // The source check must have passed before this: header.bits is then 8 or 16, so the shift
    // below is defined and asks for 256 or 65536 entries.
    const std::uint64_t size = lut.table_bits();
    // The byte count is 32-bit in the record: a larger table cannot be one, and a table
    // whose descriptors changed after value() must not be read past what it holds.
    return lut.values() != nullptr && lut.is_valid() &&
           (lut.channels == 1 || lut.channels == header.channels) && lut.bits == sizeof(Dst) * 8 &&
           lut.entries == (std::uint32_t{1} << header.bits) && size < (std::uint64_t{1} << 32) &&
           size / 8 == lut.held_bytes();
}

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::label_output(const KEL_LutData& lut,
                                                  const KEL_ColorType* color) {
    if (color != nullptr) {
        // One table shared by the channels is not held against the colour type; several tables
        // must be a channel count that it accepts.
        if (lut.channels > 1 && !color->channels_is_valid(lut.channels)) {
            manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
            return false;
        }
        output_header().color_type(color);
    }
    output_header().bits = sizeof(Dst) * 8;
    return output_header().data_type(lut.data_type);
}

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::copy_table(const KEL_LutData& lut) {
    const std::uint32_t bytes = lut.held_bytes();
    table_ = static_cast<Dst*>(manager().allocate(bytes));
    if (table_ == nullptr) {
        return false;
    }
    channel_tables_ = static_cast<const Dst**>(manager().callocate(sizeof(const Dst*) * channels_));
    if (channel_tables_ == nullptr) {
        return false;
    }
    shared_ = lut.channels == 1;
    for (std::uint16_t c = 0; c < channels_; ++c) {
        const std::uint64_t offset = shared_ ? 0 : std::uint64_t{c} * entries_;
        // With 8-bit signed samples and c = 1 the pointer is table_ + 128 + 256, so sample -128
        // reads entry 256, the first of the second table.
        channel_tables_[c] = table_ + bias + offset;
    }
    std::memcpy(table_, lut.values(), bytes);
    if constexpr (std::is_same_v<Src, unsigned short> && std::is_same_v<Dst, unsigned char>) {
        // The fit reads the copy, so it has to follow the memcpy; where it succeeds, process()
        // computes the entries instead of looking them up.
        stairs_fitted_ = shared_ && lut_rows::fit_stairs(table_, stairs_);
    }
    return true;
}

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                              KEL_DstBuffer* dst, const KEL_LutData& lut,
                                              const KEL_ColorType* color) {
    if (!KEL_ProcessLineToLineWSEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!check_table(*header, lut)) {
        manager().status(KEL_ERROR_INVALID_PARAM, initiate_name, __FILE__, __LINE__);
        return false;
    }
    if (!label_output(lut, color)) {
        return false;
    }
    // copy_table() reads entries_ and channels_, so they are set ahead of it.
    entries_ = lut.entries;
    width_ = output_header().width;
    channels_ = output_header().channels;
    if (!copy_table(lut)) {
        return false;
    }
    // Asked of the output header after label_output() has changed it, so that the row is sized for
    // Dst samples and not for the source's.
    std::uint64_t row_bytes = 0;
    return output_header().row_bytes(row_bytes) && dst->block_bytes(row_bytes);
}

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::initiate_typed(const char* name, const char* file,
                                                    unsigned int line, const KEL_DataType* family,
                                                    const KEL_Header* header, KEL_SrcBuffer* src,
                                                    KEL_DstBuffer* dst, const KEL_LutData& lut,
                                                    const KEL_ColorType* color) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, file, line);
        return false;
    }
    // The qualified name avoids virtual dispatch, which would land in a derived class's override.
    // The data type is checked after it, so a source of the wrong size is reported under the base
    // engine's name.
    if (!KEL_Lut8xNbitsEngine::initiate(header, src, dst, lut, color)) {
        return false;
    }
    if (header->data_type() != family) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, file, line);
        return false;
    }
    return true;
}

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::process(const unsigned char* src_row, unsigned char* dst_row) {
    if (channels_ == 0 || width_ == 0) {
        return true;
    }
    if (stairs_fitted_) {
        lut_rows::stairs_row(stairs_, src_row, dst_row, width_ * channels_);
    } else if (shared_) {
        // With one table the channels need no telling apart, so the row is a single run: 301
        // pixels of 3 channels are 903 look-ups.
        lut_rows::shared<Src, Dst>(channel_tables_[0], src_row, dst_row, width_ * channels_);
    } else if (channels_ == 3) {
        lut_rows::interleaved<3, Src, Dst>(channel_tables_, src_row, dst_row, width_);
    } else if (channels_ == 4) {
        lut_rows::interleaved<4, Src, Dst>(channel_tables_, src_row, dst_row, width_);
    } else {
        lut_rows::by_channel<Src, Dst>(channel_tables_, channels_, src_row, dst_row, width_);
    }
    return true;
}

template <class Src, class Dst>
bool KEL_Lut8xNbitsEngine<Src, Dst>::terminate() {
    manager().deallocate(table_);
    // Cleared so that a second call cannot give the same block back twice.
    table_ = nullptr;
    manager().deallocate(static_cast<void*>(channel_tables_));
    channel_tables_ = nullptr;
    return KEL_ProcessLineToLineWSEngine::terminate();
}

#define KEL_LUT_INSTANTIATE_BASE(S, D) template class KEL_Lut8xNbitsEngine<S, D>;
// The member bodies are in this source file and not in the header, so the type pairs in use have
// to be instantiated here.
KEL_LUT_ENGINE_TYPES(KEL_LUT_INSTANTIATE_BASE)
#undef KEL_LUT_INSTANTIATE_BASE

}  // namespace kel
