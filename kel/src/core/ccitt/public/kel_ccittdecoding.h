#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/ccitt/public/kel_ccittallocator.h"
#include "kel/src/core/ccitt/public/kel_ccittdatainstream.h"
#include "kel/src/core/codec/public/kel_plainobject.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

class KEL_DstBuffer;
class KEL_SrcBuffer;

// What the raw and the run-length decode engines share: the coded byte stream, the library
// decoder in the job's memory, the row count and the recovery at strip changes.
class KEL_CCITTDecoding {
public:
    explicit KEL_CCITTDecoding(KEL_Manager& manager) : allocator(manager) {}
    KEL_CCITTDecoding(const KEL_CCITTDecoding&) = delete;
    KEL_CCITTDecoding& operator=(const KEL_CCITTDecoding&) = delete;

    KEL_Manager& manager() const { return allocator.manager(); }

    // The byte stream over src with the strips' byte counts; false when it cannot be had.
    bool open(KEL_SrcBuffer* src, const KEL_Vector<unsigned int>& strips,
              unsigned int rows_per_strip, std::uint64_t image_height);

    // The library decoder for header's size with the library form of option; true when it
    // accepted the option and got its memory (the library keeps its own message otherwise).
    template <class Decoder, class LibraryOption>
    bool start(const KEL_Header* header, const LibraryOption& option) {
        decoder = kel_construct_plain<Decoder>(
            manager(), stream, static_cast<std::uint32_t>(header->width),
            static_cast<std::uint32_t>(header->height), &option, &allocator, nullptr);
        return decoder != nullptr && decoder->status.code > 0;
    }

    // Counts the next row; false once every row of the image was started.
    bool next_row() { return ++rows <= height; }

    // One line through decode_line (which writes the whole line again on each call); a
    // resynchronised line is recovered or reported. False when the decoder failed.
    template <class DecodeLine>
    bool decode(DecodeLine&& decode_line) {
        if (!decode_line()) {
            return false;
        }
        if (decoder->status.code > 1 && !recovered_at_strip(decode_line)) {
            manager().status(KEL_WARNING_INVALID_DATA, "KEL_DecodeCCITTEngine::execute()", __FILE__,
                             __LINE__);
        }
        return true;
    }

    // Gives the decoder and the stream back to the job.
    void close();

    KEL_CCITTDataInStream* stream = nullptr;
    QVCCITTDecoder* decoder = nullptr;
    KEL_CCITTAllocator allocator;
    std::uint64_t height = 0;
    std::uint64_t rows = 0;
    unsigned int rows_per_strip = 0;

private:
    // A damaged line inside a strip stands as decoded; the first or last row of a strip is
    // decoded again from the start of the next strip. False when the line is to be reported.
    template <class DecodeLine>
    bool recovered_at_strip(DecodeLine& decode_line) {
        if (rows_per_strip == 0) {
            return false;
        }
        if (rows % rows_per_strip >= 2) {
            return true;
        }
        decoder->reset_error();
        return stream->next_strip() && decode_line();
    }
};

// The start of every coding engine's initiate(): the version, the base engine's initiate()
// and the coding's own encode type, then the library decoder with the option's flags.
template <class Decoder, class Engine, class Option>
bool kel_initiate_ccitt_decoder(Engine& engine, const KEL_Header* header, KEL_SrcBuffer* src,
                                KEL_DstBuffer* dst, const Option& option,
                                const KEL_Vector<unsigned int>& strips, unsigned int rows_per_strip,
                                const KEL_EncodeType* code, const char* name) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        engine.manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!engine.Engine::Base::initiate(header, src, dst, strips, rows_per_strip)) {
        return false;
    }
    if (header->encode_type() != code) {
        engine.manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    return engine.decoding().template start<Decoder>(header, option.library());
}

// 1-bit single-channel unsigned data of a size the library can address.
bool kel_ccitt_page_accepted(const KEL_Header* header);

}  // namespace kel
