/*
 * Lets readers take uncompressed TIFF rows straight out of a byte array in memory.
 * KEL_ReadStripsInPlace::rows looks for the plane as one unbroken run of bytes and gives its
 * start, or null when the page can't be read this way; engine() then wraps that pointer in a
 * KEL_InPlaceRowsDstBuffer and builds an engine that produces nothing. From there the readers set
 * the pace: the buffer compares how far they have got with its length and, at the end, tells the
 * manager that it is filled.
 */
#include "kel/src/core/tiff/source/kel_readstripsinplace.h"

#include <typeinfo>

#include "kel/src/core/memory/public/kel_lastbytemask.h"
#include "kel/src/core/tiff/source/kel_inplacerowsreader.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

const KEL_ByteArrayInputStorage* kel_tiff_byte_array(const KEL_InputStorage* storage) {
    // The null test has to stand first, since typeid on a dereferenced null pointer throws
    // std::bad_typeid.
    if (storage == nullptr || typeid(*storage) != typeid(KEL_ByteArrayInputStorage) ||
        storage->closed()) {
        return nullptr;
    }
    return static_cast<const KEL_ByteArrayInputStorage*>(storage);
}

KEL_InputStorage* kel_tiff_strip_in_memory(KEL_Manager& manager, KEL_InputStorage* storage,
                                           long long position, long size) {
    const KEL_ByteArrayInputStorage* bytes = kel_tiff_byte_array(storage);
    // Compared by subtraction, so that position + size can't overflow. With 100 bytes, position 90
    // and size 20, 100 - 90 leaves 10, less than 20, and the answer is null.
    if (bytes == nullptr || position < 0 || size <= 0 || position > bytes->size() ||
        bytes->size() - position < size) {
        return nullptr;
    }
    KEL_InputStorage* strip =
        KEL_ByteArrayInputStorage::create(manager, bytes->data() + position, size);
    // The strip borrows storage's bytes, so one that could not be tied to storage is destroyed
    // here and not handed out.
    if (strip != nullptr && !strip->depend_on(storage)) {
        strip->destroy();
        return nullptr;
    }
    return strip;
}

KEL_InPlaceRowsDstBuffer* KEL_InPlaceRowsDstBuffer::create(KEL_Manager& manager,
                                                           KEL_InputStorage* storage,
                                                           const KEL_Header& header,
                                                           const unsigned char* rows,
                                                           unsigned long length) {
    return KEL_ObjectCreator<KEL_InPlaceRowsDstBuffer>::create(manager, storage, header, rows,
                                                               length);
}

bool KEL_InPlaceRowsDstBuffer::initiate(KEL_InputStorage* storage, const KEL_Header& header,
                                        const unsigned char* rows, unsigned long length) {
    // The base class is given the address of consumed_, which block_before_last also moves on, so
    // both ways of reading advance one mark.
    if (storage == nullptr ||
        !KEL_ByteArrayDstBuffer::initiate(header, rows, length, &consumed_) ||
        !depend_on(storage)) {
        return false;
    }
    rows_ = rows;
    length_ = length;
    return true;
}

void KEL_InPlaceRowsDstBuffer::retire_writer_at(unsigned long end) {
    // The flag goes up before fill is called, so the manager is told once, however often the end
    // is reached.
    if (!retired_ && end >= length_) {
        retired_ = true;
        manager().fill(this);  // the writer's step ends it; readers keep this buffer
    }
}

const unsigned char* KEL_InPlaceRowsDstBuffer::src_get(unsigned long pos, unsigned long& n) {
    const unsigned char* p = KEL_ByteArrayDstBuffer::src_get(pos, n);
    // n holds the block's length only after the base call. With 1000 bytes, a block of 100 at 900
    // ends at 1000 and retires the writer; block_before_last needs no such call, as more rows
    // follow what it gives.
    retire_writer_at(pos + n);
    return p;
}

void KEL_InPlaceRowsDstBuffer::refuse_second_readers() const {
    manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_DstBufferImpl::create_src_buffer()",
                     __FILE__, __LINE__);
}

KEL_SrcBufferImpl* KEL_InPlaceRowsDstBuffer::create_src_buffer(KEL_DstBufferImpl* owner) {
    if (readers_made_) {
        refuse_second_readers();
        return nullptr;
    }
    KEL_SrcBufferImpl* reader =
        owner == this ? KEL_ObjectCreator<KEL_InPlaceRowsReader>::create(manager(), this)
                      : KEL_ByteArrayDstBuffer::create_src_buffer(owner);
    // Set on success alone, so a failed attempt can be repeated; after a success both overloads
    // refuse.
    readers_made_ = reader != nullptr;
    return reader;
}

