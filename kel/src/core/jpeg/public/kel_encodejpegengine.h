#pragma once

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_encodejpegoption.h"
#include "kel/src/core/jpeg/public/kel_jpegcallbacks.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Codes raw rows as one JPEG stream handed on in destination blocks: the codec writes
// straight into the held block through the callbacks.
class KEL_EncodeJPEGEngine : public KEL_ProcessEngine,
                             public KEL_JPEGAllocatorCallbacks<KEL_EncodeJPEGEngine> {
public:
    explicit KEL_EncodeJPEGEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_EncodeJPEGEngine() override = default;

    bool terminate() override;
    // One input row a call.
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_EncodeJPEGOption* option);
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_EncodeLosslessJPEGOption* option);

    bool check_src_condition(const KEL_Header* header) const;
    std::uint64_t written_bytes() const { return written_; }
    void add_written_bytes(std::uint64_t n) { written_ += n; }

    static int kel_put(void* user, int byte);
    static std::int64_t kel_write(void* user, const void* data, std::uint64_t n);
    // The stream position: bytes handed on plus those in the held block.
    static std::int64_t kel_tell(void* user);
    // Within the held block, or forward; blocks already handed on cannot be reached (-1).
    static std::int64_t kel_seek(void* user, std::int64_t offset);

private:
    bool take_block();
    // Hands the full held block on.
    bool hand_on();
    // The codec's end, then the held block goes out. complete false: the input ended before
    // the last row; the codec closes the stream with the rows it has and rewrites the frame's
    // height, which works only while the frame is still in the held block (else a warning).
    bool finish(bool complete);
    bool block_sizes(KEL_SrcBuffer* src, KEL_DstBuffer* dst, int restart);

    qvjpeg_info* context_ = nullptr;
    std::uint64_t rows_to_encode_ = 0;
    std::uint64_t rows_encoded_ = 0;
    std::uint64_t row_bytes_ = 0;
    std::uint64_t written_ = 0;
    unsigned char* block_ = nullptr;
    unsigned long filled_ = 0;
    // The highest fill of the held block: a seek back inside it keeps the bytes after.
    unsigned long held_ = 0;
    unsigned long block_size_ = 4096;
    std::int64_t restart_ = 0;
    bool codec_started_ = false;
    bool started_ = false;
    bool discarding_ = false;
};

}  // namespace kel
