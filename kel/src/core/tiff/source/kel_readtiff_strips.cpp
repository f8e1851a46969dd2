// The strip access of the page reader: one combined stream for the pages that allow it,
// otherwise one storage or one engine per strip, each decoded and brought to full samples.

#include "kel/src/core/jpeg/public/kel_jpegtableinfo.h"
#include "kel/src/core/scale/public/kel_scaleire.h"
#include "kel/src/core/storage/public/kel_readstorage.h"
#include "kel/src/core/tiff/public/kel_convertbits4to8.h"
#include "kel/src/core/tiff/public/kel_readtiff.h"
#include "kel/src/core/tiff/public/kel_readtiffcode.h"
#include "kel/src/core/tiff/public/kel_stripcombineinputstorage.h"
#include "kel/src/core/tiff/public/kel_transformtiffcielab.h"
#include "kel/src/core/tiff/public/kel_upsamplechroma.h"
#include "kel/src/core/tiff/source/kel_readstripsinplace.h"
#include "kel/src/core/tiff/source/kel_tiffstripwalk.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_asynchronizedinput.h"
#include "kel/src/framework/io/public/kel_bitreverse.h"
#include "kel/src/framework/io/public/kel_bufferedinput.h"
#include "kel/src/framework/io/public/kel_mutexinputstorage.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace {

using A = KEL_TIFFAttributes;

// Any byte order other than little_endian counts as big, so the answer is one of two values.
// read_rows hands it on to both the in-place reader and the storage reader.
KEL_Endian::EndianType file_order(const KEL_TIFFInfo& info) {
    return info.endian() == KEL_TIFFImageFileHeader::little_endian ? KEL_Endian::little
                                                                    : KEL_Endian::big;
}

// The rows of strips read as one stream, straight from memory when they already lie there
// back to back, else through a copy: from storage, or from the view of it that open() makes.
template <class Open>
KEL_Engine* read_rows(KEL_Manager& manager, KEL_InputStorage* storage, const KEL_Header& header,
                      const KEL_Vector<unsigned int>& offsets,
                      const KEL_Vector<unsigned int>& counts, KEL_Endian::EndianType order,
                      Open&& open) {
    // The in-place reader is asked first, and open() is called only when it gives no rows. A page
    // that already lies in memory therefore never pays for a view or a combined stream.
    KEL_ReadStripsInPlace in_place(manager);
    const unsigned char* rows =
        in_place.rows(storage, header, order != KEL_Endian::little, offsets, counts);
    if (rows != nullptr) {
        return in_place.engine(storage, header, rows);
    }
    KEL_InputStorage* view = open();
    KEL_StripCombineInputStorage* stream =
        view == nullptr ? nullptr
                        : KEL_StripCombineInputStorage::create(manager, view, offsets, counts);
    // On the combined road open() returns the caller's own storage, which must survive this
    // function; on the plane road it returns a fresh view that has to be given up here. The stream
    // is still read afterwards, so the code relies on create() having kept what it needs of the
    // view.
    if (view != storage) {
        kel_destroy(view);
    }
    if (stream == nullptr) {
        return nullptr;
    }
    KEL_Engine* engine = KEL_ReadStorage(manager).engine(stream, header, 0, 0, order);
    // Given up whether or not an engine came back, so the null case needs no path of its own.
    stream->destroy();
    return engine;
}

}  // namespace

// Both combined roads yield a single element for the whole page, finished as index 0, while the
// two strip roads append one element per strip. On false, decoded may already hold the elements
// made before the failure, so a caller cannot take it for empty.
bool KEL_ReadTIFF::elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                            bool to_run_length, KEL_Vector<KEL_Engine*>& decoded) {
    const Access road = access(info);
    KEL_Engine* whole = nullptr;
    if (road == Access::combined_engine) {
        whole = read_rows(manager(), storage, info, info.strip_offsets, info.strip_byte_counts,
                          file_order(info), [storage] { return storage; });
        if (whole == nullptr) {
            return false;
        }
        // Bits are put in order before decoding, since the decoder reads the stream as coded bits.
        // The combined-storage road has the same step inside combined_storage(), so it must not be
        // repeated there.
        if (info.fill_order == 2) {
            KEL_BitReverse reverse(manager());
            whole = reverse.engine(whole);
        }
        whole = decode_strip_combine(whole, info, to_run_length);
    } else if (road == Access::combined_storage) {
        KEL_InputStorage* combined = combined_storage(storage, info);
        if (combined == nullptr) {
            return false;
        }
        whole = decode_strip_combine(combined, info);
        combined->destroy();
    } else if (road == Access::strip_storages) {
        return strip_storage_elements(storage, info, decoded);
    } else {
        return strip_engine_elements(storage, info, to_run_length, decoded);
    }
    // finish_element() passes null through, so the single test on the next line covers a failed
    // decode as well as a failed conversion.
    whole = finish_element(whole, info, 0);
    return whole != nullptr && decoded.push_back(whole);
}