KEL_Vector<KEL_SrcBuffer*> KEL_InPlaceRowsDstBuffer::create_src_buffer(KEL_DstBufferImpl* owner,
                                                                       unsigned long count) {
    if (readers_made_) {
        refuse_second_readers();
        return KEL_Vector<KEL_SrcBuffer*>(manager());
    }
    KEL_Vector<KEL_SrcBuffer*> readers = KEL_ByteArrayDstBuffer::create_src_buffer(owner, count);
    readers_made_ = !readers.empty();
    return readers;
}

bool KEL_InPlaceRowsDstBuffer::src_skip(const KEL_SrcBuffer* reader, unsigned long pos,
                                        unsigned long& n) {
    // Skipping to the end has to retire the writer just as reading does, since a reader may pass
    // over the last rows without calling src_get.
    if (pos >= length_) {
        n = 0;
        retire_writer_at(pos);
        return false;
    }
    const bool passed = KEL_ByteArrayDstBuffer::src_skip(reader, pos, n);
    retire_writer_at(pos + n);
    return passed;
}

bool KEL_ReadStripsInPlaceEngine::initiate(KEL_InputStorage* storage, const KEL_Header* header,
                                           KEL_DstBuffer* dst) {
    if (!KEL_ReadEngine::initiate(storage, header, dst)) {
        return false;
    }
    std::uint64_t block = 0;
    return kel_block_bytes(manager(), *header, block) && dst->block_bytes(block);
}

const unsigned char* KEL_ReadStripsInPlace::rows(KEL_InputStorage* storage,
                                                 const KEL_Header& header, bool other_byte_order,
                                                 const KEL_Vector<unsigned int>& offsets,
                                                 const KEL_Vector<unsigned int>& counts) {
    const KEL_ByteArrayInputStorage* bytes = kel_tiff_byte_array(storage);
    // Samples of 8 bits or fewer have no byte order to change, so a foreign order rules out just
    // the deeper ones.
    if (bytes == nullptr || header.encode_type() != KEL_EncodeType::raw() ||
        (other_byte_order && header.bits > 8) || offsets.empty() ||
        offsets.size() != counts.size()) {
        return nullptr;
    }
    // A page too large to count leaves its refusal to the copying read.
    std::uint64_t row = 0;
    std::uint64_t plane = 0;
    if (!header.row_bytes(row) || __builtin_mul_overflow(row, header.height, &plane) ||
        plane == 0) {
        return nullptr;
    }
    const std::uint64_t first = offsets[0];
    const std::uint64_t size = static_cast<std::uint64_t>(bytes->size());
    // first is compared with size before the subtraction, which is unsigned and would wrap.
    if (first > size || size - first < plane) {
        return nullptr;
    }
    // The strips up to the one holding the plane's last byte, each starting where the one
    // before ends; a gap is noted without a branch a strip (the sum of the counts alone says
    // where the walk stops).
    const unsigned int* offset = offsets.data();
    const unsigned int* count = counts.data();
    const std::uint64_t stop = first + plane;
    std::uint64_t end = first;
    bool gap = false;
    // With offsets 8 and 108, counts of 100 and a plane of 150 bytes, stop is 158: end goes to
    // 108, then 208, and the walk ends without a gap. A second offset of 110 would differ from 108
    // and set gap. Strips past stop are not looked at.
    for (std::size_t i = 0, n = offsets.size(); i < n && end < stop; ++i) {
        gap |= offset[i] != end || count[i] == 0;
        end += count[i];
    }
    return gap || end < stop ? nullptr : bytes->data() + first;
}

KEL_Engine* KEL_ReadStripsInPlace::engine(KEL_InputStorage* storage, const KEL_Header& header,
                                          const unsigned char* rows) {
    std::uint64_t plane = 0;
    // A null from rows() may be passed straight in and comes back as a null engine.
    if (rows == nullptr || !kel_plane_bytes(header, plane)) {
        return nullptr;
    }
    KEL_InPlaceRowsDstBuffer* dst = KEL_InPlaceRowsDstBuffer::create(
        manager(), storage, header, rows, static_cast<unsigned long>(plane));
    if (dst == nullptr) {
        return nullptr;
    }
    auto* engine = build<KEL_ReadStripsInPlaceEngine>(
        [&](KEL_ReadStripsInPlaceEngine& e) { return e.initiate(storage, &header, dst); });
    return add_engine(engine, nullptr, dst);
}

}  // namespace kel
