/*
 * Makes synthetic gray or bilevel pages and drives them through engine chains. A page becomes a
 * source engine, which is wrapped either by an encoder writing to memory, whose bytes are then
 * read back, or by a sink writing to a PDF storage. In both cases the outermost engine is executed
 * until it returns false and then destroyed. The output storage with a byte limit stands apart
 * from these chains and makes writes come short at a chosen point.
 */
#include "kel/src/qvextension/pdf/testing/kel_pdftestsupport.h"

#include <algorithm>

#include "kel/src/core/codec/public/kel_encode.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/storage/public/kel_writestorage.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/qvextension/pdf/public/kel_writepdf.h"

namespace kel::testing {

ShortOutputStorage* ShortOutputStorage::create(KEL_Manager& manager, long limit) {
    return KEL_ObjectCreator<ShortOutputStorage>::create(manager, limit);
}

bool ShortOutputStorage::initiate(long limit) {
    left_ = limit;
    return KEL_MemoryOutputStorage::initiate(4096);
}

long ShortOutputStorage::write(const unsigned char* buffer, long n) {
    // The limit counts over all calls: with a limit of 10, two writes of 8 take 8 and then 2, and
    // a third takes 0. The last two count as short.
    const long taken = std::min(n, left_);
    if (taken < n) ++short_writes_;
    left_ -= taken;
    return taken > 0 ? KEL_MemoryOutputStorage::write(buffer, taken) : 0;
}

KEL_Engine* raw_source(KEL_Manager& job, RawPage& page) {
    KEL_Header header(job);
    header.width = page.width;
    header.height = page.height;
    header.bits = static_cast<std::uint16_t>(page.bits);
    header.channels = 1;
    header.color_type(page.bits == 1 ? KEL_ColorType::gray_reverse() : KEL_ColorType::gray());
    std::uint64_t row = 0;
    header.row_bytes(row);
    // Rows the caller has filled are kept. Generated rows stay in the page, so a second source
    // made from it carries the same bytes.
    if (page.rows.empty()) {
        page.rows.resize(row * page.height);
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            // Mixing in the row number makes neighbouring rows differ: with 64-byte rows, byte 65
            // is 455 ^ 1 = 454, stored as 198.
            page.rows[i] = static_cast<std::uint8_t>((i * 7) ^ (i / row));
        }
    }
    return KEL_ReadByteArray(job).engine(header, page.rows.data(), page.rows.size(), nullptr);
}

std::vector<std::uint8_t> coded_bytes(KEL_Manager& job, RawPage& page, KEL_Encode& encoder) {
    KEL_MemoryOutputStorage* memory = KEL_MemoryOutputStorage::create(job, 4096);
    if (memory == nullptr) return {};
    KEL_Engine* writer = KEL_WriteStorage(job).engine(encoder.engine(raw_source(job, page)), memory,
                                                      0, 0, 0, KEL_Endian::little);
    std::vector<std::uint8_t> bytes;
    if (writer != nullptr) {
        while (writer->execute()) {
        }
        // The writer works on memory, so it goes first and memory is destroyed last, also when no
        // writer was made.
        writer->destroy();
        KEL_InputStorage* in = memory->create_input();
        if (in != nullptr) {
            bytes.resize(static_cast<std::size_t>(in->size()));
            if (in->read(bytes.data(), static_cast<long>(bytes.size())) !=
                static_cast<long>(bytes.size())) {
                // A partial read gives the same empty result as a failed chain, so truncated data
                // cannot pass as the coded page.
                bytes.clear();
            }
            in->destroy();
        }
    }
    memory->destroy();
    return bytes;
}

bool write_raw_page(KEL_Manager& job, KEL_WritePDFStorage* storage, RawPage& page) {
    KEL_Engine* sink = KEL_WritePDF(job).engine(raw_source(job, page), storage);
    if (sink == nullptr) return false;
    while (sink->execute()) {
    }
    sink->destroy();
    return true;
}

}  // namespace kel::testing
