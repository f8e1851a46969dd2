#pragma once

#include <utility>

#include "kel/src/framework/buffer/public/kel_dstbufferbase.h"
#include "kel/src/framework/container/public/kel_list.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// The buffer between two engines of a single-threaded job. Written bytes live in memory
// blocks of M bytes (a multiple of the reader block size); readers get pointers straight
// into them, the writer is run through the manager whenever a reader wants bytes that do not
// exist yet, and a block goes back (to a one-block cache) once every reader has passed it.
class KEL_STBlockDstBuffer : public KEL_DstBufferBase {
public:
    static constexpr unsigned long default_capacity = 0x800000000UL;

    // One memory block: memory the buffer allocated, or caller memory lent by a reader.
    class Block {
    public:
        Block() = default;
        Block(unsigned char* data, bool owned) : data(data), owned(owned) {}
        virtual ~Block() = default;
        Block(const Block&) = default;
        Block& operator=(const Block&) = default;

        unsigned char* data = nullptr;
        bool owned = false;
    };

    // At most one spare block, freed with the cache when it is the buffer's own.
    class BlockCache : public KEL_Utility {
    public:
        explicit BlockCache(KEL_Manager& manager) : KEL_Utility(manager) {}
        ~BlockCache() override;
        BlockCache(const BlockCache&) = delete;
        BlockCache& operator=(const BlockCache&) = delete;

        // Frees the spare, if any, and keeps block.
        void put(const Block& block);
        // The spare (null when there is none); the cache is empty afterwards.
        Block take();
        bool empty() const { return block_.data == nullptr; }

    private:
        Block block_;
    };

    explicit KEL_STBlockDstBuffer(KEL_Manager& manager);
    ~KEL_STBlockDstBuffer() override = default;

    static KEL_STBlockDstBuffer* create(KEL_Manager& manager, unsigned long capacity);
    static KEL_STBlockDstBuffer* create(KEL_Manager& manager);

    // Frees the temporary block and every block of the buffer's own.
    bool terminate() override;

    unsigned char* get() override;
    bool release(unsigned long n) override;

    using KEL_DstBufferImpl::src_get;  // keeps the device variants visible
    using KEL_DstBufferImpl::src_skip;
    const unsigned char* src_get(unsigned long pos, unsigned long& n) override;
    bool src_get(unsigned char* mem, unsigned long pos, unsigned long& n) override;
    bool src_skip(const KEL_SrcBuffer* reader, unsigned long pos, unsigned long& n) override;
    bool src_release(const KEL_SrcBuffer* reader, unsigned long pos) override;
    bool src_end(const KEL_SrcBuffer* reader) override;
    KEL_SrcBufferImpl* create_src_buffer(KEL_DstBufferImpl* owner) override;
    KEL_Vector<KEL_SrcBuffer*> create_src_buffer(KEL_DstBufferImpl* owner,
                                                 unsigned long count) override;

    virtual bool new_block();
    virtual bool del_block();

    // M, fixed at its first use; 0 (with KEL_ERROR_NOT_SUPPORTED) for unusable W and R.
    unsigned long mem_block_bytes();
    bool put_block(unsigned long index, const Block& block);

    // Readers registered now.
    unsigned long reader_count() const { return readers_.size(); }
    // Memory blocks held now (lent ones included).
    unsigned long held_blocks() const { return blocks_.size(); }

private:
    using ReaderEntry = std::pair<const KEL_SrcBuffer*, unsigned long>;

    bool register_reader(const KEL_SrcBuffer* reader);
    // Lets a writer that has produced everything finish now.
    void finish_writer();

    unsigned long mem_block_bytes_ = 0;
    unsigned long front_ = 0;
    unsigned char* temporary_ = nullptr;
    BlockCache cache_;
    KEL_Vector<Block> blocks_;
    KEL_List<ReaderEntry> readers_;
};

}  // namespace kel
