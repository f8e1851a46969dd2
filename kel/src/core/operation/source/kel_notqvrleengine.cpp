#include "kel/src/core/operation/public/kel_notqvrleengine.h"

#include <algorithm>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

bool KEL_NotQVRLEEngine::check_src_condition(const KEL_Header* header) const {
    return header->encode_type() == KEL_EncodeType::qv_rle() && header->width <= 0xFFFFFFFFu &&
           header->bits == 1 && header->channels == 1;
}

bool KEL_NotQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                  KEL_DstBuffer* dst) {
    static const char* const name = "KEL_NotQVRLEEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    last_pixel_ = static_cast<std::uint32_t>(header->width - 1);
    buffer_ = KEL_QVRLEBuffer::create(manager(), src, header);
    if (buffer_ == nullptr) {
        return false;
    }
    // The longest line (a run on every other pixel) and its end pair fit one block, so a
    // line is written whole or not at all. Formed in 64 bits: 4 x width wraps 32.
    return dst->block_bytes((std::uint64_t{4} * header->width + 12) & ~std::uint64_t{7});
}

bool KEL_NotQVRLEEngine::execute() {
    if (rows_ >= buffer_->height()) {
        return false;
    }
    const std::uint64_t n = rows_++;
    return invert_line(n) && line_.write(*dst());
}

// Registration lets runs touch and end at the width itself, so empty gaps are skipped and
// runs are cut at the last pixel: the output is increasing and inside the width.
bool KEL_NotQVRLEEngine::invert_line(std::uint64_t n) {
    line_.reset();
    const KEL_QVRLEBufferBase::LineIterator in = buffer_->begin(n);
    const std::uint64_t count = in.count();
    if (count == 0 && (manager().status().ext_code() & KEL_ERROR) != 0) {
        return false;  // the lines could not be read; the buffer has said why
    }
    const KEL_QVRLEBufferBase::Pair* runs = count == 0 ? nullptr : &*in;
    std::uint32_t next = 0;  // first pixel not covered by a run so far
    for (std::uint64_t i = 0; i < count && runs[i].first <= last_pixel_; ++i) {
        if (runs[i].first > next && !line_.put_s_e(next, runs[i].first - 1)) {
            return false;
        }
        next = std::max(next, std::min(runs[i].second, last_pixel_) + 1);
    }
    return next > last_pixel_ || line_.put_s_e(next, last_pixel_);
}

bool KEL_NotQVRLEEngine::terminate() {
    kel_destroy(buffer_);
    buffer_ = nullptr;
    return KEL_ProcessEngine::terminate();
}

}  // namespace kel
