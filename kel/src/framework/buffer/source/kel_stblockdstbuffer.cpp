/*
 * Stores the stream in a row of equal memory blocks and runs the writer on demand. A reader's
 * src_get() calls fill() until enough bytes exist; the writer answers with get() and release(),
 * which advance written_. Stream positions become block indexes by way of front_, the position
 * where blocks_[0] starts, so front_, blocks_ and M must always agree. src_release() drops leading
 * blocks once the slowest reader has passed them.
 */
#include "kel/src/framework/buffer/public/kel_stblockdstbuffer.h"

#include <algorithm>
#include <cstring>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbufferproxy.h"
#include "kel/src/framework/buffer/public/kel_srcbufferimpl.h"

namespace kel {

// ---- spare block cache ----

KEL_STBlockDstBuffer::BlockCache::~BlockCache() {
    if (block_.owned) {
        manager().deallocate(block_.data);
    }
}

void KEL_STBlockDstBuffer::BlockCache::put(const Block& block) {
    if (block_.owned) {
        manager().deallocate(block_.data);
    }
    block_ = block;
}

KEL_STBlockDstBuffer::Block KEL_STBlockDstBuffer::BlockCache::take() {
    Block spare = block_;
    block_ = Block();
    return spare;
}

// ---- buffer ----

KEL_STBlockDstBuffer::KEL_STBlockDstBuffer(KEL_Manager& manager)
    : KEL_DstBufferBase(manager), cache_(manager), blocks_(manager), readers_(manager) {}

KEL_STBlockDstBuffer* KEL_STBlockDstBuffer::create(KEL_Manager& manager, unsigned long capacity) {
    auto* buffer = kel_construct<KEL_STBlockDstBuffer>(manager);
    if (buffer == nullptr) {
        return nullptr;
    }
    if (!buffer->initiate(capacity)) {
        buffer->destroy();
        return nullptr;
    }
    buffer->created(true);
    return buffer;
}

KEL_STBlockDstBuffer* KEL_STBlockDstBuffer::create(KEL_Manager& manager) {
    return create(manager, default_capacity);
}

bool KEL_STBlockDstBuffer::terminate() {
    manager().deallocate(temporary_);
    temporary_ = nullptr;
    for (const Block& block : blocks_) {
        // Lent memory belongs to the reader's caller and must not be freed here.
        if (block.owned) {
            manager().deallocate(block.data);
        }
    }
    blocks_.clear();
    return true;
}

// Positions are split into index and offset with M, so it is kept after the first computation even
// if R changes later. W = 80 and R = 100 give 100; W = 250 and R = 100 give 300; W = 200 and R =
// 100 also give 300. M is never below W, so a writer block always fits at offset 0.
unsigned long KEL_STBlockDstBuffer::mem_block_bytes() {
    if (mem_block_bytes_ != 0) {
        return mem_block_bytes_;
    }
    const unsigned long w = block_bytes_;
    const unsigned long r = src_block_bytes_;
    unsigned long m = 0;
    if (w != 0 && r != 0) {
        // The smallest multiple of R above W; no wrap-around allowed.
        m = w > r ? w + (r - w % r) : r;
    }
    // A sum that wrapped around ends up below W and is refused, as is a missing W or R.
    if (m == 0 || m < w || m < r || m % r != 0) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, "KEL_STBlockDstBuffer::mem_block_bytes()",
                         __FILE__, __LINE__);
        return 0;
    }
    mem_block_bytes_ = m;
    return m;
}

bool KEL_STBlockDstBuffer::new_block() {
    Block block = cache_.take();
    // The spare can be reused as it is, because the buffer's own blocks all have M bytes.
    if (block.data == nullptr) {
        auto* data = static_cast<unsigned char*>(manager().allocate(mem_block_bytes_));
        if (data == nullptr) {
            return false;
        }
        block = Block(data, true);
    }
    if (!blocks_.push_back(block)) {
        // The block is not in the list yet, so terminate() would not find it.
        if (block.owned) {
            manager().deallocate(block.data);
        }
        return false;
    }
    return true;
}

