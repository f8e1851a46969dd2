#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_SrcBuffer;

// The coded bytes of an engine's source, block by block; with strip byte counts it never gives
// a byte beyond the current strip.
class KEL_CCITTDataInStream : public QVCCITTDecoder::DataInStream {
public:
    KEL_CCITTDataInStream(KEL_SrcBuffer* src, const KEL_Vector<unsigned int>& strips);
    ~KEL_CCITTDataInStream() override;
    KEL_CCITTDataInStream(const KEL_CCITTDataInStream&) = delete;
    KEL_CCITTDataInStream& operator=(const KEL_CCITTDataInStream&) = delete;

    bool get(unsigned char& byte) override;
    std::size_t read(unsigned char* bytes, std::size_t n) override;
    // Passes the rest of the current strip and opens the next one; false at the last strip or
    // when the data ends first.
    bool next_strip();
    std::uint64_t read_bytes() const { return total_ - block_size_ + pos_; }
    // Releases the block held.
    void flush();

private:
    bool next_block();

    KEL_SrcBuffer* src_;
    std::uint64_t block_size_ = 0;
    std::uint64_t pos_ = 0;
    std::uint64_t total_ = 0;
    const unsigned char* data_ = nullptr;
    KEL_Vector<unsigned int> strips_;
    std::uint64_t limit_ = 0;
    std::uint32_t strip_index_ = 0;
};

}  // namespace kel
