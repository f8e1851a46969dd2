#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"
#include "kel/src/core/ccitt/public/kel_ccittallocator.h"
#include "kel/src/core/ccitt/public/kel_ccittdataoutstream.h"
#include "kel/src/core/codec/public/kel_plainobject.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

class KEL_DstBuffer;
class KEL_SrcBuffer;

// What the raw and the run-length encode engines share: the block stream of the coded bytes
// and the library encoder in the job's memory.
class KEL_CCITTEncoding {
public:
    explicit KEL_CCITTEncoding(KEL_Manager& manager) : allocator(manager) {}
    KEL_CCITTEncoding(const KEL_CCITTEncoding&) = delete;
    KEL_CCITTEncoding& operator=(const KEL_CCITTEncoding&) = delete;

    KEL_Manager& manager() const { return allocator.manager(); }

    // The block stream over dst; false when it cannot be had.
    bool open(KEL_DstBuffer* dst, std::uint64_t image_height);

    // The library encoder for header's size with the library form of option; its status shows
    // at the first line.
    template <class Encoder, class LibraryOption>
    bool start(const KEL_Header* header, const LibraryOption& option) {
        encoder = kel_construct_plain<Encoder>(
            manager(), stream, static_cast<std::uint32_t>(header->width),
            static_cast<std::uint32_t>(header->height), &option, &allocator, nullptr);
        return encoder != nullptr;
    }

    // Hands on the last block and gives everything back. A page that ended before its height
    // has no end marker: that is reported with name.
    void close(const char* name);

    KEL_CCITTDataOutStream* stream = nullptr;
    QVCCITTEncoder* encoder = nullptr;
    KEL_CCITTAllocator allocator;
    std::uint64_t height = 0;
};

// The start of every coding encode engine's initiate(): the version and the base engine's
// initiate(), then the output code and the library encoder with the option's flags.
template <class Encoder, class Engine, class Option>
bool kel_initiate_ccitt_encoder(Engine& engine, const KEL_Header* header, KEL_SrcBuffer* src,
                                KEL_DstBuffer* dst, const Option& option,
                                const KEL_EncodeType* code, const char* name) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        engine.manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!engine.Engine::Base::initiate(header, src, dst)) {
        return false;
    }
    engine.output_code(code);
    return engine.encoding().template start<Encoder>(header, option.library());
}

}  // namespace kel
