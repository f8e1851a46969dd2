/*
 * Changes the height by copying, for each output row, the source row under its centre. position is
 * that centre in source rows, and advance_count is the number of source rows already taken. When
 * reducing, unwanted rows are skipped and each chosen one is copied once. When enlarging, a row
 * that serves several output rows is held in the source buffer and released at its last use.
 * execute() and skip() must therefore make the same moves on the source, or the held row and the
 * count would drift apart.
 */
#include "kel/src/core/scale/public/kel_scaleheightnnengine.h"

#include <cstring>

#include "kel/src/core/scale/source/kel_scalecheck.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

namespace {

const char* const initiate_name = "KEL_ScaleHeightNNEngine::initiate()";

}  // namespace

bool KEL_ScaleHeightNNEngine::check_src_condition(const KEL_Header* header) const {
    const bool integer = header->data_type() == KEL_DataType::u_integer_id ||
                         header->data_type() == KEL_DataType::s_integer_id;
    const bool depth =
        (header->bits == 1 && header->channels == 1) || header->bits == 8 || header->bits == 16;
    return header->encode_type() == KEL_EncodeType::raw() && integer && depth;
}

bool KEL_ScaleHeightNNEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                       KEL_DstBuffer* dst, unsigned long height) {
    if (!kel_scale_version(manager(), {initiate_name, __FILE__, __LINE__}) ||
        !KEL_ScaleHeightEngine::initiate(header, src, dst, height)) {
        return false;
    }
    if (!check_src_condition(header)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, initiate_name, __FILE__, __LINE__);
        return false;
    }
    // The centre of output row 0. Ten rows to four give a ratio of 2.5 and positions 1.25, 3.75,
    // 6.25 and 8.75, which select rows 1, 3, 6 and 8.
    position = ratio * 0.5;
    return true;
}

std::uint64_t KEL_ScaleHeightNNEngine::index() const {
    // The accumulated position may creep past the last row; it never leaves the image.
    const auto idx = static_cast<std::uint64_t>(position);
    return idx < src_height ? idx : src_height - 1;
}

std::uint64_t KEL_ScaleHeightNNEngine::next_index() const {
    // Left unclamped on purpose of the release test: after the last output row it lies past the
    // image, so a row still held counts as finished and is released.
    return static_cast<std::uint64_t>(position + ratio);
}

bool KEL_ScaleHeightNNEngine::skip_to(std::uint64_t idx) {
    for (; advance_count < idx; ++advance_count) {
        if (!src()->skip()) {
            return false;
        }
    }
    return true;
}

bool KEL_ScaleHeightNNEngine::hold_next_row() {
    unsigned long bytes = 0;
    // This form of get() yields a pointer into the source buffer, so the row must stay unreleased
    // while held_row is in use.
    held_row = src()->get(&bytes);
    // A short last block would be read past its end by the copies that repeat it.
    return held_row != nullptr && bytes >= row_bytes;
}

bool KEL_ScaleHeightNNEngine::copy_reduced(unsigned char* out) {
    // The ratio is above one here, so successive output rows take different source rows and
    // nothing has to be held.
    if (!skip_to(index()) || !src()->get(out, nullptr)) {
        return false;
    }
    ++advance_count;
    return src()->release();
}

bool KEL_ScaleHeightNNEngine::copy_enlarged(unsigned char* out) {
    // A count above the index means that this row was fetched for an earlier output row and is
    // still held. Three rows to five select rows 0, 0, 1, 2, 2: row 0 is held, then copied again
    // and released; row 1 is copied directly; row 2 is held and released like row 0.
    if (advance_count > index()) {
        std::memcpy(out, held_row, row_bytes);
        return advance_count <= next_index() ? src()->release() : true;
    }
    ++advance_count;
    // The next output row needs the same source row, so it is held and not released after the
    // copy.
    if (advance_count > next_index()) {
        if (!hold_next_row()) {
            return false;
        }
        std::memcpy(out, held_row, row_bytes);
        return true;
    }
    return src()->get(out, nullptr) && src()->release();
}

bool KEL_ScaleHeightNNEngine::execute() {
    if (++row_count > dst_height) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    const bool copied = src_height > dst_height ? copy_reduced(out) : copy_enlarged(out);
    const bool released = dst()->release(row_bytes);
    // Moved last, because the copy steps read index() and next_index() for the current row.
    position += ratio;
    return copied && released;
}

bool KEL_ScaleHeightNNEngine::skip() {
    if (++row_count > dst_height) {
        return false;
    }
    bool done = true;
    if (src_height > dst_height) {
        // Leaves advance_count one past the selected row, just as copy_reduced() does.
        done = skip_to(index() + 1);
    } else if (advance_count > index()) {
        done = advance_count <= next_index() ? src()->release() : true;
    } else {
        ++advance_count;
        // A row that the next output row also needs must be fetched even though this one is
        // skipped, since a later execute() copies from held_row.
        done = advance_count > next_index() ? hold_next_row() : src()->skip();
    }
    position += ratio;
    return done;
}

}  // namespace kel