bool KEL_STBlockDstBuffer::del_block() {
    if (blocks_.empty()) {
        return false;
    }
    const Block first = blocks_.front();
    blocks_.erase(blocks_.begin());
    if (first.owned) {
        cache_.put(first);
    }
    // front_ has to move together with the erase, or each later index would be off by one block.
    front_ += mem_block_bytes_;
    return true;
}

// Replaces a block or appends one directly after the last; an index further on would leave a gap
// and is refused. A replaced block of the buffer's own becomes the spare.
bool KEL_STBlockDstBuffer::put_block(unsigned long index, const Block& block) {
    if (index == blocks_.size()) {
        return blocks_.push_back(block);
    }
    if (index > blocks_.size()) {
        return false;
    }
    if (blocks_[index].owned) {
        cache_.put(blocks_[index]);
    }
    blocks_[index] = block;
    return true;
}

unsigned char* KEL_STBlockDstBuffer::get() {
    // Having reached the capacity exactly is still allowed, since finish_writer() runs the writer
    // once more at that point.
    if (state_ != ready || written_ + skipped_ > capacity_) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_STBlockDstBuffer::get()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    const unsigned long m = mem_block_bytes();
    if (m == 0) {
        return nullptr;
    }
    const unsigned long index = (written_ - front_) / m;
    // front_ grows in steps of M, so the remainder of the absolute position is also the offset
    // inside the block.
    const unsigned long offset = written_ % m;
    // The writer needs W bytes in one piece. With W = 250 and M = 300, the second get starts at
    // offset 250 with 50 bytes left, so the writer is given the temporary block and release()
    // distributes the bytes.
    if (offset > 0 && m - offset < block_bytes_) {
        if (temporary_ == nullptr) {
            temporary_ = static_cast<unsigned char*>(manager().allocate(block_bytes_));
            if (temporary_ == nullptr) {
                return nullptr;
            }
        }
        state_ = holding_temporary;
        return temporary_;
    }
    // At offset 0 a block may already be there, lent by a reader through put_block(); only
    // otherwise is a new one added.
    if (offset == 0 && index == blocks_.size() && !new_block()) {
        return nullptr;
    }
    state_ = holding;
    return blocks_[index].data + offset;
}

bool KEL_STBlockDstBuffer::release(unsigned long n) {
    if (state_ != holding && state_ != holding_temporary) {
        manager().status(KEL_ERROR_INVALID_OPERATION, "KEL_STBlockDstBuffer::release()", __FILE__,
                         __LINE__);
        return false;
    }
    // The writer got W bytes; committing more would run past the block it was given.
    if (n > block_bytes_) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_STBlockDstBuffer::release()", __FILE__,
                         __LINE__);
        return false;
    }
    if (state_ == holding_temporary) {
        const unsigned long m = mem_block_bytes_;
        const unsigned long index = (written_ - front_) / m;
        const unsigned long offset = written_ % m;
        const unsigned long room = m - offset;
        // With 50 bytes of room and n = 250, 50 bytes complete the current block and 200 open the
        // next one. If no next block can be had, written_ and the state stay as they were, so the
        // same release can be tried again.
        if (n > room) {
            std::memcpy(blocks_[index].data + offset, temporary_, room);
            if (index + 1 == blocks_.size() && !new_block()) {
                return false;  // still holding the temporary block
            }
            std::memcpy(blocks_[index + 1].data, temporary_ + room, n - room);
        } else if (n > 0) {
            std::memcpy(blocks_[index].data + offset, temporary_, n);
        }
    }
    written_ += n;
    state_ = ready;
    return true;
}

void KEL_STBlockDstBuffer::finish_writer() {
    if (written_ + skipped_ >= capacity_) {
        // The result is ignored: the bytes the reader asked for do not depend on this last call.
        fill(manager(), proxy_);
    }
}

