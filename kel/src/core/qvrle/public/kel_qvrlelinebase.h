/*
 * Collects the runs of one line per get_next_line() call while walking through the blocks of a
 * source buffer. The position in the block outlives the call, so a line may start in the middle of
 * one block and end in a later one. initiate() has to succeed first, as it sets the source that
 * next_block() reads.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/qvrle/public/kel_qvrlerun.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

// Reads run-length lines one after the other from a source buffer, in place.
template <class Run, class RunVector>
class KEL_QVRLELineBase : public KEL_Object {
public:
    explicit KEL_QVRLELineBase(KEL_Manager& manager) : KEL_Object(manager), runs(manager) {}
    ~KEL_QVRLELineBase() override = default;

    // Forgets the source and the block held (the block is not released).
    bool terminate() override {
        src = nullptr;
        block = nullptr;
        block_index = 0;
        block_runs = 0;
        return true;
    }

    virtual bool initiate(KEL_SrcBuffer* source, const KEL_Header* header) {
        static const char* const name = "KEL_QVRLELineBase::initiate()";
        if (source == nullptr || header == nullptr) {
            manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
            return false;
        }
        if (!check_src_condition(header)) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
            return false;
        }
        src = source;
        const auto width = static_cast<std::uint32_t>(header->width);
        // Room for the longest line: every second pixel set, plus the end-of-line pair. Width 10
        // gives 5 * 8 + 8 = 48 bytes. Widening before the + 1 keeps width 0xFFFFFFFF from wrapping
        // to 0.
        return src->block_bytes((std::uint64_t{width} + 1) / 2 * 8 + 8) && depend_on(src);
    }

    virtual bool check_src_condition(const KEL_Header* header) const {
        // Runs store 32-bit positions.
        return header->width <= 0xFFFFFFFFu && header->height <= 0xFFFFFFFFu;
    }

    // The next line into runs (cursor 0); false at the end of the data or on a bad block.
    bool get_next_line() {
        // After a false return, runs may still hold the first part of an unfinished line.
        runs.runs.clear();
        runs.cursor = 0;
        for (;;) {
            if (block == nullptr || block_index >= block_runs) {
                if (!next_block()) {
                    return false;
                }
                // Back to the test above, since a delivered block may hold no runs at all.
                continue;
            }
            const Run& run = block[block_index++];
            // The marker is consumed but not stored, so an empty line gives true with no runs.
            if (run.is_eol()) {
                return true;
            }
            if (!runs.runs.push_back(run)) {
                return false;
            }
        }
    }

    RunVector runs;
    KEL_SrcBuffer* src = nullptr;
    const Run* block = nullptr;
    // Index of the next run to read. A used-up block is released only when more data is asked for.
    std::uint64_t block_index = 0;
    std::uint64_t block_runs = 0;

private:
    bool next_block() {
        if (block != nullptr) {
            // Cleared before the release, so a failed release is not tried a second time.
            block = nullptr;
            if (!src->release()) {
                return false;
            }
        }
        unsigned long bytes = 0;
        const unsigned char* data = src->get(&bytes);
        if (data == nullptr) {
            return false;
        }
        block = reinterpret_cast<const Run*>(data);
        block_index = 0;
        block_runs = bytes / sizeof(Run);
        // A run takes 8 bytes; a block of 20 would end in half a run.
        if (bytes % 8 != 0) {
            manager().status(
                KEL_ERROR_INVALID_DATA,
                "KEL_QVRLELineBase::get_next_line() - invalid src_buffer's block bytes.", __FILE__,
                __LINE__);
            return false;
        }
        return true;
    }
};

}  // namespace kel
