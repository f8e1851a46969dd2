/*
 * Changes the height of run-coded images by picking a source line for each output line and writing
 * its runs from run_buffer to the output. select_line() maps the position to a line and remembers
 * one that will be needed again.
 */
#include "kel/src/core/scale/public/kel_scaleheightnnqvrleengine.h"

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/scale/source/kel_scaleqvrle.h"
#include "kel/src/framework/base/public/kel_header.h"

namespace kel {

bool KEL_ScaleHeightNNQVRLEEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_DstBuffer* dst, unsigned long height) {
    if (!kel_scale_version(manager(),
                           {"KEL_ScaleHeightNNQVRLEEngine::initiate()", __FILE__, __LINE__}) ||
        !KEL_ScaleHeightQVRLEEngine::initiate(header, src, dst, height)) {
        return false;
    }
    src_height = header->height;
    position = ratio * 0.5;
    return true;
}

std::uint64_t KEL_ScaleHeightNNQVRLEEngine::select_line() {
    auto idx = static_cast<std::uint64_t>(static_cast<std::uint32_t>(position));
    // The accumulated position may creep past the last line; it never leaves the image.
    if (idx >= src_height) {
        idx = src_height - 1;
    }
    // When reducing, successive output lines come from different source lines, so none is held.
    if (ratio > 1) {
        src_line = idx + 1;
        return idx;
    }
    // src_line is one past the line picked last, so a smaller index asks for that line again.
    // Three lines to five select 0, 0, 1, 2, 2, where the second 0 and the second 2 come from
    // held_line.
    if (idx < src_line) {
        return held_line;
    }
    src_line = idx + 1;
    if (static_cast<std::uint32_t>(position + ratio) < src_line) {
        held_line = idx;
    }
    return idx;
}

bool KEL_ScaleHeightNNQVRLEEngine::execute() {
    if (row_count >= dst_height || src_height == 0) {
        return false;
    }
    const std::uint64_t line = select_line();
    ++row_count;
    position += ratio;
    const KEL_QVRLEBufferBase::LineIterator it = run_buffer->begin(line);
    // The iterator is used only after the manager's status has been checked, because begin()
    // returns no error itself.
    if (kel_scale_qvrle_failed(manager())) {
        return false;
    }
    return it.write(*dst());
}

}  // namespace kel