// The result belongs to the caller, which destroys it once the decoder is built. Null means that
// either the joining or the bit reversal failed.
KEL_InputStorage* KEL_ReadTIFF::combined_storage(KEL_InputStorage* storage,
                                                 const KEL_TIFFInfo& info) {
    KEL_InputStorage* combined = KEL_StripCombineInputStorage::create(
        manager(), storage, info.strip_offsets, info.strip_byte_counts);
    // One return serves two cases: null after a failed create, and the plain stream when no
    // reversal is needed.
    if (combined == nullptr || info.fill_order != 2) {
        return combined;
    }
    KEL_InputStorage* reversed =
        KEL_BitReverseInput<KEL_InputStorage>::create(manager(), combined);
    combined->destroy();
    return reversed;
}

// Builds up to three layers: the strip's bytes, an optional bit reversal and a buffer. After each
// wrap the inner layer is given up at once, so only the outermost one is left for the caller to
// destroy.
KEL_InputStorage* KEL_ReadTIFF::strip_storage(KEL_InputStorage* storage,
                                              KEL_InputStorage* shared, const KEL_TIFFInfo& info,
                                              long long position, long size) {
    // The copy-free way looks at the original storage; the fallback window goes through the shared
    // one, because several strips then read from the same source.
    KEL_InputStorage* strip = kel_tiff_strip_in_memory(manager(), storage, position, size);
    if (strip == nullptr) {
        strip = kel_tiff_strip_window(manager(), shared, position, size,
                                      "KEL_ReadTIFF::create_strg()");
    }
    // Fill order 2 alone does not decide it: kel_tiff_reverse_strip() must also agree for this
    // strip. When it declines, the strip goes on with its bits as stored.
    if (strip != nullptr && info.fill_order == 2 &&
        kel_tiff_reverse_strip(manager(), info, shared, position,
                               "KEL_ReadTIFF::create_strg() - FillOrder(LSBFirst) is invalid "
                               "attribute.")) {
        KEL_InputStorage* reversed =
            KEL_BitReverseInput<KEL_InputStorage>::create(manager(), strip);
        strip->destroy();
        strip = reversed;
    }
    // Catches both a strip that could not be opened and a reversal that could not be made, since
    // strip was replaced by reversed above.
    if (strip == nullptr) {
        return nullptr;
    }
    KEL_InputStorage* buffered =
        KEL_InputStorageBuffer<KEL_InputStorage>::create(manager(), strip, 1024);
    strip->destroy();
    return buffered;
}

// Works in two passes: the walk opens every strip's storage and fills header, then the loop
// decodes them in the same order. Opening first means that no decoder is built for a page with a
// strip that cannot be opened.
bool KEL_ReadTIFF::strip_storage_elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                                          KEL_Vector<KEL_Engine*>& decoded) {
    KEL_MutexInputStorage* shared = KEL_MutexInputStorage::create(manager(), storage);
    if (shared == nullptr) {
        return false;
    }
    KEL_Vector<KEL_InputStorage*> strips(manager());
    KEL_Header header(manager());
    bool made = kel_tiff_walk_strips(
        info, shared, header,
        [&](KEL_Header&, unsigned short, unsigned int, long long position, long size,
            std::uint64_t) {
            KEL_InputStorage* strip = strip_storage(storage, shared, info, position, size);
            if (strip == nullptr) {
                return false;
            }
            // A strip that did not get into the vector would be missed by the release loop at the
            // end, so it is destroyed here.
            if (!strips.push_back(strip)) {
                strip->destroy();
                return false;
            }
            return true;
        });
    shared->destroy();
    KEL_JPEGTableInfo tables(manager());
    // Decides both whether the tables are loaded and whether decode_strip() gets a pointer to them
    // or null. Strips of other compressions never see the empty table object.
    const bool with_tables =
        info.compression == A::compression_jpeg && !info.jpeg_tables.empty();
    if (made && with_tables && !strips.empty()) {
        made = load_jpeg_tables(info, tables);
    }
    // Zero rows per strip is taken as one strip of the full height. The 64-bit type keeps the
    // rounding sum below from wrapping: height 100 with 4294967295 rows per strip still gives one
    // strip.
    const std::uint64_t rows = info.rows_per_strip == 0 ? info.height : info.rows_per_strip;
    // Rounds up, so 10 rows in strips of 4 make (10 + 3) / 4 = 3 strips per plane. A height of
    // zero leaves rows at zero, and the test avoids the division.
    const std::uint64_t per_plane = rows == 0 ? 1 : (info.height + rows - 1) / rows;
    for (unsigned int i = 0; made && i < strips.size(); ++i) {
        // The short strip ends each plane, not just the page. With 10 rows, 4 per strip and 3
        // strips per plane, strips 2, 5 and 8 get 10 - 2 * 4 = 2 rows and the others 4.
        const bool last = (i + 1) % per_plane == 0;
        header.height = last ? info.height - (per_plane - 1) * rows : rows;
        KEL_Engine* element = finish_element(
            decode_strip(strips[i], info, header, with_tables ? &tables : nullptr), info, i);
        made = element != nullptr && decoded.push_back(element);
    }
    // Runs on success and failure alike, because strips holds everything opened so far even when
    // the walk or a decode stopped early.
    for (KEL_InputStorage* strip : strips) {
        strip->destroy();
    }
    return made;
}