const unsigned char* KEL_STBlockDstBuffer::src_get(unsigned long pos, unsigned long& n) {
    n = 0;
    const unsigned long m = mem_block_bytes();
    if (m == 0) {
        return nullptr;
    }
    const unsigned long r = src_block_bytes_;
    // Runs the writer until the whole reader block exists. A failing fill() ends the loop without
    // an error of its own, and what was written so far is handed out as a short block: at position
    // 200 with 250 bytes written, n becomes 50.
    while (written_ < pos + r) {
        if (!fill(manager(), proxy_)) {
            break;
        }
    }
    finish_writer();
    // Null means either that nothing exists at pos or that its block has already been given back.
    if (written_ <= pos || pos < front_) {
        return nullptr;
    }
    const unsigned long offset = pos % m;
    // A reader block never crosses a memory block, even after a late change of R.
    n = std::min({written_ - pos, r, m - offset});
    return blocks_[(pos - front_) / m].data + offset;
}

bool KEL_STBlockDstBuffer::src_get(unsigned char* mem, unsigned long pos, unsigned long& n) {
    n = 0;
    const unsigned long m = mem_block_bytes();
    if (m == 0) {
        return false;
    }
    const unsigned long r = src_block_bytes_;
    // Lending needs a sole reader, a reader block that is exactly one memory block, bytes still to
    // be produced, and a writer holding no pointer into the block about to be replaced. The
    // position must also start a block that exists or comes directly after the last.
    const bool lend = readers_.size() <= 1 && m == r && pos + r > written_ && state_ == ready &&
                      pos % m == 0 && pos >= front_ && (pos - front_) / m <= blocks_.size();
    if (!lend) {
        const unsigned char* p = src_get(pos, n);
        if (p == nullptr) {
            return false;
        }
        std::memcpy(mem, p, n);
        return true;
    }

    // The reader's memory becomes the block the writer produces in: no copy at all.
    const unsigned long index = (pos - front_) / m;
    // Bytes the writer has already put in this block move along. With W = 100, R = 400 and 100
    // bytes written, those 100 are copied and the writer goes on at offset 100 of mem.
    if (written_ > pos) {
        std::memcpy(mem, blocks_[index].data, written_ - pos);
    }
    if (!put_block(index, Block(mem, false))) {
        return false;
    }
    const unsigned char* p = src_get(pos, n);
    const bool lent_here = index < blocks_.size() && blocks_[index].data == mem;
    if (p == mem && n == r) {
        return true;  // complete: the writer never comes back to this block
    }
    if (!lent_here) {
        return p == mem;
    }
    // End of data for now: the caller's memory must not stay part of the buffer, since a
    // writer may still add to this block after the caller has reused it.
    if (n == 0) {
        blocks_.erase(blocks_.begin() + static_cast<long>(index));
        return false;
    }
    // The partial block is copied to memory of the buffer's own, while the caller keeps its n
    // bytes in mem.
    Block own = cache_.take();
    if (own.data == nullptr) {
        auto* data = static_cast<unsigned char*>(manager().allocate(m));
        if (data == nullptr) {
            blocks_.erase(blocks_.begin() + static_cast<long>(index));
            n = 0;
            return false;
        }
        own = Block(data, true);
    }
    std::memcpy(own.data, mem, n);
    blocks_[index] = own;
    return p == mem;
}

