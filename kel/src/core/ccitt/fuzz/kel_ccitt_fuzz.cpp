// The CCITT decode engines over arbitrary bytes, built as the TIFF reader builds them. Input:
// a selector (coding, run-length output, strips), width, height, then the coded bytes; with
// strips the data is cut into three strips of equal rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kel/src/core/ccitt/public/kel_decodemhengine.h"
#include "kel/src/core/ccitt/public/kel_decodemhtoqvrleengine.h"
#include "kel/src/core/ccitt/public/kel_decodemmrengine.h"
#include "kel/src/core/ccitt/public/kel_decodemmrtoqvrleengine.h"
#include "kel/src/core/ccitt/public/kel_decodemrengine.h"
#include "kel/src/core/ccitt/public/kel_decodemrtoqvrleengine.h"
#include "kel/src/core/ccitt/testing/kel_ccitttesting.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

// Receives the decoded bytes and drops them. Every call offers the same 512-byte chunk again, so
// the output size does not add to the memory used.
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

// Builds one decode engine with default options; the option type comes from the engine itself, so
// a single template serves all six.
template <class Engine>
KEL_Engine* decoder(Job& job, KEL_Engine* up, const KEL_Vector<unsigned int>& strips,
                    unsigned int rows) {
    const typename Engine::OptionType option(job);
    return ccitt_testing::TestCreator(job).strip_decoder<Engine>(up, option, strips, rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Selector, width and height must be there; exactly 3 bytes go on with no coded data at all.
    if (size < 3) {
        return 0;
    }
    const std::uint8_t selector = data[0];
    const KEL_EncodeType* codes[] = {KEL_EncodeType::mh(), KEL_EncodeType::mr(),
                                     KEL_EncodeType::mmr()};
    // The remainder picks the coding, while bits 4 and 8 of the same byte are the flags. Selector
    // 13 gives 13 % 3 = 1, so MR, with both run-length output and strips.
    const int coding = selector % 3;
    Job job;
    KEL_Header header(job);
    // Widths run from 1 to 1786 in steps of 7, so rows often end inside a byte; heights run from 1
    // to 64.
    header.width = 1 + data[1] * 7u;
    header.height = 1 + data[2] % 64;
    header.bits = 1;
    header.channels = 1;
    header.color_type(KEL_ColorType::gray_reverse());
    header.encode_type(codes[coding]);
    const std::size_t coded = size - 3;
    // Stays empty, with rows at 0, when the data is not cut into strips.
    KEL_Vector<unsigned int> strips(job);
    unsigned int rows = 0;
    if ((selector & 8) != 0) {
        // Rounded up, so that three strips cover the image: a height of 10 gives 4 rows per strip,
        // used as 4, 4 and 2. It is at least 1.
        rows = static_cast<unsigned int>((header.height + 2) / 3);
        for (int i = 0; i < 3; ++i) {
            // The last strip takes the remainder, so the counts add up to the coded size: 11 bytes
            // become 3, 3 and 5.
            strips.push_back(static_cast<unsigned int>(coded / 3 + (i == 2 ? coded % 3 : 0)));
        }
    }
    KEL_Engine* last = KEL_ReadByteArray(job).engine(header, data + 3, coded, nullptr);
    if (last == nullptr) {
        return 0;
    }
    const bool runs = (selector & 4) != 0;
    // Joins coding and output form into one number from 0 to 5: even cases give raw rows, odd ones
    // run lengths. MR with runs is 1 * 2 + 1 = 3.
    switch (coding * 2 + (runs ? 1 : 0)) {
        case 0:
            last = decoder<KEL_DecodeMHEngine>(job, last, strips, rows);
            break;
        case 1:
            last = decoder<KEL_DecodeMHToQVRLEEngine>(job, last, strips, rows);
            break;
        case 2:
            last = decoder<KEL_DecodeMREngine>(job, last, strips, rows);
            break;
        case 3:
            last = decoder<KEL_DecodeMRToQVRLEEngine>(job, last, strips, rows);
            break;
        case 4:
            last = decoder<KEL_DecodeMMREngine>(job, last, strips, rows);
            break;
        default:
            last = decoder<KEL_DecodeMMRToQVRLEEngine>(job, last, strips, rows);
            break;
    }
    // A refused setup is a normal outcome for arbitrary input and ends the run quietly.
    if (last == nullptr) {
        return 0;
    }
    Sink sink;
    unsigned long written = 0;
    KEL_WriteMemory write(job);
    KEL_Engine* end = write.engine(last, nullptr, 0, &written, &Sink::call, &sink);
    // Runs until execute() returns false, whether the data ended or an error stopped it; the
    // result is not compared with anything.
    while (end != nullptr && end->execute()) {
    }
    return 0;
}
