// The library frame and the code tables: run buffer sizes, status messages, the bit writer,
// the lookup tables and the run decoder's sums.

#include <gtest/gtest.h>

#include <string>

#include "kel/src/core/QVCCITT/public/QVMHDecoder.h"
#include "kel/src/core/QVCCITT/testing/CcittPages.h"

namespace {

using qvccitt_testing::BytesIn;
using qvccitt_testing::BytesOut;
using qvccitt_testing::CodeStream;

// Alternating pixels give the most black runs. Width 10 has at most 5 runs, so 10 values and the
// end pair make 12 values of 4 bytes, or 48 bytes; width 11 has at most 6 runs, so 14 values or 56
// bytes.
TEST(QVCCITTFrame, RunBufferHoldsEveryRunOfTheWidth) {
    BytesIn in({});
    EXPECT_EQ(QVMHDecoder(&in, 10, 1, nullptr, nullptr, nullptr).run_buffer_bytes, 48u);
    EXPECT_EQ(QVMHDecoder(&in, 11, 1, nullptr, nullptr, nullptr).run_buffer_bytes, 56u);
}

TEST(QVCCITTFrame, RefusedConstructionReportsAndRefusesEveryRow) {
    QVMHDecoder decoder(nullptr, 10, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(decoder.status.code, -2);
    EXPECT_STREQ(decoder.status.message(), "unrecoverable error.around 1th pixel in 0th line.");
    // Left uninitialized, since decode has to refuse before it touches the row.
    unsigned char row[2];
    EXPECT_FALSE(decoder.decode(row));
    EXPECT_EQ(decoder.status.code, -3);

    BytesIn in({});
    // Only the second argument differs in kind from the options used by the encoder tests, which
    // pass 0 there; a 1 is refused with -9.
    const QVMHOption unsupported(1, 1, 1, 0);
    EXPECT_EQ(QVMHDecoder(&in, 10, 1, &unsupported, nullptr, nullptr).status.code, -9);
    EXPECT_EQ(QVMHDecoder(&in, 10, 0, nullptr, nullptr, nullptr).status.code, -2);
}

struct FailingAllocator : QVCCITTAllocator {
    void* alloc(std::size_t) override { return nullptr; }
    // Has nothing to release, because alloc gives out no memory.
    void free(void*) override {}
};

TEST(QVCCITTFrame, FailedAllocationIsCodeMinusOne) {
    FailingAllocator allocator;
    BytesIn in({});
    QVMHDecoder decoder(&in, 10, 1, nullptr, &allocator, nullptr);
    EXPECT_EQ(decoder.status.code, -1);
    // A line with no room at all: decode must fail without storing even an end pair.
    QVRLELine line(nullptr, 0);
    EXPECT_FALSE(decoder.decode(line));  // the run-line entry refuses it too
}

TEST(QVCCITTFrame, DecodePastTheHeightFailsAndStillEndsTheLine) {
    BytesIn in(CodeStream().eol().white(8).bytes());
    QVMHDecoder decoder(&in, 8, 1, nullptr, nullptr, nullptr);
    // Room for exactly two end pairs. The white line has no black runs, so the first decode leaves
    // only its end pair, at 0 and 1; the refused second call adds its own at 2 and 3.
    std::uint32_t values[4] = {};
    QVRLELine line(values, 4);
    ASSERT_TRUE(decoder.decode(line));
    EXPECT_FALSE(decoder.decode(line));
    EXPECT_EQ(decoder.status.code, -3);
    EXPECT_EQ(line.count, 4u);  // the line as it was, and the end pair
    EXPECT_EQ(values[2], qvrle_eol);
}

// Keeps the code it was shown and refuses to go on, so a test can check both what raise_error
// reports and how it takes a refusal.
struct RefusingListener : QVCCITTBase::ErrorListener {
    bool notify(const QVCCITTBase::Status& status) override {
        seen = status.code;
        return false;
    }
    int seen = 0;
};

TEST(QVCCITTFrame, EndOfDataIsRecoverableForDecodersUnlessTheListenerRefuses) {
    BytesIn in({});
    QVMHDecoder decoder(&in, 8, 1, nullptr, nullptr, nullptr);
    // The status is set by hand to test raise_error without decoding. The code -4 becomes 12 and
    // the call returns true, so a decoder may continue after the data ends.
    decoder.status.code = -4;
    decoder.status.position = 4;
    EXPECT_TRUE(decoder.raise_error("test - ", 3));
    EXPECT_EQ(decoder.status.code, 12);
    EXPECT_STREQ(decoder.status.message(),
                 "unexpected EOL or unexpected End of Data(Data Stream Error) around 5th pixel in "
                 "3th line.");

    RefusingListener listener;
    decoder.listener = &listener;
    // The listener is shown 12, the positive form of this code, and its false becomes the result
    // of raise_error. The position is still 4 from above, hence the 5th pixel again.
    decoder.status.code = -12;
    EXPECT_FALSE(decoder.raise_error("test - ", 1));
    EXPECT_EQ(listener.seen, 12);
    EXPECT_STREQ(decoder.status.message(), "bad code around 5th pixel in 1th line.");
}

TEST(QVCCITTFrame, BitWriterKeepsPartialBytesUntilFlush) {
    BytesOut out;
    QVCCITTEncoder::BitsPuttableBuffer bits(&out);
    // The length comes first, then the value. Twelve bits of value 1 are eight zeros, written at
    // once as 0x00, and 0001, which waits as count 4 until flush pads it to 0x10.
    ASSERT_TRUE(bits.put_bits(12, 1));
    EXPECT_EQ(out.bytes, std::vector<std::uint8_t>{0x00});
    EXPECT_EQ(bits.count, 4);
    ASSERT_TRUE(bits.flush());
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{0x00, 0x10}));
    // flush has left the writer on a byte boundary, so the 32 bits go out as four unshifted bytes.
    // The three bits 101 after them are padded with zeros to 0xA0.
    ASSERT_TRUE(bits.put_bits(32, 0xA5A5A5A5u));
    ASSERT_TRUE(bits.put_bits(3, 5));
    ASSERT_TRUE(bits.flush());
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{0x00, 0x10, 0xA5, 0xA5, 0xA5, 0xA5, 0xA0}));
}

