#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kel/src/core/QVCCITT/public/QVCCITTDecoder.h"
#include "kel/src/core/QVCCITT/public/QVCCITTEncoder.h"

namespace qvccitt_testing {

// A 1-bit page of packed rows, 1 for black, leftmost pixel in the most significant bit.
struct BitPage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rows;

    std::size_t row_bytes() const { return (width + 7) / 8; }
    const std::uint8_t* row(std::uint32_t y) const { return rows.data() + y * row_bytes(); }
    std::uint8_t* row(std::uint32_t y) { return rows.data() + y * row_bytes(); }
    void set(std::uint32_t x, std::uint32_t y) {
        row(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
};

BitPage blank_page(std::uint32_t width, std::uint32_t height);
// Lines of glyph-like strokes on white, as a scanned letter.
BitPage text_page(std::uint32_t width, std::uint32_t height, unsigned seed);
// An ordered-dither gradient: short runs everywhere.
BitPage dithered_page(std::uint32_t width, std::uint32_t height);
// The same page with every padding bit after the last pixel of a row set.
BitPage with_padding_set(BitPage page);

struct BytesIn : QVCCITTDecoder::DataInStream {
    explicit BytesIn(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}
    bool get(unsigned char& byte) override {
        if (at >= bytes.size()) {
            return false;
        }
        byte = bytes[at++];
        return true;
    }
    std::size_t read(unsigned char* out, std::size_t n) override {
        const std::size_t given = std::min(n, bytes.size() - std::min(at, bytes.size()));
        std::copy_n(bytes.data() + at, given, out);
        at += given;
        return given;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
};

struct BytesOut : QVCCITTEncoder::DataOutStream {
    bool put(unsigned char byte) override {
        if (bytes.size() >= limit) {
            return false;
        }
        bytes.push_back(byte);
        return true;
    }
    std::size_t write(const unsigned char* given, std::size_t n) override {
        const std::size_t taken = std::min(n, limit - std::min(limit, bytes.size()));
        for (std::size_t i = 0; i < taken; ++i) {
            bytes.push_back(given[i]);
        }
        return taken;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t limit = static_cast<std::size_t>(-1);
};

// Hand-made code streams: codes by name, most significant bit first.
class CodeStream {
public:
    CodeStream();
    // bits as '0' and '1' characters; anything else is skipped.
    CodeStream& bits(const char* text);
    CodeStream& eol() { return bits("000000000001"); }
    CodeStream& white(std::uint32_t run);
    CodeStream& black(std::uint32_t run);
    // A two-dimensional mode: -3..3 vertical, 4 horizontal, 5 pass.
    CodeStream& mode(int value);
    CodeStream& align();
    // The stream so far, its last byte padded with 0 bits.
    std::vector<std::uint8_t> bytes() const;

private:
    std::vector<bool> bits_;
};

// A hand-made T.6 strip and the page size it codes.
struct CodedStrip {
    const char* name;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> bytes;
};

// Strips whose horizontal codes hold empty runs (at the line start, an empty black run and an
// empty white run inside the line) and whose next lines code against those changes, as some
// scanners write them.
std::vector<CodedStrip> empty_run_strips();

}  // namespace qvccitt_testing
