#pragma once

// Rows of an uncompressed page that already lie in memory: when the strips holding a plane's
// rows sit back to back inside a caller's byte array, readers take the rows straight from it
// instead of through a copy into a row buffer.

#include <cstdint>

#include "kel/src/core/memory/public/kel_bytearraydstbuffer.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"

namespace kel {

class KEL_ByteArrayInputStorage;
class KEL_Header;
class KEL_InputStorage;

// storage itself when it is exactly a byte array (one derived from it may read otherwise),
// else null.
const KEL_ByteArrayInputStorage* kel_tiff_byte_array(const KEL_InputStorage* storage);

// The size bytes at position of storage as a storage of their own over its memory, holding
// storage: null when storage is no byte array or they do not lie inside it.
KEL_InputStorage* kel_tiff_strip_in_memory(KEL_Manager& manager, KEL_InputStorage* storage,
                                           long long position, long size);

// The rows of a page inside the storage that holds them, handed to readers in place. It keeps
// the storage while readers remain, and once a reader has been given the last row it lets the
// job retire the writer, as a buffer its writer has filled to the end does.
class KEL_InPlaceRowsDstBuffer final : public KEL_ByteArrayDstBuffer {
public:
    explicit KEL_InPlaceRowsDstBuffer(KEL_Manager& manager) : KEL_ByteArrayDstBuffer(manager) {}
    ~KEL_InPlaceRowsDstBuffer() override = default;

    static KEL_InPlaceRowsDstBuffer* create(KEL_Manager& manager, KEL_InputStorage* storage,
                                            const KEL_Header& header, const unsigned char* rows,
                                            unsigned long length);

    using KEL_ByteArrayDstBuffer::src_get;
    using KEL_ByteArrayDstBuffer::src_skip;
    const unsigned char* src_get(unsigned long pos, unsigned long& n) override;
    // For the reader of the rows: the block at pos taken on the spot when another block
    // follows it, else null (src_get gives the last one and what lies past it).
    const unsigned char* block_before_last(unsigned long pos) {
        const unsigned long block = src_block_bytes();
        if (pos < length_ && length_ - pos > block) {
            consumed_ = pos + block > consumed_ ? pos + block : consumed_;
            return rows_ + pos;
        }
        return nullptr;
    }
    // Past the last row nothing is left to pass over: false, as for a finished writer.
    bool src_skip(const KEL_SrcBuffer* reader, unsigned long pos, unsigned long& n) override;

    // A single reader takes its rows straight from here (KEL_InPlaceRowsReader); readers made
    // together, for branches, are the library's.
    KEL_SrcBufferImpl* create_src_buffer(KEL_DstBufferImpl* owner) override;
    KEL_Vector<KEL_SrcBuffer*> create_src_buffer(KEL_DstBufferImpl* owner,
                                                 unsigned long count) override;

    using KEL_ByteArrayDstBuffer::initiate;
    virtual bool initiate(KEL_InputStorage* storage, const KEL_Header& header,
                          const unsigned char* rows, unsigned long length);

private:
    void retire_writer_at(unsigned long end);
    void refuse_second_readers() const;

    const unsigned char* rows_ = nullptr;
    unsigned long length_ = 0;
    // The furthest byte handed out, kept by the array buffer.
    unsigned long consumed_ = 0;
    bool retired_ = false;
    bool readers_made_ = false;
};

// The first engine over rows in memory: its rows exist from the start, so it has nothing to
// produce and its step only ends it.
class KEL_ReadStripsInPlaceEngine : public KEL_ReadEngine {
public:
    explicit KEL_ReadStripsInPlaceEngine(KEL_Manager& manager) : KEL_ReadEngine(manager) {}
    ~KEL_ReadStripsInPlaceEngine() override = default;

    bool execute() override { return false; }
    using KEL_ReadEngine::initiate;
    bool initiate(KEL_InputStorage* storage, const KEL_Header* header,
                  KEL_DstBuffer* dst) override;
};

class KEL_ReadStripsInPlace : public KEL_EngineCreator {
public:
    explicit KEL_ReadStripsInPlace(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReadStripsInPlace() override = default;

    // The first byte of the raw rows header describes, stored from offsets[0] on by strips
    // that follow one another without a gap: null when the storage is not a byte array, the
    // rows need their byte order changed, or those strips do not lie so inside it.
    static const unsigned char* rows(KEL_InputStorage* storage, const KEL_Header& header,
                                     bool other_byte_order, const KEL_Vector<unsigned int>& offsets,
                                     const KEL_Vector<unsigned int>& counts);
    // An engine giving header's rows from rows (found by rows() over storage).
    KEL_Engine* engine(KEL_InputStorage* storage, const KEL_Header& header,
                       const unsigned char* rows);
};

}  // namespace kel
