/*
 * Gives pipeline tests a Job with counted memory, and a TestOps that builds a chain of small
 * engines on it. Each TestOps method sets up one engine and registers it with the reader and
 * output buffer it uses; sink() and rows() take their reader from the engine before them. drive()
 * then steps the last engine, and the test compares what the sink collected with what the source
 * was given. Data, output vector and Log are held by plain pointer, so they must outlive the
 * engines, whose destructors still write to the Log.
 */
#pragma once

// Test only: a job manager whose memory can fail on demand and reports what it holds, and
// the smallest engines a chain needs at its ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/io/public/kel_stream.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/framework/testing/kel_allocationfault.h"

namespace kel::pipeline_test {

// Bytes and blocks of every TrackingMemory alive, with the peak of the bytes.
struct MemoryStats {
    long blocks = 0;
    unsigned long bytes = 0;
    // Only ever raised by take(); a test that wants the peak of one phase has to set it back
    // first.
    unsigned long peak = 0;
    // One object for the whole process, so the figures of several managers add up. A leak check
    // compares with the values read before the test's own allocations.
    static MemoryStats& global() {
        static MemoryStats stats;
        return stats;
    }
};

// malloc with a size prefix; fails where an AllocationFault says.
class TrackingMemory : public KEL_MemoryManager {
public:
    void* allocate(unsigned long size) override { return take(size, false); }
    void* callocate(unsigned long size) override { return take(size, true); }
    void deallocate(void* p) override {
        if (p == nullptr) {
            return;
        }
        // Steps back over the two-word prefix to the address the heap gave. base[0] is the size
        // take() stored there, so p must be a pointer that take() returned.
        auto* base = static_cast<unsigned long*>(p) - 2;
        MemoryStats& stats = MemoryStats::global();
        stats.bytes -= base[0];
        --stats.blocks;
        std::free(base);
    }

private:
    static void* take(unsigned long size, bool zero) {
        // next_fails() stands first so that an oversized request still counts as an attempt. The
        // limit of 2^40 bytes turns absurd sizes into a plain null and keeps size + 16 from
        // wrapping round.
        if (testing::AllocationFault::next_fails() || size > (1UL << 40)) {
            return nullptr;
        }
        void* raw = zero ? std::calloc(1, size + 16) : std::malloc(size + 16);
        if (raw == nullptr) {
            return nullptr;
        }
        auto* base = static_cast<unsigned long*>(raw);
        base[0] = size;
        MemoryStats& stats = MemoryStats::global();
        // Counts the requested size without the prefix: a request for 100 bytes takes 116 from the
        // heap and adds 100 here.
        stats.bytes += size;
        stats.peak = std::max(stats.peak, stats.bytes);
        ++stats.blocks;
        // Two words are skipped though only the first is used: 16 bytes keep the alignment that
        // malloc gives on common 64-bit platforms.
        return base + 2;
    }
};

using Job = KEL_ManagerImpl<TrackingMemory, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

using Log = std::vector<std::string>;

// Writes the given bytes in blocks of W; optionally fails at one step.
class TestSource : public KEL_GenerateEngine {
public:
    explicit TestSource(KEL_Manager& manager) : KEL_GenerateEngine(manager) {}
    ~TestSource() override {
        if (log_ != nullptr) {
            log_->push_back(name_);
        }
    }

    // fail_at is the number, from 0, of the execute() call that is to fail; a negative value never
    // matches. block becomes the block size of dst, which execute() relies on when it copies up to
    // block_ bytes.
    bool setup(const KEL_Header& header, KEL_DstBuffer* dst, const std::vector<unsigned char>* data,
               unsigned long block, Log* log, std::string name, long fail_at) {
        data_ = data;
        block_ = block;
        log_ = log;
        name_ = std::move(name);
        fail_at_ = fail_at;
        return initiate(&header, dst) && dst->block_bytes(block);
    }

