#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"

namespace kel {

class KEL_DstBuffer;

// Collects coded bytes in destination blocks: a block goes out full when the next byte needs
// room, the last one, partly filled, at flush() or destruction.
class KEL_CCITTDataOutStream : public QVCCITTEncoder::DataOutStream {
public:
    explicit KEL_CCITTDataOutStream(KEL_DstBuffer* dst);
    ~KEL_CCITTDataOutStream() override;
    KEL_CCITTDataOutStream(const KEL_CCITTDataOutStream&) = delete;
    KEL_CCITTDataOutStream& operator=(const KEL_CCITTDataOutStream&) = delete;

    bool put(unsigned char byte) override {
        if (block_ != nullptr && count_ != 0 && count_ < block_size_) {
            block_[count_++] = byte;
            return true;
        }
        return put_in_new_block(byte);
    }
    std::size_t write(const unsigned char* bytes, std::size_t n) override;
    // False when the last block could not be handed on.
    bool flush();

private:
    bool put_in_new_block(unsigned char byte);

    KEL_DstBuffer* dst_;
    std::uint64_t block_size_;
    std::uint64_t count_ = 0;
    unsigned char* block_ = nullptr;
};

}  // namespace kel
