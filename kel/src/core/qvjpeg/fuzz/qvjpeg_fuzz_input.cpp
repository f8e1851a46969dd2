#include "kel/src/core/qvjpeg/fuzz/qvjpeg_fuzz_input.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kel/src/core/qvjpeg/public/qvjpeg.h"

namespace qvjpeg_fuzz {
namespace {

// Small budgets keep every input quick: a decoder that needs more gets a failed allocation,
// and lines are taken while they fit the sample budget, the first one up to the line budget
// (a wide frame still decodes its first band of blocks).
constexpr std::uint64_t kMemoryBudget = 1u << 20;
constexpr std::uint64_t kLineBudget = 1u << 18;
constexpr std::uint64_t kSampleBudget = 1u << 13;

void* limited_alloc(void*, std::uint64_t size) {
    return size <= kMemoryBudget ? std::malloc(size) : nullptr;
}

void limited_free(void*, void* p) { std::free(p); }

const qvjpeg_allocator kAllocator{limited_alloc, limited_free};

qvjpeg_info* decoder_over(const std::uint8_t* data, std::size_t size) {
    auto* stream = static_cast<qvjpeg_mem_stream*>(std::malloc(sizeof(qvjpeg_mem_stream)));
    if (!stream) return nullptr;
    *stream = {data, data, size, nullptr};
    const qvjpeg_read_funcs funcs{my_mem_get,  my_mem_read, my_mem_tell,
                                  my_mem_seek, my_mem_size, stream};
    qvjpeg_info* info = qvjpegdec_create_for_readfuncs(&funcs, &kAllocator, nullptr, nullptr);
    if (!info) std::free(stream);
    return info;
}

void take_lines(qvjpeg_info* info) {
    const std::uint64_t row = qvjpegdec_get_line_bytes(info);
    const std::uint64_t height = qvjpegdec_get_height(info);
    if (row == 0 || row > kLineBudget) return;
    std::vector<std::uint8_t> line(row);
    for (std::uint64_t y = 0; y < height && (y == 0 || (y + 1) * row <= kSampleBudget); ++y) {
        if (qvjpegdec_process(info, line.data()) <= 0) return;
    }
}

}  // namespace

void decode_input(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::uint8_t options = data[0];
    qvjpeg_init(nullptr, nullptr);
    qvjpeg_info* info = decoder_over(data + 1, size - 1);
    if (info && qvjpegdec_init(info, (options & 0x10) ? 3 : 99999, 0, nullptr) > 0) {
        qvjpegdec_set_scale_denom(info, 1u << (options & 3));
        if (options & 4) qvjpegdec_set_gray_extraction(info, 1);
        if (options & 8) qvjpegdec_set_ycc_to_rgb(info, 1);
        if (qvjpegdec_start(info) > 0) take_lines(info);
    }
    qvjpegdec_end(info);
    qvjpeg_end(nullptr, nullptr);
}

}  // namespace qvjpeg_fuzz