    bool execute() override {
        // The counter moves on even when the step fails: with fail_at 2, two blocks are written,
        // the third call fails, and a further call would go on with the data.
        if (steps_++ == fail_at_) {
            manager().status(KEL_ERROR_INVALID_DATA, "TestSource::execute()", __FILE__, __LINE__);
            return false;
        }
        // The normal end gives false without a status, which is how a test tells it from the
        // failure above. Empty data ends at the first call.
        if (done_ >= data_->size()) {
            return false;
        }
        unsigned char* block = dst()->get();
        if (block == nullptr) {
            return false;
        }
        last_block = block;
        // The last block may be short: 10 bytes in blocks of 4 go out as 4, 4 and 2, and release()
        // is told the real length.
        const unsigned long n = std::min<unsigned long>(block_, data_->size() - done_);
        std::memcpy(block, data_->data() + done_, n);
        done_ += n;
        return dst()->release(n);
    }

    // Where the last block was written.
    const unsigned char* last_block = nullptr;
    KEL_DstBuffer* output() const { return dst(); }

private:
    const std::vector<unsigned char>* data_ = nullptr;
    unsigned long block_ = 0;
    unsigned long done_ = 0;
    long steps_ = 0;
    long fail_at_ = -1;
    Log* log_ = nullptr;
    std::string name_;
};

// Collects its input, a block per step, either in place or copied into its own memory.
class TestSink : public KEL_AnalyzeEngine {
public:
    explicit TestSink(KEL_Manager& manager) : KEL_AnalyzeEngine(manager) {}
    ~TestSink() override {
        if (log_ != nullptr) {
            log_->push_back(name_);
        }
    }

    // A block of 0 leaves the reader's block size as it is.
    bool setup(const KEL_Header* header, KEL_SrcBuffer* src, unsigned long block, bool copy,
               std::vector<unsigned char>* out, Log* log, std::string name) {
        copy_ = copy;
        out_ = out;
        log_ = log;
        name_ = std::move(name);
        if (!initiate(header, src) || (block != 0 && !src->block_bytes(block))) {
            return false;
        }
        // memory_ gets its size only in execute(), so a first setup passes here; a copying sink
        // that has already run is refused.
        return !copy || memory_.size() == 0;
    }

    bool execute() override {
        unsigned long n = 0;
        const unsigned char* p = nullptr;
        if (copy_) {
            // Sized at each step from the reader's current block size, so that get() has room for
            // a full block; n then says how many bytes really came.
            memory_.resize(src()->block_bytes());
            if (!src()->get(memory_.data(), &n)) {
                return false;
            }
            p = memory_.data();
        } else {
            p = src()->get(&n);
            if (p == nullptr) {
                return false;
            }
        }
        // Must come before release(): without copying, p points at the reader's block, which is
        // given up there.
        out_->insert(out_->end(), p, p + n);
        return src()->release();
    }

    // The memory a copying sink reads into.
    const unsigned char* memory() const { return memory_.data(); }

private:
    bool copy_ = false;
    std::vector<unsigned char> memory_;
    std::vector<unsigned char>* out_ = nullptr;
    Log* log_ = nullptr;
    std::string name_;
};

// Copies rows; its output height may be smaller than its input's, so it can end early.
class RowCopy : public KEL_ProcessLineToLineEngine {
public:
    explicit RowCopy(KEL_Manager& manager) : KEL_ProcessLineToLineEngine(manager) {}
    ~RowCopy() override {
        if (log_ != nullptr) {
            log_->push_back(name_);
        }
    }

    bool setup(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
               std::uint64_t height, Log* log, long fail_at, std::string name) {
        log_ = log;
        name_ = std::move(name);
        fail_at_ = fail_at;
        if (!initiate(header, src, dst)) {
            return false;
        }
        output_header().height = height;
        std::uint64_t row = 0;
        // The output block is made exactly one input row, the amount process() copies. The last
        // term stores the length and also makes a row of 0 bytes fail the setup.
        return header->row_bytes(row) && dst->block_bytes(row) && (row_ = row) != 0;
    }