bool KEL_STBlockDstBuffer::src_skip(const KEL_SrcBuffer*, unsigned long pos, unsigned long& n) {
    n = 0;
    const unsigned long m = mem_block_bytes();
    if (m == 0) {
        return false;
    }
    const unsigned long r = src_block_bytes_;
    if (pos + r <= written_) {
        n = r;
        return true;
    }
    // The missing bytes are split into whole writer blocks, which the writer may skip, and a rest
    // that must be written. With W = 100, R = 250 and nothing written, that is two fill_skip()
    // calls and one fill().
    const unsigned long need = pos + r - written_;
    const unsigned long whole = need / block_bytes_;
    const unsigned long rest = need % block_bytes_;
    bool produced = false;
    if (whole > 0) {
        const unsigned long before = written_;
        for (unsigned long i = 0; i < whole; ++i) {
            if (!fill_skip(manager(), proxy_)) {
                return false;
            }
        }
        // A writer may answer fill_skip() by writing after all, and only written_ shows it. With W
        // = R = 100 at position 0, a written block gives n = 100. A truly skipped one leaves n at
        // 0, because its bytes never enter the stream; they go into skipped_, so that the capacity
        // is still reached.
        produced = written_ > before;
        if (!produced) {
            skipped_ += whole * block_bytes_;
        }
    }
    if (rest > 0 && !fill(manager(), proxy_)) {
        return false;
    }
    finish_writer();
    // The reader passes over as much of its block as now exists (all of it in the cases the
    // library's engines produce: whole rows, the reader at the written position).
    if (written_ > pos && (produced || rest > 0)) {
        n = std::min(written_, pos + r) - pos;
    }
    return !produced || pos + r <= written_;
}

bool KEL_STBlockDstBuffer::src_release(const KEL_SrcBuffer* reader, unsigned long pos) {
    unsigned long smallest = pos;
    // A sole reader's position decides alone. With several, the smallest counts: for M = 100 and
    // readers at 250 and 120, only the first block goes.
    if (readers_.size() != 1) {
        auto entry = std::find_if(readers_.begin(), readers_.end(),
                                  [reader](const ReaderEntry& e) { return e.first == reader; });
        if (entry == readers_.end()) {
            return false;
        }
        entry->second = pos;
        for (const ReaderEntry& e : readers_) {
            smallest = std::min(smallest, e.second);
        }
    }
    // Reads the field and not mem_block_bytes(), so a release before the first get does not fix M;
    // there are no blocks to drop then.
    const unsigned long m = mem_block_bytes_;
    if (m == 0) {
        return true;
    }
    // Never drop the block the writer is still filling, whatever position a reader names.
    const unsigned long limit = std::min(smallest, written_);
    while (front_ + m <= limit) {
        if (!del_block()) {
            return false;
        }
    }
    return true;
}

bool KEL_STBlockDstBuffer::src_end(const KEL_SrcBuffer* reader) {
    auto entry = std::find_if(readers_.begin(), readers_.end(),
                              [reader](const ReaderEntry& e) { return e.first == reader; });
    if (entry == readers_.end()) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_STBlockDstBuffer::src_end()", __FILE__,
                         __LINE__);
        return false;
    }
    // A reader that has ended no longer holds blocks back, but they are dropped only at the next
    // src_release().
    readers_.erase(entry);
    return true;
}

bool KEL_STBlockDstBuffer::register_reader(const KEL_SrcBuffer* reader) {
    // Starting at 0, a reader that has released nothing yet keeps the whole stream alive for
    // itself.
    return readers_.push_back(ReaderEntry(reader, 0));
}

KEL_SrcBufferImpl* KEL_STBlockDstBuffer::create_src_buffer(KEL_DstBufferImpl* owner) {
    KEL_SrcBufferImpl* reader = KEL_DstBufferBase::create_src_buffer(owner);
    // An unregistered reader would be missing from the minimum in src_release(), so it is not
    // handed out.
    if (reader != nullptr && !register_reader(reader)) {
        reader->destroy();
        return nullptr;
    }
    return reader;
}

KEL_Vector<KEL_SrcBuffer*> KEL_STBlockDstBuffer::create_src_buffer(KEL_DstBufferImpl* owner,
                                                                   unsigned long count) {
    KEL_Vector<KEL_SrcBuffer*> readers = KEL_DstBufferBase::create_src_buffer(owner, count);
    for (unsigned long i = 0; i < readers.size(); ++i) {
        if (!register_reader(readers[i])) {
            // One failed registration gives up the whole group, including the readers registered
            // before it.
            for (KEL_SrcBuffer* made : readers) {
                made->destroy();
            }
            readers.clear();
            break;
        }
    }
    return readers;
}

}  // namespace kel
