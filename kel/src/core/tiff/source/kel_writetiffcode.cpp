/*
 * Joins already coded image strips into one page of a TIFF file without decoding them. An option
 * object carries the page's attributes, taken either from an existing page's info or from values
 * the caller gives. The strips are checked against each other and the option, brought into the
 * file's bit and byte order, and their buffers handed to a writer engine. A small end engine then
 * pulls on the writer, so the file is filled when the returned engine is run, not when it is
 * built.
 */
#include "kel/src/core/tiff/public/kel_writetiffcode.h"

#include "kel/src/core/convertendian/public/kel_convertendian.h"
#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/core/tiff/public/kel_writetiffcodeengine.h"
#include "kel/src/core/tiff/public/kel_writetiffstorage.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bitreverse.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_WriteTIFFCodeOption::KEL_WriteTIFFCodeOption(KEL_Manager& manager)
    : KEL_WriteTIFFOption(manager, 0, 0, nullptr, KEL_TIFFImageFileHeader::little_endian) {}

KEL_WriteTIFFCodeOption::KEL_WriteTIFFCodeOption(KEL_Manager& manager, KEL_Encode* encode_operation,
                                                 unsigned int x_res, unsigned int y_res,
                                                 EndianType order)
    : KEL_WriteTIFFOption(manager, x_res, y_res, encode_operation, order) {}

// Byte order and attributes come from the page read earlier. With from_info set, later calls keep
// those attributes instead of deriving them from an image header.
KEL_WriteTIFFCodeOption::KEL_WriteTIFFCodeOption(KEL_Manager& manager, const KEL_TIFFInfo& info)
    : KEL_WriteTIFFOption(manager, 0, 0, nullptr, info.endian()) {
    from_info = true;
    copy_from(info);
}

// The base assignment does not know from_info, so it is copied here; engine() relies on this when
// it makes its working copy.
KEL_WriteTIFFCodeOption& KEL_WriteTIFFCodeOption::operator=(const KEL_WriteTIFFCodeOption& other) {
    if (this != &other) {
        KEL_WriteTIFFOption::operator=(other);
        from_info = other.from_info;
    }
    return *this;
}

KEL_WriteTIFFCodeOption* KEL_WriteTIFFCodeOption::create(KEL_Manager& manager) {
    return kel_construct<KEL_WriteTIFFCodeOption>(manager);
}

KEL_WriteTIFFCodeOption* KEL_WriteTIFFCodeOption::create(KEL_Manager& manager,
                                                         KEL_Encode* encode_operation,
                                                         unsigned int x_res, unsigned int y_res,
                                                         EndianType order) {
    return kel_construct<KEL_WriteTIFFCodeOption>(manager, encode_operation, x_res, y_res, order);
}

KEL_WriteTIFFCodeOption* KEL_WriteTIFFCodeOption::create(KEL_Manager& manager,
                                                         const KEL_TIFFInfo& info) {
    return kel_construct<KEL_WriteTIFFCodeOption>(manager, info);
}

// With from_info set this succeeds without looking at header, so the copied attributes stay as
// they are.
bool KEL_WriteTIFFCodeOption::set_attributes(const KEL_Header& header) {
    return from_info || KEL_WriteTIFFOption::set_attributes(header);
}

const KEL_EncodeType* KEL_WriteTIFFCodeOption::encode_type() const {
    return from_info ? compression_to_encodetype() : KEL_WriteTIFFOption::encode_type();
}

// The first strip is the reference and must exist with a header. A failure here reports nothing
// itself; engine() sets the status.
bool KEL_WriteTIFFCode::is_valid(const KEL_Vector<KEL_Engine*>& engines,
                                 const KEL_WriteTIFFCodeOption& option) const {
    if (engines.empty() || engines[0] == nullptr || engines[0]->header() == nullptr) {
        return false;
    }
    const KEL_Header& first = *engines[0]->header();
    KEL_Header same(manager());
    for (std::size_t i = 1; i + 1 < engines.size(); ++i) {
        const KEL_Header* header = engines[i] == nullptr ? nullptr : engines[i]->header();
        if (header == nullptr || !same.copy_from(first)) {
            return false;
        }
        // Width and height are taken over before comparing, so strips may differ in size but in
        // nothing else: after a 4 x 2 strip of 8 bits, a 4 x 1 strip of 8 bits passes and one of 1
        // bit does not.
        same.width = header->width;
        same.height = header->height;
        if (same != *header) {
            return false;
        }
    }
    // Old-style JPEG strips share one stream, so a single engine delivers them all. This must come
    // before the count rule below: a page with two byte counts, 20 and 15, is still given as one
    // engine.
    if (option.encode_type() == KEL_EncodeType::jpeg() && option.jpeg_compression == 6) {
        return engines.size() == 1;
    }
    // A copied page needs one engine per recorded byte count, so two engines for three counts are
    // refused. Without from_info the number is not limited here.
    return !option.from_info || engines.size() == option.strip_byte_counts.size();
}

