// The MH, MR and MMR decoders over arbitrary bytes, through the row or the run-line entry point,
// with random widths and options; every page they return is coded again with our MH or MMR
// encoder and must decode to itself. Input: selector, options, width (2 bytes), height, data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMHEncoder.h"
#include "kel/src/core/QVCCITT/public/QVMMRDecoder.h"
#include "kel/src/core/QVCCITT/public/QVMMREncoder.h"
#include "kel/src/core/QVCCITT/public/QVMRDecoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

namespace {

using qvccitt_testing::BitPage;
using qvccitt_testing::BytesIn;
using qvccitt_testing::BytesOut;

struct Setup {
    std::uint8_t coding;  // 0 MH, 1 MR, 2 MMR
    bool rows;            // the row entry point, else run lines
    bool reset;           // reset_error after a damaged line
    std::uint8_t end_marker;
    std::uint8_t eol_codes;
    std::uint8_t byte_aligned;
    std::uint32_t width;
    std::uint32_t height;
};

std::unique_ptr<QVCCITTDecoder> make_decoder(const Setup& s, BytesIn& in) {
    if (s.coding == 0) {
        const QVMHOption option(s.end_marker, 0, s.eol_codes, s.byte_aligned);
        return std::make_unique<QVMHDecoder>(&in, s.width, s.height, &option, nullptr, nullptr);
    }
    if (s.coding == 1) {
        const QVMROption option(s.end_marker, 0, s.byte_aligned, 4);
        return std::make_unique<QVMRDecoder>(&in, s.width, s.height, &option, nullptr, nullptr);
    }
    const QVMMROption option(s.end_marker, 0, s.byte_aligned);
    return std::make_unique<QVMMRDecoder>(&in, s.width, s.height, &option, nullptr, nullptr);
}

// One line through the run-line entry point, expanded by hand (runs checked on the way);
// values is the run buffer of the decoder's size, reused line after line.
bool decode_run_line(QVCCITTDecoder& decoder, std::vector<std::uint32_t>& values, std::uint8_t* row,
                     std::size_t row_bytes) {
    QVRLELine line(values.data(), static_cast<std::uint32_t>(values.size()));
    if (!decoder.decode(line)) {
        return false;
    }
    std::memset(row, 0, row_bytes);
    std::uint64_t next_free = 0;
    for (std::uint32_t i = 0; i + 1 < line.count && values[i] != qvrle_eol; i += 2) {
        if (values[i] < next_free || values[i] > values[i + 1] || values[i + 1] >= decoder.width) {
            std::abort();  // a decoder's runs are ordered, apart and inside the line
        }
        qvrle_set_run(row, values[i], values[i + 1]);
        next_free = std::uint64_t{values[i + 1]} + 2;
    }
    if (line.count < 2 || values[line.count - 2] != qvrle_eol) {
        std::abort();
    }
    return true;
}

// The page coded by our encoder decodes to itself.
template <class Encoder, class Decoder>
void check_round_trip(const BitPage& page) {
    BytesOut out;
    Encoder encoder(&out, page.width, page.height, nullptr, nullptr, nullptr);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        if (!encoder.encode(page.row(y))) {
            std::abort();
        }
    }
    BytesIn in(out.bytes);
    Decoder decoder(&in, page.width, page.height, nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> row(page.row_bytes());
    for (std::uint32_t y = 0; y < page.height; ++y) {
        if (!decoder.decode(row.data()) || decoder.status.code != 1 ||
            std::memcmp(row.data(), page.row(y), row.size()) != 0) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    Setup s{};
    s.coding = data[0] % 3;
    s.rows = (data[0] & 0x10) != 0;
    s.reset = (data[0] & 0x20) != 0;
    s.end_marker = data[1] & 1;
    s.eol_codes = (data[1] >> 1) & 1;
    s.byte_aligned = (data[1] >> 2) & 1;
    s.width = (static_cast<std::uint32_t>(data[2]) << 8 | data[3]) % 5000 + 1;
    s.height = data[4] % 64 + 1;
    BytesIn in(std::vector<std::uint8_t>(data + 5, data + size));
    auto decoder = make_decoder(s, in);
    BitPage page = qvccitt_testing::blank_page(s.width, s.height);
    std::vector<std::uint32_t> values(s.rows ? 0 : decoder->run_buffer_bytes / 4);
    for (std::uint32_t y = 0; y < s.height; ++y) {
        const bool ok = s.rows ? decoder->decode(page.row(y))
                               : decode_run_line(*decoder, values, page.row(y), page.row_bytes());
        if (!ok) {
            return 0;
        }
        if (s.reset && decoder->status.code != 1 && decoder->status.code != 11) {
            decoder->reset_error();
        }
    }
    if (data[0] & 0x40) {
        check_round_trip<QVMHEncoder, QVMHDecoder>(page);
    } else {
        check_round_trip<QVMMREncoder, QVMMRDecoder>(page);
    }
    return 0;
}