TEST(QVCCITTFrame, FullRunExpandsToTheWidthOnly) {
    // A white run of 0 and a black run of the width.
    BytesIn in(CodeStream().eol().white(0).black(10).bytes());
    QVMHDecoder decoder(&in, 10, 1, nullptr, nullptr, nullptr);
    // The pattern shows that the whole row is written: ten black pixels are 0xFF and the top two
    // bits of the next byte, and the six padding bits end up clear.
    unsigned char row[2] = {0x55, 0x55};
    ASSERT_TRUE(decoder.decode(row));
    EXPECT_EQ(row[0], 0xFF);
    EXPECT_EQ(row[1], 0xC0);
}

// Puts a bare table pointer into the holder that the decoders take, with the same null allocator
// the tables were made with.
QVCCITTDecodingTable decoding(QVHuffmanTable4Decoder* table) {
    return QVCCITTDecodingTable(nullptr, table);
}

TEST(QVCCITTTables, LookupTablesResolveEveryCodeInOneStep) {
    const auto white = decoding(QVCCITTTables4Decoder::white_huffman_table(-9999, nullptr));
    const auto black = decoding(QVCCITTTables4Decoder::black_huffman_table(-9999, nullptr));
    const auto mode = decoding(QVCCITTTables4Decoder::mode_huffman_table(-9999, nullptr));
    ASSERT_TRUE(white.get() && black.get() && mode.get());
    const auto& w = white->lut->entries;
    const auto& b = black->lut->entries;
    const auto& m = mode->lut->entries;
    // The sizes are 2^12, 2^13 and 2^7, one slot for each value of the bits looked up at once.
    ASSERT_EQ(w.size(), 4096u);
    ASSERT_EQ(b.size(), 8192u);
    ASSERT_EQ(m.size(), 128u);
    // No code begins with twelve zeros, so slot 0 has length 0 and the invalid value passed in
    // above.
    EXPECT_EQ(w[0].length, 0);
    EXPECT_EQ(w[0].value, -9999);
    EXPECT_EQ(w[1].value, qvccitt_eol_value);
    EXPECT_EQ(w[1].length, 12);
    // White 2 is the 4-bit code 0111. The other 8 bits of the index are free, so it fills the 256
    // slots from 0x700 to 0x7FF.
    for (std::size_t slot = 0x700; slot <= 0x7FF; ++slot) {
        ASSERT_EQ(w[slot].value, 2);
        ASSERT_EQ(w[slot].length, 4);
    }
    EXPECT_EQ(b[0].value, -9999);
    EXPECT_EQ(b[1].value, -9999);
    // The 12-bit EOL leaves one free bit in this 13-bit index and so takes slots 2 and 3.
    EXPECT_EQ(b[2].value, qvccitt_eol_value);
    EXPECT_EQ(b[3].value, qvccitt_eol_value);
    // The one-bit code 1 fills the upper half of the 128 slots.
    for (std::size_t slot = 0x40; slot <= 0x7F; ++slot) {
        ASSERT_EQ(m[slot].value, 0);
    }
    EXPECT_EQ(m[0].value, -9999);
    // Every code of the three tables fills its slots; 12 and 13 bits cover every run code.
    for (const auto* table : {white.get(), black.get(), mode.get()}) {
        for (const QVHuffmanCode& code : *table->codes) {
            ASSERT_LE(code.length, table->lut->width);
            // Shifting the code to the top of the index gives its first slot: 0111 in a 12-bit
            // table is 7 << 8 = 0x700.
            const auto slot = code.code << (table->lut->width - code.length);
            ASSERT_EQ(table->lut->entries[slot].value, code.value);
        }
    }
}

