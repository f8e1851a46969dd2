// Decoder and wrapper on arbitrary bytes: the first byte picks the piece size of the wrapper's
// feed, the rest is the stream. The wrapper decodes a line again from its start whenever a
// piece arrives, so the stream comes in about 16 pieces at most: a line cut at any byte is still
// reached through a short stream, without the work growing as the square of the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FWKCommunication/vell/comKorvalenNdLoomfieldScannerMRVVellWrapper.h"
#include "FWKCommunication/vell/vell.h"
#include "platform/syslog/SystemLog.h"

namespace {

// Keeps a tiny input from asking for gigabytes of rows (runs copy whole lines for free).
constexpr std::uint64_t kMaxImageBytes = 1u << 20;

bool small_enough(const std::uint8_t* data, std::size_t size) {
    const vell_stream s{data, size};
    vell_img_dimension d{};
    if (vell_get_img_dimension_ex(&s, &d) != VELL_OK) return true;
    return std::uint64_t{d.width} * d.height * (d.depth / 8) <= kMaxImageBytes;
}

void decode_in_memory(const std::uint8_t* data, std::size_t size) {
    const vell_stream s{data, size};
    vell_handle* h = vell_decode_alloc_page(&s);
    if (!h) return;
    vell_img_dimension d{};
    vell_get_img_dimension(h, &d);
    std::vector<std::uint8_t> row(std::size_t{d.width} * d.depth / 8);
    for (std::uint32_t y = 0; y < d.height; ++y)
        if (vell_decode_line(h, row.data()) != VELL_OK) break;
    vell_decode_free(h);
}

void decode_streamed(const std::uint8_t* data, std::size_t size, std::size_t piece) {
    comKorvalenNdLoomfieldScannerMRVVellWrapper w;
    std::vector<std::uint8_t> out;
    for (std::size_t off = 0; off < size; off += piece) {
        const std::size_t n = piece < size - off ? piece : size - off;
        w.appendRawEncodedData({data + off, n});
        std::int32_t bytes = 0, rows = 0;
        const bool ok = w.readOutDecodeData_with_OutBytesNum_with_OutRowsNum(&out, &bytes, &rows);
        if (ok && static_cast<std::size_t>(bytes) > out.size()) __builtin_trap();
        out.clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Error lines of corrupt streams would otherwise go through syslog(3) on every input.
    static platform::DiscardingSystemLog discard;
    platform::setSystemLogForTesting(&discard);
    if (size < 1) return 0;
    ++data;
    --size;
    const std::size_t piece = std::max<std::size_t>(1 + (data[-1] % 64) * 97, size / 16);
    if (!small_enough(data, size)) return 0;
    decode_in_memory(data, size);
    decode_streamed(data, size, piece);
    return 0;
}