bool KEL_ReadTIFF::strip_engine_elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                                         bool to_run_length, KEL_Vector<KEL_Engine*>& decoded) {
    KEL_ReadTIFFCode code(manager());
    KEL_Vector<KEL_Engine*>* strips = code.engine(storage, info);
    if (strips == nullptr) {
        return false;
    }
    bool made = true;
    // The loop index goes to finish_element() as the strip's place in the file's list; upsample()
    // uses it to tell luma strips from chroma strips, so the order of this vector matters.
    for (unsigned int i = 0; made && i < strips->size(); ++i) {
        KEL_Engine* element =
            finish_element(decode_strip((*strips)[i], info, to_run_length), info, i);
        made = element != nullptr && decoded.push_back(element);
    }
    strips->destroy();
    return made;
}

// The strip walk would give the same rows strip by strip, each strip read whole and joined to
// the next: the strips lie inside the storage, one plane after another, each of exactly the
// bytes of its rows.
bool KEL_ReadTIFF::plane_streams_readable(KEL_InputStorage* storage, const KEL_TIFFInfo& info) {
    // An empty list becomes 0 bits, which fails the 8-or-16 test below and refuses the page
    // instead of reading a missing entry.
    const unsigned short bits = info.bits_per_sample.empty() ? 0 : info.bits_per_sample[0];
    // What remains are pages whose stored bytes are already finished rows: no decoding, bit
    // reversal, chroma scaling or CIELab step, no extra samples, and whole bytes per sample so
    // that bits / 8 is exact.
    if (info.planar_configuration != A::planar_separate ||
        info.encode_type() != KEL_EncodeType::raw() || info.subsampled() ||
        info.fill_order == 2 || (bits != 8 && bits != 16) ||
        info.photometric_interpretation == A::photometric_cielab ||
        info.channels != info.samples_per_pixel || info.image_length == 0) {
        return false;
    }
    const std::uint64_t per_plane = info.n_strips();
    const std::uint64_t strips = per_plane * info.samples_per_pixel;
    const long long size = storage->size();
    // Every strip of every plane needs both an offset and a count, as the loop below and
    // plane_stream_elements() index the lists without further tests. A negative size leaves
    // nothing to check the strips against.
    if (info.strip_offsets.size() != strips || info.strip_byte_counts.size() != strips ||
        size < 0) {
        return false;
    }
    // With a single strip the image length is used, since rows_per_strip may then be zero or
    // larger than the image.
    const std::uint64_t rows = per_plane == 1 ? info.image_length : info.rows_per_strip;
    const std::uint64_t row_bytes = std::uint64_t{info.image_width} * (bits / 8);
    for (std::uint64_t i = 0; i < strips; ++i) {
        const std::uint64_t first_row = (i % per_plane) * rows;
        const std::uint64_t strip_rows = std::min<std::uint64_t>(rows, info.image_length - first_row);
        const std::uint64_t count = info.strip_byte_counts[i];
        // A count that is too large is refused too, as spare bytes would land between the rows of
        // the joined stream. For 6 pixels of 8 bits, 10 rows and 4 per strip, the counts must be
        // 24, 24 and 12.
        if (count != strip_rows * row_bytes ||
            std::uint64_t{info.strip_offsets[i]} + count > static_cast<std::uint64_t>(size)) {
            return false;
        }
    }
    return true;
}