    bool process(const unsigned char* src_row, unsigned char* dst_row) override {
        // The cast keeps the comparison signed, so the default of -1 matches no row. Rows count
        // from 0: fail_at 3 lets three rows through.
        if (static_cast<long>(rows()) == fail_at_) {
            manager().status(KEL_ERROR_INVALID_DATA, "RowCopy::process()", __FILE__, __LINE__);
            return false;
        }
        std::memcpy(dst_row, src_row, row_);
        return true;
    }

private:
    std::uint64_t row_ = 0;
    long fail_at_ = -1;
    Log* log_ = nullptr;
    std::string name_;
};

// The operation that builds the test engines.
class TestOps : public KEL_EngineCreator {
public:
    explicit TestOps(KEL_Manager& manager) : KEL_EngineCreator(manager) {}

    KEL_Engine* source(const KEL_Header& header, const std::vector<unsigned char>* data,
                       unsigned long block, Log* log = nullptr, long fail_at = -1) {
        KEL_DstBuffer* dst = manager().dst_buffer();
        auto* engine = build<TestSource>([&](TestSource& e) {
            return e.setup(header, dst, data, block, log, "source", fail_at);
        });
        // No reader is registered, since a source has no input; the sink below passes null for the
        // output instead.
        return add_engine(engine, nullptr, dst);
    }

    KEL_Engine* sink(KEL_Engine* previous, unsigned long block, bool copy,
                     std::vector<unsigned char>* out, Log* log = nullptr,
                     const char* name = "sink") {
        return sink_on(previous->header(), previous->src_buffer(), block, copy, out, log, name);
    }

    // For a test that already holds a reader, or wants to pass a header other than the previous
    // engine's.
    KEL_Engine* sink_on(const KEL_Header* header, KEL_SrcBuffer* reader, unsigned long block,
                        bool copy, std::vector<unsigned char>* out, Log* log = nullptr,
                        const char* name = "sink") {
        auto* engine = build<TestSink>(
            [&](TestSink& e) { return e.setup(header, reader, block, copy, out, log, name); });
        return add_engine(engine, reader, nullptr);
    }

    // height goes only into the output header; the row length still comes from the previous
    // engine's header.
    KEL_Engine* rows(KEL_Engine* previous, std::uint64_t height, Log* log = nullptr,
                     long fail_at = -1, const char* name = "rows") {
        KEL_SrcBuffer* reader = previous->src_buffer();
        KEL_DstBuffer* dst = manager().dst_buffer();
        auto* engine = build<RowCopy>([&](RowCopy& e) {
            return e.setup(previous->header(), reader, dst, height, log, fail_at, name);
        });
        return add_engine(engine, reader, dst);
    }
};

// A raw 8-bit image header.
inline void raw_header(KEL_Header& header, std::uint64_t width, std::uint64_t height,
                       std::uint16_t channels) {
    header.width = width;
    header.height = height;
    header.bits = 8;
    header.channels = channels;
    // Other counts, such as 2, get no colour type. Fields not set here keep what the caller's
    // header held.
    header.color_type(channels == 1   ? KEL_ColorType::gray()
                      : channels == 3 ? KEL_ColorType::s_rgb()
                      : channels == 4 ? KEL_ColorType::cmyk()
                                      : KEL_ColorType::none());
}

// Steps the last engine until it ends; the number of steps that gave true.
inline unsigned long drive(KEL_Engine* last) {
    unsigned long steps = 0;
    // False means the end or an error alike, so the caller checks the manager's status to tell
    // them apart. The final false is not counted: a source with 10 bytes in blocks of 4 gives 3.
    while (last->execute()) {
        ++steps;
    }
    return steps;
}

// All bytes of an output storage; empty when it gives no input.
inline std::vector<unsigned char> contents(KEL_OutputStorage* storage) {
    KEL_InputStorage* in = storage->create_input();
    if (in == nullptr) {
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(in->size()));
    // A short read is recorded as a test failure but does not stop the function; bytes not read
    // stay 0 in the result.
    EXPECT_EQ(in->read(bytes.data(), static_cast<long>(bytes.size())),
              static_cast<long>(bytes.size()));
    in->destroy();
    return bytes;
}

}  // namespace kel::pipeline_test
