/*
 * Reads a JPEG header through the base class and narrows it to JFIF. load_info() accepts 8-bit
 * streams and labels their colour from the channel count; update() insists on the JFIF mark and
 * turns its density into a resolution. Both run the base method of the same name first and pass
 * its failure on.
 */
#include "kel/src/core/jfif/public/kel_jfifinfo.h"

#include "kel/src/core/jpeg/public/kel_jpeginfointernal.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_stream.h"

namespace kel {

namespace {

// A zero density stays 0: the resolution information would answer its 300 dpi default.
std::uint32_t to_dpi(std::uint16_t density, double dpi) {
    // Adding 0.5 before the cast, which drops the fraction, rounds to the nearest integer: 299.72
    // becomes 300, not 299.
    return density == 0 ? 0 : static_cast<std::uint32_t>(dpi + 0.5);
}

}  // namespace

const char* const KEL_JFIFInfo::string_ = "jfif";

bool KEL_JFIFInfo::load_info(KEL_InputStorage* storage) {
    if (storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_JFIFInfo::load()", __FILE__, __LINE__);
        return false;
    }
    // Taken before the base load moves the storage, so that the rejection of other bit depths
    // below can go back to it.
    const long long start = storage->position();
    if (!KEL_JPEGInfo::load_info(storage)) {
        return false;
    }
    if (bits == 8) {
        // Each count other than 3 is labelled gray, four channels included; KEL_ReadJFIF::engine()
        // compares the count with the label and refuses such a stream.
        color_type(channels == 3 ? KEL_ColorType::ycbcr() : KEL_ColorType::gray());
        return true;
    }
    // The base load has succeeded here, so both of its effects are undone: the storage returns to
    // where the caller had it, and the loaded flag is cleared so that a reader testing loaded()
    // refuses the object. No status is recorded at this point.
    storage->move_from_begin(start);
    loaded_flag(false);
    return false;
}

bool KEL_JFIFInfo::update() {
    if (!KEL_JPEGInfo::update()) {
        return false;
    }
    const KEL_JPEGInfoInternal* in = internal();
    // The base has already refilled its own fields by now; the resolution is not touched.
    if (!in->is_jfif_format()) {
        return false;
    }
    const std::uint16_t x = in->x_resolution();
    const std::uint16_t y = in->y_resolution();
    // Only a warning: the values still go through the switch. With unit 1, x 0 and y 72,
    // x_resolution_ is 0 and y_resolution_ is 72.
    if (x == 0 || y == 0) {
        manager().status(KEL_WARNING_INVALID_RESOLUTION, "KEL_JFIFInfo::update()", __FILE__,
                         __LINE__);
    }
    switch (in->resolution_unit()) {
        case 1:
            resolution().set(x, y, KEL_ResolutionInfo::dpi);
            x_resolution_ = x;
            y_resolution_ = y;
            break;
        case 2:
            resolution().set(x, y, KEL_ResolutionInfo::dpcm);
            // The set() above must come first, since the dpi values asked for here are converted
            // from the density it stores.
            x_resolution_ = to_dpi(x, resolution().x(KEL_ResolutionInfo::dpi));
            y_resolution_ = to_dpi(y, resolution().y(KEL_ResolutionInfo::dpi));
            break;
        // In JFIF, unit 0 means the two numbers give only a pixel aspect ratio, so the pair is
        // kept but no dpi is claimed.
        case 0:
            resolution().set(x, y, KEL_ResolutionInfo::unit_none);
            x_resolution_ = y_resolution_ = 0;
            break;
        default:
            manager().status(KEL_WARNING_INVALID_RESOLUTION, "KEL_JFIFInfo::update()", __FILE__,
                             __LINE__);
            // Numbers in an unknown unit are dropped, yet the update still succeeds.
            resolution().set(0, 0, KEL_ResolutionInfo::unit_none);
            x_resolution_ = y_resolution_ = 0;
            break;
    }
    return true;
}

}  // namespace kel
