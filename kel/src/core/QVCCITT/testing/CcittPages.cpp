/*
 * Builds inputs for CCITT tests in two forms: pages of packed pixels, and code streams put
 * together code by code. The pages start blank and have pixels set by plain arithmetic, so equal
 * arguments give equal pages. CodeStream keeps single bits, because codes end at any bit position,
 * and packs them into bytes on request. Its run and mode codes come from the encoder's own tables
 * and classes through append_written, while bits takes literal ones. The strips at the end chain
 * these calls into lines that hold empty runs.
 */
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

#include <random>

#include "kel/src/core/QVCCITT/public/QVCCITTLineEncoder.h"

namespace qvccitt_testing {

BitPage blank_page(std::uint32_t width, std::uint32_t height) {
    BitPage page;
    page.width = width;
    page.height = height;
    page.rows.assign(page.row_bytes() * height, 0);
    return page;
}

BitPage text_page(std::uint32_t width, std::uint32_t height, unsigned seed) {
    BitPage page = blank_page(width, height);
    // The engine's raw output is fixed by the C++ standard, so a seed gives the same page with
    // every standard library.
    std::mt19937 random(seed);
    const std::uint32_t glyph = width / 80 + 4;  // about 80 characters a line
    const std::uint32_t margin = width / 12;
    // Lines are two glyph heights apart, the lower half left white, and a line that would reach
    // into the bottom margin is not started.
    for (std::uint32_t top = height / 14; top + glyph * 2 < height - height / 14;
         top += glyph * 2) {
        for (std::uint32_t left = margin; left + glyph < width - margin; left += glyph) {
            // Each of the four bits switches one stroke on, so 15 of the 16 shapes leave ink.
            const std::uint32_t shape = random() % 16;
            if (shape == 0) {
                continue;  // a space
            }
            const std::uint32_t stroke = glyph / 6 + 1;
            for (std::uint32_t y = top; y < top + glyph; ++y) {
                // Stopping a stroke short of the cell keeps neighbouring glyphs apart: at width
                // 1728 a glyph is 25 and a stroke 5, so ink takes columns 0..19.
                for (std::uint32_t x = left; x < left + glyph - stroke; ++x) {
                    const std::uint32_t dx = x - left;
                    const std::uint32_t dy = y - top;
                    const bool stem = (shape & 1) && dx < stroke;
                    const bool bar = (shape & 2) && dy < stroke;
                    const bool bowl = (shape & 4) && dy > glyph / 2 && dy < glyph / 2 + stroke;
                    // With glyph 25 and stroke 5 this is dx 15..19, the last inked columns.
                    const bool right = (shape & 8) && dx + 2 * stroke >= glyph && dy > glyph / 3;
                    if (stem || bar || bowl || right) {
                        page.set(x, y);
                    }
                }
            }
        }
    }
    return page;
}

BitPage dithered_page(std::uint32_t width, std::uint32_t height) {
    static constexpr int bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    BitPage page = blank_page(width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Since x and y stay below width and height, the level runs from 0 to 15 at most. The
            // 64-bit operands keep the multiplication by 16 from overflowing on wide pages.
            const int level = static_cast<int>((std::uint64_t{x} * 17 + y * 5) * 16 /
                                               (std::uint64_t{width} * 17 + height * 5 + 1));
            // The matrix holds 0..15 once each, so level 4 blackens the four cells with thresholds
            // 0..3 in every 4x4 block; level 0 blackens none.
            if (level > bayer[y % 4][x % 4]) {
                page.set(x, y);
            }
        }
    }
    return page;
}

BitPage with_padding_set(BitPage page) {
    // Width 10 takes 2 bytes and leaves 6 spare bits, mask 0x3F; a multiple of 8 leaves none and
    // the loop does not run.
    const std::uint32_t spare = static_cast<std::uint32_t>(page.row_bytes() * 8 - page.width);
    for (std::uint32_t y = 0; y < page.height && spare != 0; ++y) {
        page.row(y)[page.row_bytes() - 1] |= static_cast<std::uint8_t>((1u << spare) - 1);
    }
    return page;
}

