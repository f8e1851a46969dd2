// The composition of the page reader: strips joined top to bottom, planes merged, extra
// samples split off or dropped, differencing undone after Deflate.

#include "kel/src/core/align/public/kel_aligny.h"
#include "kel/src/core/branch/public/kel_branch.h"
#include "kel/src/core/channel/public/kel_mergechannel.h"
#include "kel/src/core/channel/public/kel_selectchannel.h"
#include "kel/src/core/tiff/public/kel_alignyqvrle.h"
#include "kel/src/core/tiff/public/kel_readtiff.h"
#include "kel/src/core/tiff/public/kel_reconstructdiff.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_enginemonitor.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

using A = KEL_TIFFAttributes;

bool deflate_differenced(const KEL_TIFFInfo& info) {
    // LZW is left out because decode_lzw undoes its differencing itself; doing it here too would
    // add the samples up twice.
    return (info.compression == A::compression_adobe_deflate ||
            info.compression == A::compression_deflate) &&
           info.predictor == 2;
}

// A copy of previous's header under another colour type.
KEL_Engine* relabel(KEL_Manager& manager, KEL_Engine* previous, const KEL_ColorType* color) {
    // Null passes through, so split_extra can hand over the result of a selection without testing
    // it.
    if (previous == nullptr) {
        return nullptr;
    }
    KEL_Header header(manager);
    if (!header.copy_from(*previous->header()) || !header.color_type(color)) {
        return nullptr;
    }
    KEL_RewriteHeader rewrite(manager);
    return rewrite.engine(previous, header);
}

// Destroys an engine that will never run and the engines that feed only it: planes nobody
// asked for would otherwise stay in the job, page after page, until it is cleared.
void release_unread(KEL_Engine* engine) {
    if (engine == nullptr) {
        return;
    }
    const KEL_EngineMonitor monitor(engine);
    // An engine has either a list of inputs, as a join of strips does, or a single one. The
    // feeding engines are found through this one, so they are released before it is destroyed; a
    // null from prev_engine ends the descent.
    if (const KEL_Vector<KEL_SrcBuffer*>* inputs = monitor.src_bufs()) {
        for (KEL_SrcBuffer* input : *inputs) {
            release_unread(monitor.prev_engine(input));
        }
    } else if (KEL_SrcBuffer* input = monitor.src_buf()) {
        release_unread(monitor.prev_engine(input));
    }
    engine->destroy();
}

}  // namespace

KEL_Engine* KEL_ReadTIFF::compose(KEL_Vector<KEL_Engine*>& decoded, const KEL_TIFFInfo& info,
                                  unsigned int per_plane, KEL_Vector<KEL_Engine*>* extra) {
    if (info.planar_configuration == A::planar_separate) {
        return compose_planar(decoded, info, per_plane, extra);
    }
    return compose_chunky(decoded, info, extra);
}

KEL_Engine* KEL_ReadTIFF::join(const KEL_Vector<KEL_Engine*>& parts) {
    // Run-length rows go through an aligner of their own, chosen by the first part's coding. A
    // single part goes to KEL_AlignY whatever its coding.
    if (parts.size() > 1 && parts[0] != nullptr && parts[0]->header() != nullptr &&
        parts[0]->header()->encode_type() == KEL_EncodeType::qv_rle()) {
        KEL_AlignYQVRLE align(manager());
        return align.engine(parts);
    }
    KEL_AlignY align(manager());
    return align.engine(parts);
}

KEL_Engine* KEL_ReadTIFF::compose_chunky(KEL_Vector<KEL_Engine*>& decoded,
                                         const KEL_TIFFInfo& info,
                                         KEL_Vector<KEL_Engine*>* extra) {
    KEL_Engine* image = join(decoded);
    // Differencing starts afresh on each row, so undoing it after the strips are joined gives the
    // same samples and takes one engine for the page instead of one for a strip.
    if (image != nullptr && deflate_differenced(info)) {
        KEL_ReconstructDiff reconstruct(manager());
        image = reconstruct.engine(image, false);
    }
    if (image == nullptr) {
        return nullptr;
    }
    if (info.extra_samples.empty()) {
        if (extra != nullptr) {
            extra->clear();
        }
        return image;
    }
    const KEL_ColorType* color = info.photometric_to_colortype();
    if (extra == nullptr) {
        // Keeps the leading colour channels: for RGB with one extra sample, channels 0 to 2 stay
        // and 3 is dropped.
        KEL_SelectChannel select(manager());
        return select.engine(image, 0, color->channels(), color);
    }
    return split_extra(image, info, *extra);
}