// Gives one element per plane instead of one per strip. It indexes the strip lists unchecked, so
// plane_streams_readable() must have accepted the page first.
bool KEL_ReadTIFF::plane_stream_elements(KEL_InputStorage* storage, const KEL_TIFFInfo& info,
                                         KEL_Vector<KEL_Engine*>& decoded) {
    KEL_MutexInputStorage* shared = KEL_MutexInputStorage::create(manager(), storage);
    if (shared == nullptr) {
        return false;
    }
    const unsigned int per_plane = info.n_strips();
    bool made = true;
    for (unsigned short plane = 0; made && plane < info.samples_per_pixel; ++plane) {
        KEL_Vector<unsigned int> offsets(manager());
        KEL_Vector<unsigned int> counts(manager());
        for (unsigned int s = 0; made && s < per_plane; ++s) {
            // Strips are listed plane after plane: with 2 per plane, plane 1 takes entries 2 and
            // 3.
            made = offsets.push_back(info.strip_offsets[plane * per_plane + s]) &&
                   counts.push_back(info.strip_byte_counts[plane * per_plane + s]);
        }
        KEL_Header header(manager());
        made = made && KEL_TIFFStripUtility::set_strip_header(header, info, plane);
        // Set after set_strip_header(), so that the header spans all rows of the plane and not
        // those of one strip.
        header.height = info.image_length;
        KEL_Engine* element =
            made ? read_rows(manager(), storage, header, offsets, counts, file_order(info),
                             [&]() -> KEL_InputStorage* {
                                 // Each plane that is not read in place gets its own view over the
                                 // shared storage. read_rows() destroys it, as it differs from the
                                 // storage passed in.
                                 return KEL_MoveInMoveOutInputStorage<KEL_InputStorage>::create(
                                     manager(), shared);
                             })
                 : nullptr;
        element = finish_element(element, info, plane * per_plane);
        made = element != nullptr && decoded.push_back(element);
    }
    shared->destroy();
    return made;
}

// The steps run in a fixed order: widen to 8 bits, scale the chroma, then convert CIELab.
// bits_per_sample must not be empty, because its first entry is read even when element is null.
KEL_Engine* KEL_ReadTIFF::finish_element(KEL_Engine* element, const KEL_TIFFInfo& info,
                                         unsigned int index) {
    if (element != nullptr && info.bits_per_sample[0] == 4) {
        KEL_ConvertBits4To8 widen(manager());
        element = widen.engine(element);
    }
    element = upsample(element, info, index);
    // Taken from the file's description and not from the element, so samples widened from 4 to 8
    // bits still count as 4 here and skip the CIELab step.
    const unsigned short bits = info.bits_per_sample[0];
    if (element != nullptr && info.photometric_interpretation == A::photometric_cielab &&
        info.channels == 3 && (bits == 8 || bits == 16)) {
        element = KEL_TransformTIFFCIELab::transform(manager(), element);
    }
    return element;
}

KEL_Engine* KEL_ReadTIFF::upsample(KEL_Engine* element, const KEL_TIFFInfo& info,
                                   unsigned int index) {
    // JPEG pages are left alone here even when their chroma is subsampled; elements of pages
    // without subsampling come back as they are.
    if (element == nullptr || !info.subsampled() ||
        info.encode_type() == KEL_EncodeType::jpeg()) {
        return element;
    }
    const unsigned short h = info.ycbcr_subsampling[0];
    const unsigned short v = info.ycbcr_subsampling[1];
    if (info.planar_configuration == A::planar_chunky) {
        // Factor pairs other than 2x1, 2x2 and 4x1 keep subsample_none and are still handed to the
        // engine, which gives the answer for them.
        KEL_UpsampleChroma::Subsample kind = KEL_UpsampleChroma::subsample_none;
        if (h == 2 && v == 1) {
            kind = KEL_UpsampleChroma::subsample_422;
        } else if (h == 2 && v == 2) {
            kind = KEL_UpsampleChroma::subsample_420;
        } else if (h == 4 && v == 1) {
            kind = KEL_UpsampleChroma::subsample_411;
        }
        KEL_UpsampleChroma up(manager());
        return up.engine(element, kind);
    }
    // The strips of plane 0 come first in the list. Three samples and 6 offsets give 2 luma
    // strips, so indexes 0 and 1 pass unchanged and 2 to 5 are scaled up.
    const unsigned int luma_strips =
        info.samples_per_pixel == 0
            ? 0
            : static_cast<unsigned int>(info.strip_offsets.size() / info.samples_per_pixel);
    if (index < luma_strips) {
        return element;
    }
    KEL_ScaleIRE scale(manager());
    // Width is scaled first, then height, in two engines; the second is built only if the first
    // one was.
    element = scale.engine(element, h, 1);
    return element != nullptr ? scale.engine(element, 1, v) : nullptr;
}

}  // namespace kel