namespace {

// Appends the bits one encoder call writes.
template <class Write>
void append_written(std::vector<bool>& bits, Write write) {
    // Each call gets a fresh writer, so its code starts on a byte boundary there, whatever the
    // length of bits.
    BytesOut out;
    QVCCITTEncoder::BitsPuttableBuffer writer(&out);
    write(&writer);
    // Bits that do not fill a byte stay in the writer and are not in out. They sit at the top of
    // pending: a count of 3 with 0xA0 appends 1, 0, 1.
    const std::int32_t pending = writer.count;
    const std::uint8_t tail = writer.pending;
    for (const std::uint8_t byte : out.bytes) {
        for (int i = 7; i >= 0; --i) {
            bits.push_back((byte >> i) & 1);
        }
    }
    for (int i = 0; i < pending; ++i) {
        bits.push_back((tail >> (7 - i)) & 1);
    }
}

void append_run(std::vector<bool>& bits, QVHuffmanTable* table, std::uint32_t run) {
    const QVCCITTCodeTable shared(nullptr, table);
    append_written(bits, [&](QVCCITTEncoder::BitsPuttableBuffer* writer) {
        QVMHRunEncoder(writer, shared, nullptr).encode(run);
    });
}

}  // namespace

CodeStream::CodeStream() = default;

CodeStream& CodeStream::bits(const char* text) {
    for (; *text != '\0'; ++text) {
        if (*text == '0' || *text == '1') {
            bits_.push_back(*text == '1');
        }
    }
    return *this;
}

CodeStream& CodeStream::white(std::uint32_t run) {
    append_run(bits_, QVCCITTTables::mh_white_table(nullptr), run);
    return *this;
}

CodeStream& CodeStream::black(std::uint32_t run) {
    append_run(bits_, QVCCITTTables::mh_black_table(nullptr), run);
    return *this;
}

// Value -3 goes to position 0 and 0 to position 3. Anything below -3 would wrap to a huge position
// in the unsigned cast.
CodeStream& CodeStream::mode(int value) {
    const QVCCITTCodeTable table(nullptr, QVCCITTTables::mr_mode_table(nullptr));
    append_written(bits_, [&](QVCCITTEncoder::BitsPuttableBuffer* writer) {
        // Vertical modes sit at value + 3; the others are found through the value index.
        const auto position =
            static_cast<std::uint32_t>(value <= 3 ? value + 3 : table->value_index[value]);
        QVMRModeEncoder(writer, table, nullptr).encode_by_index(position);
    });
    return *this;
}

CodeStream& CodeStream::align() {
    // Adds nothing when the stream already ends on a byte boundary.
    while (bits_.size() % 8 != 0) {
        bits_.push_back(false);
    }
    return *this;
}

std::vector<std::uint8_t> CodeStream::bytes() const {
    // The padding exists in the copy alone, so more codes can follow without a gap. A lone
    // end-of-line code of 12 bits becomes 0x00 0x10.
    std::vector<std::uint8_t> out((bits_.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        if (bits_[i]) {
            out[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
        }
    }
    return out;
}

namespace {

// A horizontal code: the white run, then the black one.
CodeStream& horizontal(CodeStream& codes, std::uint32_t white, std::uint32_t black) {
    return codes.mode(4).white(white).black(black);
}

// Each such code puts a change directly below one of the line above, or ends the line where no
// change is left.
CodeStream& vertical_zeros(CodeStream& codes, int count) {
    for (int i = 0; i < count; ++i) {
        codes.mode(0);
    }
    return codes;
}

}  // namespace

std::vector<CodedStrip> empty_run_strips() {
    constexpr int pass = 5;
    // Line 0: an empty pair at the start, black 10..14; line 1 passes over the empty pair.
    CodeStream pair;
    // The first line has a white line as its reference, so a single vertical 0 after the black run
    // carries it to the right edge.
    horizontal(horizontal(pair, 0, 0), 10, 5).mode(0).mode(pass);
    vertical_zeros(horizontal(pair, 20, 4), 4);
    // Line 0: black 5..7 and an empty black run at 10.
    CodeStream black;
    vertical_zeros(horizontal(horizontal(black, 5, 3), 2, 0), 9);
    // Line 0: black 5..7 and 8..9 with an empty white run between them.
    CodeStream white;
    vertical_zeros(horizontal(horizontal(white, 5, 3), 0, 2), 7);
    // No end-of-block code is appended, so the height of 3 is what tells where the lines stop.
    return {{"empty_pair_at_line_start", 64, 3, pair.bytes()},
            {"empty_black_run_in_line", 64, 3, black.bytes()},
            {"empty_white_run_in_line", 64, 3, white.bytes()}};
}

}  // namespace qvccitt_testing
