/*
 * Expands PackBits data one row per execute(), with a QVPackBitsDecoder that pulls its bytes from
 * a DecodeStream over the source buffer. The engine holds both helpers; the decoder is built on
 * the stream, so the stream is made first and destroyed last.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/codec/public/kel_plainobject.h"
#include "kel/src/core/qvpackbits/public/QVPackBitsDecoder.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// One raw row per step from the PackBits bytes of the source.
class KEL_DecodePackBitsEngine : public KEL_ProcessEngine {
public:
    // The source's blocks, copied out one at a time, as the decoder's byte stream.
    class DecodeStream : public KEL_Object, public QVPackBitsDecoder::DataInStream {
    public:
        explicit DecodeStream(KEL_Manager& manager) : KEL_Object(manager) {}
        ~DecodeStream() override = default;

        bool terminate() override;
        bool get(unsigned char& byte) override;
        bool get(unsigned char* bytes, unsigned int n) override;
        virtual bool initiate(KEL_SrcBuffer* src);

    private:
        // Replaces the used-up block with the next; false on a source failure or an empty block.
        bool refill();

        KEL_SrcBuffer* src_ = nullptr;
        unsigned char* data_ = nullptr;
        // Unread bytes run from data_[cursor_] to data_[end_ - 1]; when the two are equal, the
        // next get() refills.
        unsigned long cursor_ = 0;
        unsigned long end_ = 0;
    };

    explicit KEL_DecodePackBitsEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_DecodePackBitsEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    DecodeStream* stream_ = nullptr;
    QVPackBitsDecoder* decoder_ = nullptr;
    std::uint64_t rows_ = 0;
    // Raised before a row is decoded, so a failed row counts too.
    std::uint64_t rows_done_ = 0;
};

}  // namespace kel
