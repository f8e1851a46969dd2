/*
 * Opens one page of a TIFF as a vector of engines, indexed by strip. The page overload loads the
 * tags and passes them to the info overload, which checks its arguments, screens the page with
 * accepts() and wraps the storage in a mutex storage shared by the strips. kel_tiff_walk_strips()
 * then calls back with a header, position and size, and strip_engine() builds the reader for that
 * piece. If the walk fails, the vector is destroyed and null is returned, so a caller gets no
 * partly read page.
 */
#include "kel/src/core/tiff/public/kel_readtiffcode.h"

#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/core/tiff/source/kel_tiffstripwalk.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bitreverse.h"
#include "kel/src/framework/io/public/kel_mutexinputstorage.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

const KEL_TIFFPageWarningTexts page_warnings = {
    "KEL_ReadTIFFCode::check_src_condition()- plane-order but samples-per-pixel == 1.",
    "KEL_ReadTIFFCode::check_src_condition() - SubIFD(child images) is not supported. In this "
    "cace, you can get only primary image.",
};

}  // namespace

KEL_Vector<KEL_Engine*>* KEL_ReadTIFFCode::engine(KEL_InputStorage* storage, unsigned int page) {
    KEL_TIFFInfo info(manager());
    if (!info.load(storage, page)) {
        manager().status(KEL_ERROR_INVALID_FORMAT, "KEL_ReadTIFFCode::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    return engine(storage, info);
}

bool KEL_ReadTIFFCode::accepts(const KEL_TIFFInfo& info) {
    kel_tiff_warn_page(manager(), info, page_warnings);
    // Data is read strip by strip, so a tiled page is refused, as is one whose channel count
    // differs from its samples per pixel.
    if (info.channels != info.samples_per_pixel || info.is_tiled()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_ReadTIFFCode::engine()", __FILE__,
                         __LINE__);
        return false;
    }
    return true;
}

KEL_Engine* KEL_ReadTIFFCode::strip_engine(const KEL_TIFFInfo& info, KEL_InputStorage* shared,
                                           const KEL_Header& header, long long position,
                                           long size) {
    KEL_InputStorage* window = kel_tiff_strip_window(manager(), shared, position, size,
                                                     "KEL_ReadTIFFCode::create_engine()");
    if (window == nullptr) {
        return nullptr;
    }
    const KEL_Endian::EndianType order =
        info.endian() == KEL_TIFFImageFileHeader::little_endian ? KEL_Endian::little
                                                                 : KEL_Endian::big;
    KEL_ReadStorage read(manager());
    KEL_Engine* strip = read.engine(window, header, 0, 0, order);
    // Released ahead of the null test so that a failed read.engine() gives the window up too.
    window->destroy();
    // FillOrder 2 stores the lowest bit first, so only those strips go on to the bit reversal
    // below.
    if (strip == nullptr || info.fill_order != 2) {
        return strip;
    }
    if (!kel_tiff_reverse_strip(manager(), info, shared, position,
                                "KEL_ReadTIFFCode::create_engine() - FillOrder(LSBFirst) is "
                                "invalid attribute.")) {
        return strip;
    }
    KEL_BitReverse reverse(manager());
    return reverse.engine(strip);
}

KEL_Vector<KEL_Engine*>* KEL_ReadTIFFCode::engine(KEL_InputStorage* storage,
                                                  const KEL_TIFFInfo& info) {
    if (!info.loaded() || !info.is_valid() || storage == nullptr || storage->closed()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_ReadTIFFCode::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    if (!accepts(info)) {
        return nullptr;
    }
    auto* strips = KEL_Vector<KEL_Engine*>::create(manager());
    if (strips == nullptr) {
        return nullptr;
    }
    KEL_MutexInputStorage* shared = nullptr;
    // The slots start as null and the vector is sized up front, because the callback stores by
    // index. If assign() fails, shared is still null and only the vector needs destroying.
    if (!strips->assign(kel_tiff_strip_elements(info), nullptr) ||
        (shared = KEL_MutexInputStorage::create(manager(), storage)) == nullptr) {
        strips->destroy();
        return nullptr;
    }
    const bool uncompressed_subsampled = info.subsampled() &&
                                         info.encode_type() == KEL_EncodeType::raw() &&
                                         info.ycbcr_subsampling.size() >= 2;
    KEL_Header header(manager());
    unsigned int made = 0;
    const bool walked = kel_tiff_walk_strips(
        info, shared, header,
        [&](KEL_Header& strip_header, unsigned short plane, unsigned int index, long long position, long size,
            std::uint64_t rows_left) {
            // A short last strip gets its real height. With 6 rows left and a vertical factor of
            // 2, plane 0 keeps 6 rows and a raw subsampled chroma plane gets 3.
            if (rows_left < info.rows_per_strip) {
                const bool chroma = uncompressed_subsampled && info.ycbcr_subsampling[1] != 0 &&
                                    plane != 0;
                strip_header.height =
                    chroma ? rows_left / info.ycbcr_subsampling[1] : rows_left;
            }
            (*strips)[index] = strip_engine(info, shared, strip_header, position, size);
            // Remembers the end of the filled part, to which resize() trims the vector after the
            // walk.
            made = index + 1;
            return (*strips)[index] != nullptr;
        });
    // The local hold on the shared storage ends here on both the good and the failing path.
    shared->destroy();
    // Entries past the last row (a trailing strip of no bytes, say) carry nothing to read.
    if (!walked || !strips->resize(made)) {
        strips->destroy();
        return nullptr;
    }
    return strips;
}

}  // namespace kel
