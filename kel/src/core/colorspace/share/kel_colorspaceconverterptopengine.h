/*
 * Applies a per-pixel converter to whole rows as one stage of an engine chain. initiate() checks
 * the input, stores the geometry and the converter, and describes the output in the header and the
 * destination buffer; process() then runs once per row on those stored values. process() checks
 * nothing itself, so it may run only after initiate() has returned true.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/colorspace/public/kel_cspointconverter.h"
#include "kel/src/core/colorspace/source/kel_colorspacestatus.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/io/public/kel_sharedpointer.h"

namespace kel {

// Runs a point converter over every pixel of every row; T is the sample type (unsigned char
// for 8-bit, unsigned short for 16-bit samples). Shares the converter with its creator.
template <class T>
class KEL_ColorSpaceConverterPtoPEngine : public KEL_ProcessLineToLineEngine {
public:
    using Converter = KEL_SharedPointer<KEL_CsPointConverter<T>>;

    explicit KEL_ColorSpaceConverterPtoPEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_ColorSpaceConverterPtoPEngine() override = default;

    bool terminate() override { return KEL_ProcessEngine::terminate(); }

    using KEL_ProcessLineToLineEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          Converter converter, const KEL_ColorType* to) {
        namespace cs = colorspace_status;
        if (!KEL_Manager::valid_version(0x01070000)) {
            return cs::ptop_engine.refuse(manager(), KEL_ERROR_VERSION_MISMATCH,
                                          cs::ptop_engine_version);
        }
        if (!KEL_ProcessLineToLineEngine::initiate(header, src, dst)) {
            return false;
        }
        const KEL_DataType* type = header->data_type();
        // The width test is what makes the casts in process() valid: unsigned short samples need a
        // header of exactly 16 bits. A palette is refused because its pixels are indices, not
        // channel values.
        if (!header->palette().is_empty() ||
            (type != KEL_DataType::u_integer_id && type != KEL_DataType::floating_id) ||
            header->bits != sizeof(T) * 8) {
            return cs::ptop_engine.refuse(manager(), KEL_ERROR_NOT_SUPPORTED,
                                          cs::ptop_engine_input);
        }
        if (to == nullptr || !converter) {
            return cs::ptop_engine.refuse(manager(), KEL_ERROR_INVALID_PARAM,
                                          cs::ptop_engine_arguments);
        }
        src_channels_ = header->channels;
        dst_channels_ = to->channels();
        pixels_ = header->width;
        converter_ = converter;
        // Plain pointer for the pixel loop; converter_ holds the share that keeps the object
        // alive, so the two must be set together.
        point_converter_ = converter_.get();
        // The channel count and colour type go in before row_bytes() is asked, so that the size
        // given to dst is that of the output row and not of the input row.
        output_header().channels = dst_channels_;
        output_header().color_type(to);
        std::uint64_t row_bytes = 0;
        return output_header().row_bytes(row_bytes) && dst->block_bytes(row_bytes);
    }

    bool process(const unsigned char* src_row, unsigned char* dst_row) override {
        const T* src = reinterpret_cast<const T*>(src_row);
        T* dst = reinterpret_cast<T*>(dst_row);
        // The pointers advance in samples, each by its own channel count: from three channels to
        // one, src moves by 3 and dst by 1.
        for (std::uint64_t i = 0; i < pixels_; ++i, src += src_channels_, dst += dst_channels_) {
            point_converter_->convert(src, dst);
        }
        return true;
    }

private:
    std::uint16_t src_channels_ = 0;
    std::uint16_t dst_channels_ = 0;
    std::uint64_t pixels_ = 0;
    Converter converter_;
    const KEL_CsPointConverter<T>* point_converter_ = nullptr;
};

}  // namespace kel
