/*
 * Writes the image file in one forward pass and then goes back once to fill in the data length.
 * initiate sizes the blocks, allocates the buffer and writes the header with a length of 0. Each
 * execute call moves one block from the source to the storage and adds to data_bytes_, and the
 * call that finds no more input writes that sum into the header. terminate frees the buffer.
 */
#include <cstring>

#include "kel/src/core/internal/public/kel_convertendianqvrl.h"
#include "kel/src/core/internal/public/kel_writeinternal.h"
#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/storage/public/kel_samplebytes.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/io/public/kel_dataoutput.h"

namespace kel {

namespace {

constexpr unsigned char magic[4] = {'K', 'E', 'L', 'F'};
constexpr std::uint32_t format_version = 0x00010000;
// The length follows the 4-byte magic and the 4-byte version.
constexpr long long length_offset = 8;

using DataOutput = KEL_DataOutput<KEL_OutputStorage>;

// Writes value big-endian; a failure is remembered, the next writes are still made.
template <class T>
void put(DataOutput& out, T value, bool& ok) {
    // The write stands before ok in the expression, so it still runs after an earlier failure. The
    // field width is the size of T, so changing the type of a value passed in changes the file
    // layout.
    ok = out.write_binary(&value, sizeof value) && ok;
}

}  // namespace

bool KEL_WriteInternalEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                       KEL_OutputStorage* storage) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        manager().status(KEL_ERROR_VERSION_MISMATCH, "KEL_WriteInternalEngine::initiate()",
                         __FILE__, __LINE__);
        return false;
    }
    if (!KEL_WriteEngine::initiate(header, src, storage)) {
        return false;
    }
    // Rounds up to whole bytes: 1 bit gives 1, 8 bits give 1 and 16 bits give 2.
    sample_bytes_ = static_cast<std::uint16_t>((header->bits + 7u) / 8u);
    raw_ = header->encode_type() == KEL_EncodeType::raw();
    // Clears the unused bits at the end of a row: with 5 samples of 1 bit, a last byte of 0xFF
    // becomes 0xF8.
    mask_ = kel_last_byte_mask(*header, true);
    std::uint64_t block = 0;
    if (!kel_block_bytes(manager(), *header, block) || !src->block_bytes(block)) {
        return false;
    }
    // The engine owns this buffer until terminate. It holds one source block, so its size has to
    // match the one just set on src.
    buffer_ = static_cast<unsigned char*>(manager().allocate(block));
    return buffer_ != nullptr && write_header(*header);
}

bool KEL_WriteInternalEngine::write_header(const KEL_Header& header) {
    DataOutput* out =
        DataOutput::create(manager(), KEL_Pointer<KEL_OutputStorage>(storage()), KEL_Endian::big);
    if (out == nullptr) {
        return false;
    }
    bool ok = out->write(magic, sizeof magic) == static_cast<long>(sizeof magic);
    put(*out, format_version, ok);
    put(*out, std::uint64_t{0}, ok);  // the data length, known at the end
    put(*out, header.width, ok);
    put(*out, header.height, ok);
    put(*out, header.bits, ok);
    put(*out, header.channels, ok);
    // The types are stored as their indexes, each widened to 32 bits.
    put(*out, std::uint32_t{header.data_type()->index()}, ok);
    put(*out, std::uint32_t{header.encode_type()->index()}, ok);
    put(*out, std::uint32_t{header.color_type()->index()}, ok);
    const KEL_Header::KEL_Palette& palette = header.palette();
    put(*out, palette.bits, ok);
    put(*out, palette.channels, ok);
    put(*out, palette.entries, ok);
    if (!palette.is_empty()) {
        // A valid header's palette has 8- or 16-bit values, as many as its counts say.
        const unsigned long count = static_cast<unsigned long>(palette.entries) * palette.channels;
        const unsigned char* values = palette.values();
        if (palette.bits == 8) {
            ok = out->write(values, static_cast<long>(count)) == static_cast<long>(count) && ok;
        } else {
            for (unsigned long i = 0; i < count; ++i) {
                std::uint16_t v = 0;
                // The palette values are plain bytes in host order; copying avoids an unaligned
                // 16-bit read, and put then writes the value big-endian.
                std::memcpy(&v, values + 2 * i, 2);
                put(*out, v, ok);
            }
        }
    }
    out->destroy();
    if (!ok) {
        manager().status(KEL_ERROR_IO_ERROR, "KEL_WriteInternalEngine::write_header()", __FILE__,
                         __LINE__);
    }
    return ok;
}

bool KEL_WriteInternalEngine::terminate() {
    manager().deallocate(buffer_);
    // Clearing the pointer keeps a repeated call from passing on the freed block again.
    buffer_ = nullptr;
    return KEL_WriteEngine::terminate();
}

bool KEL_WriteInternalEngine::write_length() {
    static const char* const name = "KEL_WriteInternalEngine::execute()";
    // The current end of the file is remembered, so that the position can be restored after the
    // length is written.
    const long long at = storage()->position();
    if (!storage()->move_from_begin(length_offset) || storage()->position() != length_offset) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    DataOutput* out =
        DataOutput::create(manager(), KEL_Pointer<KEL_OutputStorage>(storage()), KEL_Endian::big);
    bool ok = out != nullptr;
    if (ok) {
        put(*out, data_bytes_, ok);
        out->destroy();
    }
    if (!ok || !storage()->move_from_begin(at)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        return false;
    }
    // execute writes a length just for a nonzero count, so the reset keeps a further call at the
    // end of input from writing it again.
    data_bytes_ = 0;
    return true;
}

bool KEL_WriteInternalEngine::execute() {
    static const char* const name = "KEL_WriteInternalEngine::execute()";
    unsigned long n = 0;
    if (!src()->get(buffer_, &n)) {
        // The input is exhausted; after a failure upstream the length stays 0, so that a
        // partial file is never described as whole.
        if (data_bytes_ != 0 && (manager().status().ext_code() & KEL_ERROR) == 0) {
            write_length();
        }
        return false;
    }
    bool ok = true;
    if (raw_) {
        // Raw data has to arrive in full blocks, because the mask below belongs to the last byte
        // of a row.
        if (n != src()->block_bytes()) {
            manager().status(KEL_ERROR_INVALID_DATA, name, __FILE__, __LINE__);
            ok = false;
        } else {
            buffer_[n - 1] &= mask_;
            // Single-byte samples have no byte order. Coded data skips this whole branch and is
            // written as it came.
            if (sample_bytes_ >= 2) {
                kel_reverse_samples(buffer_, n, sample_bytes_);
            }
        }
    }
    if (ok && storage()->write(buffer_, static_cast<long>(n)) != static_cast<long>(n)) {
        manager().status(KEL_ERROR_IO_ERROR, name, __FILE__, __LINE__);
        ok = false;
    }
    if (ok) {
        // Bytes count toward the length after their write has succeeded.
        data_bytes_ += n;
    }
    // The source block is given back after a failure too.
    const bool released = src()->release();
    return ok && released;
}

}  // namespace kel
