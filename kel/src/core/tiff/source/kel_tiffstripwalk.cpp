/*
 * Holds the per-page and per-strip steps that do not depend on how a strip is decoded. The walk
 * takes its limit from the element count; a strip's bytes are then read through a window over the
 * shared storage, and the look at its first bytes decides whether the bit order is reversed.
 * Problems are recorded in the manager under texts the caller passes in.
 */
#include "kel/src/core/tiff/source/kel_tiffstripwalk.h"

#include "kel/src/framework/io/public/kel_asynchronizedinput.h"
#include "kel/src/framework/io/public/kel_boundedinput.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

void kel_tiff_warn_page(KEL_Manager& manager, const KEL_TIFFInfo& info,
                        const KEL_TIFFPageWarningTexts& texts) {
    if (info.planar_configuration == KEL_TIFFAttributes::planar_separate &&
        info.samples_per_pixel == 1) {
        manager.status(KEL_WARNING_INVALID_ATTRIBUTE, texts.plane_order, __FILE__, __LINE__);
    }
    if (!info.sub_ifds.empty()) {
        manager.status(KEL_WARNING_NOT_SUPPORTED, texts.sub_ifds, __FILE__, __LINE__);
    }
}

unsigned int kel_tiff_strip_elements(const KEL_TIFFInfo& info) {
    if (info.compression == KEL_TIFFAttributes::compression_ojpeg) {
        return 1;
    }
    return static_cast<unsigned int>(info.strip_offsets.size());
}

KEL_InputStorage* kel_tiff_strip_window(KEL_Manager& manager, KEL_InputStorage* shared,
                                        long long position, long size, const char* move_text) {
    auto* view = KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(manager, shared);
    if (view == nullptr) {
        return nullptr;
    }
    // The position is compared as well, so a move that reports success but stops elsewhere also
    // fails.
    if (!view->move_from_begin(position) || view->position() != position) {
        manager.status(KEL_ERROR_IO_ERROR, move_text, __FILE__, __LINE__);
        view->destroy();
        return nullptr;
    }
    KEL_InputStorage* window =
        KEL_InputStorageBound<KEL_InputStorage>::create(manager, view, size);
    // Given up on both outcomes, since the bound may be null here.
    view->destroy();
    return window;
}

bool kel_tiff_reverse_strip(KEL_Manager& manager, const KEL_TIFFInfo& info,
                            KEL_InputStorage* shared, long long position,
                            const char* warning_text) {
    if (info.compression != KEL_TIFFAttributes::compression_ojpeg &&
        info.compression != KEL_TIFFAttributes::compression_jpeg) {
        return true;
    }
    // The storage is shared, so its position is put back after the look.
    const long long saved = shared->position();
    unsigned char start[2] = {0, 0};
    long got = 0;
    if (shared->move_from_begin(position)) {
        got = shared->read(start, 2);
    }
    shared->move_from_begin(saved);
    // A failed move or a one-byte read leaves got below 2, and the strip then counts as having no
    // marker.
    if (got == 2 && start[0] == 0xFF && start[1] == 0xD8) {
        manager.status(KEL_WARNING_INVALID_ATTRIBUTE, warning_text, __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace kel
