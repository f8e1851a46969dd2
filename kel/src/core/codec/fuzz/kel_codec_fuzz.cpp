// Every row decoder over arbitrary coded bytes, through a real chain. Input: codec selector,
// width, height, bits selector, then the coded bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/internal/public/kel_convertendianqvrl.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writememory.h"
#include "kel/src/core/packbits/public/kel_decodepackbits.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "kel/src/core/qvrle/public/kel_qvrlebuffer.h"
#include "kel/src/core/winrle/public/kel_decodewinrle.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using namespace kel;
using Job = KEL_ManagerImpl<KEL_MallocMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

// Output callback for the decoding chain that lends the same 512-byte chunk on every call. Nothing
// copies the decoded bytes out, so each refill overwrites the last one; the run exists to exercise
// the decoders, not to check their output.
struct Sink {
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(512);
    static bool call(void* p) {
        auto* info = static_cast<KEL_WriteMemoryCallbackInfo*>(p);
        auto* self = static_cast<Sink*>(info->user_data);
        // What info held on entry is not looked at, and the true below means this callback never
        // asks for a stop.
        info->data = self->chunk.data();
        info->size = self->chunk.size();
        return true;
    }
};

// The remainder gives each of the 256 selector values a code, so no input is wasted on an unknown
// one: 9 % 6 = 3 selects flate. The default branch is reached for remainder 5 alone.
const KEL_EncodeType* code_of(std::uint8_t selector) {
    switch (selector % 6) {
        case 0:
            return KEL_EncodeType::pack_bits();
        case 1:
            return KEL_EncodeType::win_rle8();
        case 2:
            return KEL_EncodeType::win_rle4();
        case 3:
            return KEL_EncodeType::flate();
        case 4:
            return KEL_EncodeType::qv_rle();
        default:
            return KEL_EncodeType::qv_rle_be();
    }
}

// Codes are compared by pointer, which works because code_of hands out the same KEL_EncodeType
// pointers that are tested here.
KEL_Engine* decoder(Job& job, KEL_Engine* up, const KEL_EncodeType* code) {
    if (code == KEL_EncodeType::pack_bits()) {
        return KEL_DecodePackBits(job).engine(up);
    }
    if (code == KEL_EncodeType::win_rle8()) {
        return KEL_DecodeWinRLE8(job).engine(up);
    }
    if (code == KEL_EncodeType::win_rle4()) {
        return KEL_DecodeWinRLE4(job).engine(up);
    }
    if (code == KEL_EncodeType::flate()) {
        return KEL_DecodeFlate(job).engine(up);
    }
    // Both QV codes fall through to here and get two engines, the endian conversion feeding the
    // run-length decoder. A failed first stage returns null before the second is attempted.
    KEL_Engine* host = KEL_ConvertEndianQVRL(job).engine(up);
    return host == nullptr ? nullptr : KEL_DecodeQVRLE(job).engine(host);
}

// Reads data[1] to data[3], so the caller must have checked that four bytes exist.
void describe(KEL_Header& header, const std::uint8_t* data, const KEL_EncodeType* code) {
    static const std::uint16_t bits[] = {1, 4, 8, 16};
    // The added 1 keeps both dimensions above zero, and the remainders cap them at 96 x 24 so one
    // run stays short. A byte of 200 gives 200 % 96 + 1 = 9 columns.
    header.width = 1 + data[1] % 96;
    header.height = 1 + data[2] % 24;
    header.bits = bits[data[3] % 4];
    // The low two bits of data[3] pick the depth and the rest the channel count: 9 gives bits[1] =
    // 4 and 1 + 2 % 3 = 3 channels.
    header.channels = 1 + (data[3] >> 2) % 3;
    header.encode_type(code);
    const bool indexed = code == KEL_EncodeType::win_rle8() || code == KEL_EncodeType::win_rle4();
    const bool bilevel = code == KEL_EncodeType::qv_rle() || code == KEL_EncodeType::qv_rle_be();
    // These codes fix their own sample layout, so the values drawn above are overridden with one
    // channel of 8, 4 or 1 bits.
    if (indexed || bilevel) {
        header.channels = 1;
        header.bits = bilevel ? 1 : code == KEL_EncodeType::win_rle8() ? 8 : 4;
    }
    header.color_type(header.channels == 3 ? KEL_ColorType::s_rgb() : KEL_ColorType::gray());
    // Has to follow the general colour choice, which has just set gray for the single index
    // channel. The palette takes 16 entries x 3 channels = 48 bytes; that covers every 4-bit
    // index, while 8-bit indexes can run past it.
    if (indexed) {
        header.color_type(KEL_ColorType::s_rgb());
        KEL_Header::KEL_Palette palette(header.manager());
        palette.bits = 8;
        palette.channels = 3;
        palette.entries = 16;
        const std::vector<std::uint8_t> values(48, 0x80);
        palette.value(values.data(), 48);
        header.palette(palette);
    }
}

// The line store over the same bytes: registration and a walk over every line.
void walk_lines(const KEL_Header& header, const std::uint8_t* data, std::size_t size) {
    // A separate job keeps errors recorded by the decoding chain out of the status tested in the
    // loop.
    Job job;
    KEL_Header copy(job);
    copy.copy_from(header);
    copy.encode_type(KEL_EncodeType::qv_rle());
    KEL_Engine* source = KEL_ReadByteArray(job).engine(copy, data, size, nullptr);
    KEL_SrcBuffer* src = source == nullptr ? nullptr : source->src_buffer();
    KEL_QVRLEBuffer* buffer = src == nullptr ? nullptr : KEL_QVRLEBuffer::create(job, src, &copy);
    if (buffer != nullptr) {
        for (std::uint64_t y = 0; y < buffer->height(); ++y) {
            KEL_QVRLEBufferBase::LineIterator it = buffer->begin(y);
            // A count of zero alone does not end the walk; it takes a recorded status as well.
            if (it.count() == 0 && job.status().ext_code() != 0) {
                break;
            }
            KEL_QVRLEBufferBase::LineIterator both(job);
            both.merge(it, buffer->begin(0));
        }
        // The buffer was created over src, so it goes first and src after it.
        buffer->destroy();
    }
    kel_destroy(src);
}

}  // namespace

// The first four bytes set up the header and the rest is the coded stream, which is empty when
// size is exactly 4.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    Job job;
    const KEL_EncodeType* code = code_of(data[0]);
    KEL_Header header(job);
    describe(header, data, code);
    KEL_Engine* last = KEL_ReadByteArray(job).engine(header, data + 4, size - 4, nullptr);
    if (last != nullptr) {
        last = decoder(job, last, code);
    }
    Sink sink;
    unsigned long written = 0;
    // Starts with no memory and size 0, leaving Sink::call to supply the space.
    KEL_Engine* end = last == nullptr ? nullptr
                                      : KEL_WriteMemory(job).engine(last, nullptr, 0, &written,
                                                                    &Sink::call, &sink);
    // A false from execute() ends the loop whether the stream finished or failed; for arbitrary
    // bytes both are accepted outcomes.
    while (end != nullptr && end->execute()) {
    }
    if (code == KEL_EncodeType::qv_rle()) {
        walk_lines(header, data + 4, size - 4);
    }
    return 0;
}
