/*
 * Makes JPEG pages and engine chains for tests. libjpeg_page() compresses samples in memory, and
 * as_twelve_bit() changes a finished page's frame header without recoding it. run_storage() feeds
 * such bytes to a chain and collects its result, while short_source() starts a chain from raw rows
 * that may end before the header's height. within() compares samples where lossy coding rules out
 * equality.
 */
#include "kel/src/core/jpeg/testing/kel_jpegtestpages.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"

namespace kel::jpeg_test {

Bytes libjpeg_page(const Bytes& pixels, const PageSpec& spec) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    // The error manager must be in place before jpeg_create_compress(), which may already report
    // through it.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = spec.width;
    cinfo.image_height = spec.height;
    cinfo.input_components = static_cast<int>(spec.channels);
    const J_COLOR_SPACE space = spec.channels == 3   ? JCS_YCbCr
                                : spec.channels == 4 ? JCS_CMYK
                                                     : JCS_GRAYSCALE;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    // Input and file space are the same, so samples go in unconverted. This call also resets the
    // sampling factors and the JFIF flag, so both are set after it.
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    cinfo.comp_info[0].h_samp_factor = spec.channels == 3 ? spec.h_samp : 1;
    cinfo.comp_info[0].v_samp_factor = spec.channels == 3 ? spec.v_samp : 1;
    cinfo.write_JFIF_header = spec.jfif ? TRUE : FALSE;
    cinfo.density_unit = static_cast<UINT8>(spec.units);
    cinfo.X_density = spec.x_density;
    cinfo.Y_density = spec.y_density;
    if (spec.progressive) {
        // The scan script depends on the component count and colour space, so it is built after
        // they are fixed.
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t row = static_cast<std::size_t>(spec.width) * spec.channels;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW line = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * row);
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes page(out, out + size);
    // jpeg_mem_dest() allocated this with malloc and leaves it to the caller; the page is a copy.
    std::free(out);
    return page;
}

Bytes as_twelve_bit(Bytes page) {
    // After FF C0 come two length bytes and then the sample precision, hence i + 4 and the bound.
    // Only the first match changes, and a page without one comes back as it was.
    for (std::size_t i = 0; i + 4 < page.size(); ++i) {
        if (page[i] == 0xFF && page[i + 1] == 0xC0) {
            page[i + 1] = 0xC1;
            page[i + 4] = 12;
            break;
        }
    }
    return page;
}

codec_test::Result run_storage(
    KEL_Manager& job, const Bytes& bytes,
    const std::function<KEL_Engine*(KEL_Manager&, KEL_InputStorage*)>& make) {
    KEL_ByteArrayInputStorage* storage =
        KEL_ByteArrayInputStorage::create(job, bytes.data(), static_cast<long long>(bytes.size()));
    KEL_Engine* last = storage == nullptr ? nullptr : make(job, storage);
    // Released before collect() runs the chain, so the engines from make must keep their own hold
    // on the storage.
    kel_destroy(storage);
    return codec_test::collect(job, last);
}

void describe_page(KEL_Header& header, const PageSpec& spec) {
    header.width = spec.width;
    header.height = spec.height;
    header.bits = 8;
    header.channels = static_cast<std::uint16_t>(spec.channels);
    header.color_type(spec.channels == 3 ? KEL_ColorType::ycbcr() : KEL_ColorType::gray());
    header.encode_type(KEL_EncodeType::jpeg());
}

namespace {

class ShortRowsEngine : public KEL_GenerateEngine {
public:
    explicit ShortRowsEngine(KEL_Manager& manager) : KEL_GenerateEngine(manager) {}

    using KEL_GenerateEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_DstBuffer* dst, const Bytes* rows) {
        rows_ = rows;
        std::uint64_t row = 0;
        return KEL_GenerateEngine::initiate(header, dst) && header->row_bytes(row) &&
               dst->block_bytes(row);
    }
    bool execute() override {
        const unsigned long row = dst()->block_bytes();
        // With rows of 192 bytes and 384 bytes given, offsets 0 and 192 pass; at 384 the sum is
        // 576 and the source stops without a status.
        if (offset_ + row > rows_->size()) {
            return false;
        }
        unsigned char* block = dst()->get();
        if (block == nullptr) {
            return false;
        }
        std::memcpy(block, rows_->data() + offset_, row);
        offset_ += row;
        return dst()->release(row);
    }

private:
    const Bytes* rows_ = nullptr;
    std::size_t offset_ = 0;
};

struct ShortSource : KEL_EngineCreator {
    explicit ShortSource(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    KEL_Engine* engine(const KEL_Header& header, const Bytes& rows) {
        KEL_DstBuffer* dst = manager().dst_buffer();
        KEL_Engine* source = dst == nullptr ? nullptr : build<ShortRowsEngine>([&](auto& e) {
            return e.initiate(&header, dst, &rows);
        });
        return add_engine(source, nullptr, dst);
    }
};

}  // namespace

KEL_Engine* short_source(KEL_Manager& job, const KEL_Header& header, const Bytes& rows) {
    return ShortSource(job).engine(header, rows);
}

bool within(const Bytes& a, const Bytes& b, int tolerance) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Both bytes are promoted to int, so 3 - 5 is -2 and not 254.
        if (std::abs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

}  // namespace kel::jpeg_test