// Returns the strip as the file has to store it, or null on failure. It may change
// option.fill_order, so it has to run before the writer receives the option.
KEL_Engine* KEL_WriteTIFFCode::file_form(KEL_Engine* strip, KEL_WriteTIFFCodeOption& option,
                                         KEL_TIFFImageFileHeader::EndianType file_order) {
    const KEL_Header* header = strip->header();
    if (header == nullptr) {
        return nullptr;
    }
    if (option.fill_order == 2) {
        const KEL_EncodeType* type = option.encode_type();
        const bool bilevel_code = type == KEL_EncodeType::raw() || type == KEL_EncodeType::mh() ||
                                  type == KEL_EncodeType::mr() || type == KEL_EncodeType::mmr() ||
                                  type == KEL_EncodeType::jbig();
        // Fill order 2 puts the first pixel in the lowest bit, so a byte 0x01 becomes 0x80. Only
        // 1-bit data in these encodings is reversed.
        if (header->bits == 1 && bilevel_code) {
            strip = KEL_BitReverse(manager()).engine(strip);
        } else {
            // The data is left as it is, so the attribute goes back to 1 to agree with the bytes
            // written.
            option.fill_order = KEL_TIFFAttributes::FillOrder{1};
        }
        if (strip == nullptr) {
            return nullptr;
        }
        // strip may now be the reversing engine, so the header is read again from it.
        header = strip->header();
    }
    // Only raw 16-bit samples are swapped: 0x1234 is stored as 12 34 in a big-endian file. Coded
    // data keeps its bytes.
    if (header->encode_type() == KEL_EncodeType::raw() && header->bits == 16 &&
        file_order != KEL_TIFFImageFileHeader::little_endian) {
        strip = KEL_ConvertEndian(manager()).engine(strip, KEL_Endian::big);
    }
    return strip;
}

KEL_Engine* KEL_WriteTIFFCode::engine(const KEL_Vector<KEL_Engine*>& engines,
                                      KEL_WriteTIFFStorage* storage,
                                      const KEL_WriteTIFFCodeOption& option) {
    if (storage == nullptr || engines.empty() || storage->closed() || !is_valid(engines, option)) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteTIFFCode::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    // The caller's option is const, while file_form() may alter the fill order, hence a copy.
    KEL_WriteTIFFCodeOption working(manager());
    working = option;
    // A TIFF file has one byte order for all its pages, so the storage decides and the option only
    // proposes.
    const auto file_order = storage->byte_order_for(working.byte_order);
    KEL_Vector<const KEL_Header*> headers(manager());
    KEL_Vector<KEL_SrcBuffer*> sources(manager());
    for (KEL_Engine* strip : engines) {
        KEL_Engine* stored = strip == nullptr ? nullptr : file_form(strip, working, file_order);
        KEL_SrcBuffer* source = stored == nullptr ? nullptr : stored->src_buffer();
        const bool kept = source != nullptr && sources.push_back(source);
        if (!kept || !headers.push_back(stored->header())) {
            // A source that did not get into the vector is released on its own; those already in
            // it, including one whose header could not be added, are released by the loop.
            if (!kept) {
                kel_destroy(source);
            }
            for (KEL_SrcBuffer* taken : sources) {
                taken->destroy();
            }
            return nullptr;
        }
    }
    KEL_DstBuffer* destination = manager().dst_buffer();
    KEL_WriteTIFFCodeEngine* writer = nullptr;
    if (destination != nullptr) {
        writer = build<KEL_WriteTIFFCodeEngine>([&](KEL_WriteTIFFCodeEngine& e) {
            return e.initiate(headers, sources, destination, storage, working);
        });
    }
    if (writer != nullptr) {
        writer->valid_header(false);
    }
    if (add_engine(writer, sources, destination) == nullptr) {
        return nullptr;
    }
    // The header is marked valid again before sink() passes it to the end engine.
    writer->valid_header(true);
    return sink(writer, storage);
}

KEL_Engine* KEL_WriteTIFFCode::sink(KEL_Engine* writer, KEL_WriteTIFFStorage* storage) {
    KEL_SrcBuffer* source = writer->src_buffer();
    if (source == nullptr) {
        return nullptr;
    }
    auto* dummy = build<KEL_WriteTIFFCodeEngineDummy>([&](KEL_WriteTIFFCodeEngineDummy& e) {
        return e.initiate(writer->header(), source, storage);
    });
    return add_engine(dummy, source, nullptr);
}

// A null strip is not caught here but by is_valid(), which refuses a null first engine.
KEL_Engine* KEL_WriteTIFFCode::engine(KEL_Engine* strip, KEL_WriteTIFFStorage* storage,
                                      const KEL_WriteTIFFCodeOption& option) {
    KEL_Vector<KEL_Engine*> engines(manager());
    if (!engines.push_back(strip)) {
        return nullptr;
    }
    return engine(engines, storage, option);
}

KEL_Engine* KEL_WriteTIFFCode::engine(const KEL_Vector<KEL_Engine*>& engines,
                                      KEL_OutputStorage* storage,
                                      const KEL_WriteTIFFCodeOption& option) {
    KEL_WriteTIFFStorage* pages = KEL_WriteTIFFStorage::create(manager(), storage);
    // If create() gave null, this call reports the invalid parameter and returns null.
    KEL_Engine* result = engine(engines, pages, option);
    // Gives up this function's own hold on the page storage; the engines still write through it
    // when they run later.
    kel_destroy(pages);
    return result;
}

KEL_Engine* KEL_WriteTIFFCode::engine(KEL_Engine* strip, KEL_OutputStorage* storage,
                                      const KEL_WriteTIFFCodeOption& option) {
    KEL_Vector<KEL_Engine*> engines(manager());
    if (!engines.push_back(strip)) {
        return nullptr;
    }
    return engine(engines, storage, option);
}

bool KEL_WriteTIFFCodeEngineDummy::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                            KEL_OutputStorage* storage) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_WriteTIFFCode::initiate()", __FILE__,
                         __LINE__);
        return false;
    }
    // One byte per block is enough, because the writer puts the strips into the storage itself and
    // this engine only has to make it run.
    return KEL_WriteEngine::initiate(header, src, storage) && src->block_bytes(1);
}

bool KEL_WriteTIFFCodeEngineDummy::execute() {
    // The count and the byte are not used; asking for the block is what drives the writer, and a
    // null block makes the run fail.
    unsigned long n = 0;
    return src()->get(&n) != nullptr && src()->release();
}

}  // namespace kel
