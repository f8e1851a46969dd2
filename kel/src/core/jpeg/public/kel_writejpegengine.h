#pragma once

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_jpegcallbacks.h"
#include "kel/src/core/jpeg/public/kel_writejpegoption.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"

namespace kel {

template <class S>
class KEL_OutputStorageBuffer;

// Codes raw rows as one JPEG stream straight into an output storage; the stream header is
// written during initiate().
class KEL_WriteJPEGEngine : public KEL_WriteEngine,
                            public KEL_JPEGAllocatorCallbacks<KEL_WriteJPEGEngine> {
public:
    explicit KEL_WriteJPEGEngine(KEL_Manager& manager) : KEL_WriteEngine(manager) {}
    ~KEL_WriteJPEGEngine() override = default;

    using KEL_WriteEngine::manager;
    bool terminate() override;
    // One input row a call.
    bool execute() override;
    using KEL_WriteEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                  KEL_OutputStorage* storage) override;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_OutputStorage* storage,
                          const KEL_WriteJPEGOption* option);
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_OutputStorage* storage,
                          const KEL_WriteLosslessJPEGOption* option);
    // Adds APP segments before the stream is started; the base adds none.
    virtual bool set_app_marker(const KEL_Header* header, const KEL_WriteJPEGOption* option);
    // Hands one APP segment to the codec.
    bool set_app_marker(const qvjpeg_app_marker* marker) const;

    bool is_memory_storage(const KEL_OutputStorage* storage) const;
    bool check_src_condition(const KEL_Header* header) const;

    static int kel_put(void* user, int byte);
    static std::int64_t kel_write(void* user, const void* data, std::uint64_t n);
    static std::int64_t kel_tell(void* user);
    // 1, or -1 when the storage refuses the move.
    static std::int64_t kel_seek(void* user, std::int64_t offset);

protected:
    qvjpeg_info* context() const { return context_; }
    // The start of the codec; the header goes to the storage here.
    bool start(int restart);

private:
    // A storage that buffers (or is memory) is used as it is; any other gets a 1 KiB buffer.
    KEL_OutputStorage* choose_storage(KEL_OutputStorage* storage);
    // complete false: the input ended before the last row.
    bool finish(bool complete);
    // Writes the buffered bytes through and lets the buffer go.
    bool drop_buffer();

    qvjpeg_info* context_ = nullptr;
    std::uint64_t rows_to_encode_ = 0;
    std::uint64_t rows_encoded_ = 0;
    std::uint64_t row_bytes_ = 0;
    KEL_OutputStorageBuffer<KEL_OutputStorage>* buffer_ = nullptr;
    KEL_OutputStorage* target_ = nullptr;
    bool codec_started_ = false;
};

}  // namespace kel