KEL_Engine* KEL_ReadTIFF::split_extra(KEL_Engine* image, const KEL_TIFFInfo& info,
                                      KEL_Vector<KEL_Engine*>& extra) {
    const unsigned int count = static_cast<unsigned int>(info.extra_samples.size());
    if (!extra.resize(count, nullptr)) {
        return nullptr;
    }
    KEL_Branch branch(manager());
    // One branch for the colours and one for each extra sample, as they all read the same image.
    // RGB with two extra samples gives three branches: the first yields channels 0 to 2, the
    // second channel 3 and the third channel 4.
    KEL_Vector<KEL_Engine*> branches = branch.engine(image, count + 1);
    if (branches.size() != count + 1) {
        return nullptr;
    }
    const KEL_ColorType* color = info.photometric_to_colortype();
    const unsigned short n = color->channels();
    KEL_SelectChannel select(manager());
    for (unsigned int j = 0; j < count; ++j) {
        KEL_Engine* sample = select.engine(branches[j + 1], static_cast<unsigned short>(n + j),
                                           1, KEL_ColorType::gray());
        // The sample is picked out as gray and then relabelled, so the caller gets it with no
        // colour claimed for it.
        extra[j] = relabel(manager(), sample, KEL_ColorType::unknown());
        if (extra[j] == nullptr) {
            return nullptr;
        }
    }
    return select.engine(branches[0], 0, n, color);
}

KEL_Engine* KEL_ReadTIFF::compose_planar(KEL_Vector<KEL_Engine*>& decoded,
                                         const KEL_TIFFInfo& info, unsigned int per_plane,
                                         KEL_Vector<KEL_Engine*>* extra) {
    const unsigned int planes = info.channels;
    const KEL_ColorType* color = info.photometric_to_colortype();
    const unsigned int n = color->channels();
    // The product is taken in 64 bits so that it can't wrap and let a short list through. The last
    // test ensures a plane for each channel of the colour type, which the code below indexes by.
    if (per_plane == 0 || decoded.size() < std::uint64_t{per_plane} * planes || n > planes) {
        manager().status(KEL_ERROR_INVALID_FORMAT, "KEL_ReadTIFF::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Vector<KEL_Engine*> joined(manager());
    for (unsigned int k = 0; k < planes; ++k) {
        KEL_Vector<KEL_Engine*> parts(manager());
        for (unsigned int s = 0; s < per_plane; ++s) {
            // Parts lie plane after plane: with three planes of four strips, plane 1 takes entries
            // 4 to 7.
            if (!parts.push_back(decoded[k * per_plane + s])) {
                return nullptr;
            }
        }
        KEL_Engine* plane = join(parts);
        if (plane != nullptr && deflate_differenced(info)) {
            KEL_ReconstructDiff reconstruct(manager());
            plane = reconstruct.engine(plane, true);
        }
        if (plane == nullptr || !joined.push_back(plane)) {
            return nullptr;
        }
    }
    const unsigned int count = static_cast<unsigned int>(info.extra_samples.size());
    // The list gets the smaller of the extra samples declared and the planes left after the
    // colours. With five planes, RGB and one declared extra sample it has one entry: plane 3 goes
    // to the caller and plane 4 is released below.
    if (extra != nullptr && !extra->resize(count > planes - n ? planes - n : count, nullptr)) {
        return nullptr;
    }
    for (unsigned int k = n; k < planes; ++k) {
        if (extra != nullptr && k - n < extra->size()) {
            (*extra)[k - n] = joined[k];
        } else {
            release_unread(joined[k]);
        }
    }
    // Planes past the colours now belong to the caller or have been destroyed, so they must leave
    // the list before the merge.
    joined.resize(n);
    // A single plane needs no merge, just a header with the page's colour type.
    if (info.samples_per_pixel == 1) {
        return relabel(manager(), joined[0], color);
    }
    KEL_MergeChannel merge(manager());
    return merge.engine(joined, color);
}

}  // namespace kel
