/*
 * Checks a request to paint the margins of an image and keeps the four margin sizes for the
 * painting that follows. The base class setup runs first, then a source with a palette is refused,
 * then margins that would meet or overlap. The members are assigned only after every check has
 * passed, so a refused call leaves the earlier margins in place.
 */
#include "kel/src/core/paintframe/public/kel_paintframeengine.h"

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

bool KEL_PaintFrameEngine::check_src_condition(const KEL_Header* header) const {
    return header->palette().is_empty();
}

bool KEL_PaintFrameEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                    KEL_DstBuffer* dst, unsigned long top, unsigned long bottom,
                                    unsigned long left, unsigned long right) {
    static const char* const name = "KEL_PaintFrameEngine::initiate()";
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, name, __FILE__, __LINE__);
        return false;
    }
    if (!KEL_ProcessLineToLineWSEngine::initiate(header, src, dst)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        return false;
    }
    // top + bottom < H and left + right < W, without letting either sum wrap.
    const std::uint64_t h = header->height;
    const std::uint64_t w = header->width;
    // Testing top >= h first keeps h - top from wrapping. With h = 100 and top = 60, bottom = 39
    // passes and 40 is refused, so at least one row and one column stay unpainted.
    if (top >= h || bottom >= h - top || left >= w || right >= w - left) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return false;
    }
    top_ = top;
    bottom_ = bottom;
    left_ = left;
    right_ = right;
    return true;
}

}  // namespace kel
