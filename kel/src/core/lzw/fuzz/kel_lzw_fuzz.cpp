// LZW strip decoding over arbitrary bytes. Input: a flags byte (GIF, least significant bit
// first, predictor, strips), width, height, channels selector, then the coded bytes; with
// strips the data is cut into four strips of equal rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kel/src/core/lzw/testing/kel_lzwtesting.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

// Turns each fuzz input into a small page and LZW options, decodes it and throws the rows away.
// Every input gets its own Job, so no decoder state passes to the next one. The writer asks Sink
// for space through call, which finds its object in user_data and offers the same 512-byte chunk
// each time, so memory does not grow with the output. The Sink must outlive the execute loop, as
// the writer is given its plain address.
struct Sink {
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(512);
    static bool call(void* p) {
        auto* info = static_cast<KEL_WriteMemoryCallbackInfo*>(p);
        auto* self = static_cast<Sink*>(info->user_data);
        info->data = self->chunk.data();
        info->size = self->chunk.size();
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    Job job;
    KEL_Header header(job);
    // The remainder plus one keeps both sides within 1 to 64, so a page is never empty.
    header.width = 1 + data[1] % 64;
    header.height = 1 + data[2] % 64;
    header.channels = data[3] % 2 == 0 ? 1 : 3;
    header.bits = (flags & 16) != 0 && header.channels == 1 ? 1 : 8;
    header.color_type(header.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    const std::uint8_t* coded = data + 4;
    const std::size_t coded_size = size - 4;
    KEL_Vector<unsigned int> counts(job);
    std::uint32_t rows_per_strip = 0;
    if ((flags & 8) != 0) {
        // Rounds up so that four strips cover the page: 10 rows give 3 per strip, the last holding
        // 1. With 5 rows it is 2, and three strips already suffice.
        rows_per_strip = static_cast<std::uint32_t>((header.height + 3) / 4);
        for (int i = 0; i < 4; ++i) {
            // The last strip takes the remainder, so the counts add up to coded_size: 10 bytes are
            // cut into 2, 2, 2 and 4.
            counts.push_back(
                static_cast<unsigned int>(coded_size / 4 + (i == 3 ? coded_size % 4 : 0)));
        }
    }
    // The predictor flag is dropped for 1-bit pages.
    const KEL_DecodeLZWOption option(job, 8, (flags & 1) == 0,
                                     (flags & 2) != 0 ? KEL_Endian::little : KEL_Endian::big,
                                     (flags & 4) != 0 && header.bits == 8, rows_per_strip, &counts);
    KEL_Engine* last = lzw_testing::decode_lzw(job, coded, coded_size, header, option);
    // Settings or data may be refused while the chain is built; that is a normal outcome for a
    // fuzz input.
    if (last == nullptr) {
        return 0;
    }
    Sink sink;
    unsigned long written = 0;
    KEL_WriteMemory write(job);
    // No fixed buffer is passed, so the space for output comes from the callback.
    KEL_Engine* end = write.engine(last, nullptr, 0, &written, &Sink::call, &sink);
    while (end != nullptr && end->execute()) {
    }
    return 0;
}