struct ModeCase {
    const char* bits;
    std::int32_t value;
    std::int32_t left;  // bits not consumed
};

TEST(QVCCITTTables, ModeDecoderAtTheEndOfData) {
    // A lone 0 is the start of longer codes but not a code, so it gives the bad-code value and
    // stays unread. With no bits at all the end-of-data value comes back.
    const ModeCase cases[] = {{"011", 1, 0}, {"0", -9999, 1}, {"", -9998, 0}, {"0001", 5, 0}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.bits);
        // Bits after the end of the last byte are not data: feed exactly the bits given by
        // letting the reader start inside the byte.
        std::vector<std::uint8_t> bytes = CodeStream().bits(c.bits).bytes();
        BytesIn in(bytes);
        QVCCITTDecoder::BitsGettableBuffer bits(&in);
        const std::int32_t given = static_cast<std::int32_t>(std::string(c.bits).size());
        // The empty case must skip this block, because its mask would need a shift by 64, which is
        // undefined in C++.
        if (given != 0) {
            bits.fill(8);
            bits.count = given;  // drop the padding bits of the byte
            // Unread bits sit at the top of the 64-bit buffer, so the mask keeps the first given
            // bits and clears the padding that count no longer covers.
            bits.buffer &= ~std::uint64_t{0} << (64 - given);
        }
        QVHuffmanDecoder decoder(
            &bits, decoding(QVCCITTTables4Decoder::mode_huffman_table(-9999, nullptr)), nullptr,
            -9998, -9999);
        EXPECT_EQ(decoder.decode(), c.value);
        EXPECT_EQ(bits.count, c.left);
    }
}

struct RunCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool white;
    std::int32_t run;
};

