/*
 * Scales run-length lines by moving the ends of their runs, without expanding any pixels. Each
 * execute() call takes the line at line_index from the registered runs, lets scale_runs() collect
 * the scaled runs in line, and writes that line to the destination.
 */
#include "kel/src/core/scale/public/kel_scalewidthnnqvrle.h"

#include <algorithm>

#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/scale/source/kel_scaleqvrle.h"

namespace kel {

KEL_Engine* KEL_ScaleWidthNNQVRLE::engine(KEL_Engine* src, unsigned long width) {
    if (!check_source(src, {"KEL_ScaleWidthNNQVRLE::engine()", __FILE__, __LINE__})) {
        return nullptr;
    }
    if (width == src->header()->width) {
        return src;
    }
    return finish<KEL_ScaleWidthNNQVRLEEngine>(take_link(src), width);
}

bool KEL_ScaleWidthNNQVRLEEngine::scale_runs(KEL_QVRLEBufferBase::LineIterator it) {
    const std::uint64_t dst_width = output_header().width;
    const bool growing = scale > 1;
    bool pending = false;
    std::uint32_t pending_start = 0;
    std::uint32_t pending_end = 0;
    for (const std::uint64_t count = it.count(); it.position() < count; it++) {
        // Registration lets a run reach the width itself: such a run ends at the last pixel,
        // and one that starts there (like every later run) lies outside the line.
        if (it->first >= src_width) {
            break;
        }
        const std::uint64_t last = std::min<std::uint64_t>(it->second, src_width - 1);
        // Runs are handled as half-open ranges with rounded ends. For 8 -> 4, run 3..4 gives s = 2
        // and e = 3, so pixel 2; run 1..1 gives s = e = 1 and vanishes.
        const auto s = static_cast<std::uint32_t>(it->first * scale + 0.5);
        const auto e = static_cast<std::uint32_t>(
            std::min<double>(static_cast<double>(last + 1) * scale + 0.5, dst_width));
        if (s >= e) {
            continue;
        }
        // When growing, a gap of one pixel or more stays at least one wide, so runs need no
        // merging. When shrinking it may close, hence the pending run.
        if (growing) {
            if (!line.put_s_e(s, e - 1)) {
                return false;
            }
            continue;
        }
        if (pending && s > pending_end) {
            if (!line.put_s_e(pending_start, pending_end - 1)) {
                return false;
            }
            pending = false;
        }
        if (!pending) {
            pending = true;
            pending_start = s;
        }
        pending_end = e;
    }
    return !pending || line.put_s_e(pending_start, pending_end - 1);
}

bool KEL_ScaleWidthNNQVRLEEngine::execute() {
    if (line_index >= height) {
        return false;
    }
    line.reset();
    const KEL_QVRLEBufferBase::LineIterator in = runs->begin(line_index);
    // Checked before the iterator is used, since begin() may have failed.
    if (kel_scale_qvrle_failed(manager())) {
        return false;
    }
    const bool scaled = scale_runs(in);
    ++line_index;
    return scaled && line.write(*dst());
}

}  // namespace kel
