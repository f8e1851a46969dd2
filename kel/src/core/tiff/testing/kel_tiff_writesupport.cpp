/*
 * Supplies what TIFF writing tests need: engines that produce or encode rows, an output storage
 * that counts far more bytes than it keeps, and helpers for commands and files. Engines are built
 * through TestEngines, so they are registered as the library's own are; the encode operations and
 * repeat_row() are the ways in. A page made by repeating one row into the counting storage can
 * grow very large while memory use stays small, and word_at() then reads back offsets and counts
 * written into it.
 */
#include "kel/src/core/tiff/testing/kel_tiff_writesupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel::testing {

namespace {

// Builds test engines through the operation base, which registers them.
class TestEngines : public KEL_EngineCreator {
public:
    explicit TestEngines(KEL_Manager& manager) : KEL_EngineCreator(manager) {}

    // The upstream's output buffer becomes this engine's source, and a new destination buffer from
    // the manager takes the packed rows.
    KEL_Engine* packbits(KEL_Engine* upstream) {
        KEL_SrcBuffer* src = upstream->src_buffer();
        KEL_DstBuffer* dst = manager().dst_buffer();
        auto* engine = build<PackBitsRowsEngine>(
            [&](PackBitsRowsEngine& e) { return e.initiate(upstream->header(), src, dst); });
        return add_engine(engine, src, dst);
    }
    KEL_Engine* repeat(const KEL_Header& header, const std::vector<std::uint8_t>* row) {
        KEL_DstBuffer* dst = manager().dst_buffer();
        // There is no upstream here, so add_engine gets a null source.
        auto* engine =
            build<RepeatRowEngine>([&](RepeatRowEngine& e) { return e.setup(header, dst, row); });
        return add_engine(engine, nullptr, dst);
    }
};

}  // namespace

bool PackBitsRowsEngine::initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                                  KEL_DstBuffer* dst) {
    if (!KEL_ProcessEngine::initiate(header, src, dst) || !header->row_bytes(row_bytes_) ||
        !output_header().encode_type(KEL_EncodeType::pack_bits())) {
        return false;
    }
    // The worst case is one length byte per started run of 128. A row of 300 bytes needs 3 of
    // them, 303 in all, which is 300 + 300 / 128 + 1; a multiple of 128 leaves one byte spare.
    return src->block_bytes(row_bytes_) && dst->block_bytes(row_bytes_ + row_bytes_ / 128 + 1);
}

// Packs one row per call using literal runs only, which is valid PackBits though it never shrinks
// the data. Returns false when the source gives no row or the destination no block.
bool PackBitsRowsEngine::execute() {
    unsigned long n = 0;
    const unsigned char* row = src()->get(&n);
    if (row == nullptr) {
        return false;
    }
    unsigned char* out = dst()->get();
    if (out == nullptr) {
        return false;
    }
    unsigned long written = 0;
    for (unsigned long at = 0; at < n; at += 128) {
        const unsigned long run = std::min<unsigned long>(128, n - at);
        // PackBits stores a literal run's length less one: 300 bytes become runs headed 127, 127
        // and 43.
        out[written++] = static_cast<unsigned char>(run - 1);
        std::memcpy(out + written, row + at, run);
        written += run;
    }
    // Only the bytes really written are released, which may be fewer than the block size.
    return src()->release() && dst()->release(written);
}

KEL_Engine* TestPackBitsEncode::engine(KEL_Engine* upstream) {
    return upstream == nullptr ? nullptr : TestEngines(manager()).packbits(upstream);
}

const KEL_EncodeType* TestPackBitsEncode::type() const { return KEL_EncodeType::pack_bits(); }

KEL_Engine* TestRelabelEncode::engine(KEL_Engine* upstream) {
    if (upstream == nullptr) {
        return nullptr;
    }
    // Works on a copy, so the upstream's own header keeps its encode type; only the copy carries
    // type_.
    KEL_Header relabelled(manager());
    if (!relabelled.copy_from(*upstream->header()) || !relabelled.encode_type(type_)) {
        return nullptr;
    }
    return KEL_RewriteHeader(manager()).engine(upstream, relabelled);
}

bool RepeatRowEngine::setup(const KEL_Header& header, KEL_DstBuffer* dst,
                            const std::vector<std::uint8_t>* row) {
    // Only the pointer is kept, so the caller's row must outlive the engine.
    row_ = row;
    return initiate(&header, dst) && dst->block_bytes(row->size());
}

bool RepeatRowEngine::execute() {
    // The height in the header decides when the engine ends; after that many rows each call
    // returns false.
    if (rows_ >= header()->height) {
        return false;
    }
    unsigned char* block = dst()->get();
    if (block == nullptr) {
        return false;
    }
    std::memcpy(block, row_->data(), row_->size());
    ++rows_;
    return dst()->release(row_->size());
}

KEL_Engine* repeat_row(KEL_Manager& manager, const KEL_Header& header,
                       const std::vector<std::uint8_t>* row) {
    return TestEngines(manager).repeat(header, row);
}

CountingOutputStorage* CountingOutputStorage::create(KEL_Manager& manager) {
    return KEL_ObjectCreator<CountingOutputStorage>::create(manager);
}

// Stores bytes only below kept_bytes; the rest just moves the position and the size. A block
// crossing that limit keeps its front part.
long CountingOutputStorage::write(const unsigned char* buffer, long n) {
    for (long i = 0; i < n && position_ + i < kept_bytes; ++i) {
        head_[static_cast<std::size_t>(position_ + i)] = buffer[i];
    }
    // Past the kept part, writes of at most 4 bytes are remembered one by one, which covers a
    // 32-bit offset or count written there. Longer blocks are dropped.
    if (position_ >= kept_bytes && n <= 4) {
        for (long i = 0; i < n; ++i) {
            patched_[position_ + i] = buffer[i];
        }
    }
    position_ += n;
    size_ = std::max(size_, position_);
    return n;
}

// Unlike the moves below, a skip may pass the end and make the file larger.
long CountingOutputStorage::skip(long n) {
    position_ += n;
    size_ = std::max(size_, position_);
    return n;
}

// Moves stop at the start and at the current size, and the position reached is returned.
long long CountingOutputStorage::move(long long delta) {
    position_ = std::clamp(position_ + delta, 0LL, size_);
    return position_;
}

bool CountingOutputStorage::move_from_begin(long long offset) {
    position_ = std::clamp(offset, 0LL, size_);
    return true;
}

bool CountingOutputStorage::to_end() {
    position_ = size_;
    return true;
}

// Reads 32 bits in the given byte order. The most significant byte is taken first, so
// little-endian starts at position + 3: bytes 34 12 00 00 give 0x1234. Bytes that were not kept
// count as zero.
std::uint32_t CountingOutputStorage::word_at(long long position, bool big_endian) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const long long at = position + (big_endian ? i : 3 - i);
        std::uint8_t byte = 0;
        if (at < kept_bytes) {
            byte = head_[static_cast<std::size_t>(at)];
        } else if (auto found = patched_.find(at); found != patched_.end()) {
            byte = found->second;
        }
        value = (value << 8) | byte;
    }
    return value;
}

CommandResult run_command(const std::string& command) {
    return shell_test::runCommand(command, shell_test::Capture::withStandardError);
}

std::string write_temp_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // Test processes run side by side: each one has names of its own.
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

// A file that cannot be opened yields an empty vector, the same as an empty file.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The environment variable wins over the fixed path, even when it is set to an empty string.
std::string python3() {
    const char* python = std::getenv("MFP_PYTHON3");
    return python != nullptr ? python : "/usr/bin/python3";
}

}  // namespace kel::testing
