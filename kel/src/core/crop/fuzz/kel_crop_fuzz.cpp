// Cropping and frame erasing over arbitrary input, through a real chain. Input: mode,
// width, height, layout, x, y, width and height of the cut (or margins and band), then the
// run-length pairs or raw rows, which may be short.

#include <cstddef>
#include <cstdint>

#include "kel/src/core/crop/public/kel_crop.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/paintframe/testing/kel_frameerasing.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

constexpr std::size_t fields = 8;

void describe(KEL_Header& header, const std::uint8_t* data) {
    static const std::uint16_t bits[] = {1, 8, 16};
    const bool run_length = data[0] % 3 == 0;
    header.width = 1 + data[1] % 200;
    header.height = 1 + data[2] % 40;
    header.bits = run_length ? 1 : bits[data[3] % 3];
    header.channels = run_length ? 1 : 1 + (data[3] >> 2) % 3;
    header.encode_type(run_length ? KEL_EncodeType::qv_rle() : KEL_EncodeType::raw());
    header.color_type(header.channels == 3 ? KEL_ColorType::s_rgb()
                      : header.bits == 1   ? KEL_ColorType::gray_reverse()
                                           : KEL_ColorType::gray());
}

KEL_Engine* append(Job& job, KEL_Engine* in, const std::uint8_t* data) {
    if (data[0] % 3 == 2) {
        return frame_erasing::frame_band(job, in, data[4] % 8, data[5] % 8, data[6] % 16, 255);
    }
    return KEL_Crop(job).engine(in, data[4] % 210, data[5] % 45, data[6] % 210, data[7] % 45);
}

// Reads the output to its end in blocks of 8 bytes: one run pair, or a piece of a raw row.
void drain(KEL_Engine* last) {
    KEL_SrcBuffer* reader = last != nullptr ? last->src_buffer() : nullptr;
    if (reader == nullptr) {
        return;
    }
    if (reader->block_bytes(8)) {
        unsigned long n = 0;
        while (reader->get(&n) != nullptr && reader->release()) {
        }
    }
    reader->destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < fields) {
        return 0;
    }
    Job job;
    KEL_Header header(job);
    describe(header, data);
    KEL_Engine* source =
        KEL_ReadByteArray(job).engine(header, data + fields, size - fields, nullptr);
    drain(source != nullptr ? append(job, source, data) : nullptr);
    job.clear();
    return 0;
}