// Make-up codes are added until a terminating code ends the run. In the third case an EOL comes
// after make-up 64, and the decoder returns the EOL value instead of the partial sum.
TEST(QVCCITTTables, RunDecoderSumsMakeUpCodes) {
    const RunCase cases[] = {
        {"1728+39", CodeStream().bits("010011011 00101000").bytes(), true, 1767},
        {"2560+2560+0", CodeStream().bits("000000011111 000000011111 00110101").bytes(), true,
         5120},
        {"make-up then EOL", CodeStream().bits("11011").eol().bytes(), true, -1000},
        {"black 0", CodeStream().bits("0000110111").bytes(), false, 0},
        {"black 1792+1", CodeStream().bits("00000001000 010").bytes(), false, 1793},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        BytesIn in(c.bytes);
        QVCCITTDecoder::BitsGettableBuffer bits(&in);
        QVMHRunDecoder decoder(
            &bits,
            decoding(c.white ? QVCCITTTables4Decoder::white_huffman_table(-9999, nullptr)
                             : QVCCITTTables4Decoder::black_huffman_table(-9999, nullptr)),
            nullptr, -1, -1);
        EXPECT_EQ(decoder.decode(), c.run);
    }
}

TEST(QVCCITTTables, EndlessMakeUpChainStopsBeforeTheSumWraps) {
    // 838,862 codes of 2560 (two in three bytes) pass 2^31 - 1; a 32-bit sum would wrap to a
    // small run.
    std::vector<std::uint8_t> bytes;
    // Each round adds two codes 000000011111, which together are the bytes 01 F0 1F. The sum is
    // 838,862 * 2560 = 2,147,486,720, or 3,073 above the largest 32-bit signed value.
    for (int i = 0; i < 838862 / 2; ++i) {
        bytes.insert(bytes.end(), {0x01, 0xF0, 0x1F});
    }
    // With a terminating code present, the failure has to come from the sum and not from the end
    // of the data.
    bytes.push_back(0x35);  // white 0
    BytesIn in(bytes);
    QVCCITTDecoder::BitsGettableBuffer bits(&in);
    QVMHRunDecoder decoder(&bits,
                           decoding(QVCCITTTables4Decoder::white_huffman_table(-9999, nullptr)),
                           nullptr, -1, -1);
    EXPECT_EQ(decoder.decode(), qvccitt_invalid_value);
}

TEST(QVCCITTTables, CanonicalTableDecodesCodesLongerThanTheLookup) {
    // Codes 0 (5), 10 (6), 110 (7), 111 (8) with a 2-bit lookup.
    QVCCITTVector<std::uint8_t> counts{1, 1, 2};
    QVCCITTVector<QVCCITTVector<std::uint8_t>> values;
    values.push_back({5});
    values.push_back({6});
    values.push_back({7, 8});
    QVHuffmanTable table(counts, values, nullptr);
    ASSERT_EQ(table.code_count, 4);
    // With a 2-bit lookup, 110 and 111 share the index 11, so the third bit has to be resolved
    // beyond the lookup.
    const auto decoder_table =
        decoding(QVCCITTNew<QVHuffmanTable4Decoder>(nullptr, table, 2, -9999));
    ASSERT_EQ(decoder_table->status.code, 1);
    // Long and short codes are mixed without gaps, so a decode that consumed too many or too few
    // bits would spoil the values after it.
    BytesIn in(CodeStream().bits("111 110 0 10").bytes());
    QVCCITTDecoder::BitsGettableBuffer bits(&in);
    QVHuffmanDecoder decoder(&bits, decoder_table, nullptr, -9998, -9997);
    EXPECT_EQ(decoder.decode(), 8);
    EXPECT_EQ(decoder.decode(), 7);
    EXPECT_EQ(decoder.decode(), 5);
    EXPECT_EQ(decoder.decode(), 6);
}

}  // namespace
