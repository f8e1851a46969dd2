#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_arith.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_mq_encoder.h"

namespace {

// A decoder over bytes, freed at the end.
struct Decoder {
    explicit Decoder(const std::vector<std::uint8_t>& bytes)
        : source(
              jbf2_io_buffer_new(&error, bytes.data(), static_cast<std::uint32_t>(bytes.size()))),
          io(jbf2_io_new(&error)),
          arith(jbf2_arith_new(&error, io)) {
        jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
        jbf2_arith_initdec(arith);
    }
    ~Decoder() {
        jbf2_arith_free(arith);
        jbf2_io_free(io);
        jbf2_io_buffer_free(source);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    JBF2Error error = 0;
    JBF2IoBuffer* source;
    JBF2Io* io;
    JBF2Arith* arith;
};

TEST(Jbf2Arith, BitsWithSkewedAndMixedContexts) {
    std::mt19937 random(5);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> coded;  // bit, context
    Jbf2MqEncoder encoder;
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t cx = random() % 64;
        // Context cx gives 1 with a probability that grows with cx: long MPS runs and LPS.
        const std::uint32_t bit = random() % 64 < cx ? 1U : 0U;
        encoder.encode(bit, cx * 1000, JBF2_ARITH_GB);
        encoder.encode(bit ^ 1U, cx, JBF2_ARITH_GR);
        coded.emplace_back(bit, cx);
    }
    const std::vector<std::uint8_t> bytes = encoder.finish();
    Decoder d(bytes);
    for (std::size_t i = 0; i < coded.size(); ++i) {
        const auto [bit, cx] = coded[i];
        ASSERT_EQ(jbf2_arith_decode(d.arith, cx * 1000, JBF2_ARITH_GB), bit) << i;
        ASSERT_EQ(jbf2_arith_decode(d.arith, cx, JBF2_ARITH_GR), bit ^ 1U) << i;
    }
    EXPECT_EQ(d.error, 0);  // the end marker stops the decoder reading past the data
    EXPECT_EQ(jbf2_arith_decode(d.arith, jbf2_arith_gr_size, JBF2_ARITH_GR), 0U);
}

TEST(Jbf2Arith, IntegersOobAndSymbolIds) {
    const std::int32_t values[] = {0,   1,    3,     4,     19,    20,         83,         84,
                                   339, 340,  4435,  4436,  -1,    -4436,      2147483647, -7,
                                   -84, 1000, 12345, -9999, 65536, -2147483647};
    Jbf2MqEncoder encoder;
    for (const std::int32_t v : values) {
        encoder.encode_integer(v, JBF2_ARITH_IADT);
        encoder.encode_integer(-v, JBF2_ARITH_IARI);
    }
    encoder.encode_oob(JBF2_ARITH_IADS);
    for (std::uint32_t id = 0; id < 40; id += 3) {
        encoder.encode_id(id, 6);
    }
    encoder.encode_id(1000, 10);  // longer than the table was first made for
    const std::vector<std::uint8_t> bytes = encoder.finish();

    Decoder d(bytes);
    for (const std::int32_t v : values) {
        bool oob = true;
        EXPECT_EQ(jbf2_arith_decode_integer(d.arith, &oob, JBF2_ARITH_IADT), v);
        EXPECT_FALSE(oob);
        EXPECT_EQ(jbf2_arith_decode_integer(d.arith, nullptr, JBF2_ARITH_IARI), -v);
    }
    bool oob = false;
    EXPECT_EQ(jbf2_arith_decode_integer(d.arith, &oob, JBF2_ARITH_IADS), 0);
    EXPECT_TRUE(oob);
    for (std::uint32_t id = 0; id < 40; id += 3) {
        EXPECT_EQ(jbf2_arith_decode_id(d.arith, 6), id);
    }
    EXPECT_EQ(jbf2_arith_decode_id(d.arith, 10), 1000U);
    EXPECT_EQ(d.error, 0);
    EXPECT_EQ(jbf2_arith_decode_integer(d.arith, nullptr, JBF2_ARITH_GB), 0);
    EXPECT_EQ(jbf2_arith_decode_id(d.arith, 40), 0U);
    EXPECT_EQ(d.error, JBF2_ERROR_OUT_OF_MEMORY);
}

TEST(Jbf2Arith, SavedContextsAreRestored) {
    Jbf2MqEncoder encoder;
    for (int i = 0; i < 3000; ++i) {
        encoder.encode(i % 7 == 0 ? 1U : 0U, 42, JBF2_ARITH_GB);
    }
    const std::vector<std::uint8_t> bytes = encoder.finish();
    JBF2Error error = 0;
    JBF2ArithStat* stat = jbf2_arith_stat_new(&error);
    {
        Decoder d(bytes);
        for (int i = 0; i < 3000; ++i) {
            ASSERT_EQ(jbf2_arith_decode(d.arith, 42, JBF2_ARITH_GB), i % 7 == 0 ? 1U : 0U);
        }
        jbf2_arith_stat_save(stat, d.arith);
    }
    // The same data decodes right only from the contexts it was coded from: trained contexts
    // restored into a new decoder give other bits, zeroed ones restored give them back.
    const auto mismatches = [&bytes](const JBF2ArithStat* contexts) {
        Decoder d(bytes);
        jbf2_arith_stat_restore(contexts, d.arith);
        int wrong = 0;
        for (int i = 0; i < 3000; ++i) {
            wrong += jbf2_arith_decode(d.arith, 42, JBF2_ARITH_GB) != (i % 7 == 0 ? 1U : 0U);
        }
        return wrong;
    };
    JBF2ArithStat* fresh = jbf2_arith_stat_new(&error);
    EXPECT_GT(mismatches(stat), 0);
    EXPECT_EQ(mismatches(fresh), 0);
    jbf2_arith_stat_free(stat);
    jbf2_arith_stat_free(fresh);
    EXPECT_EQ(error, 0);
}

// A sound stream ends with all its decisions decoded however long its runs of the likely
// value, while a decoder past its data stops soon: the most skewed state gives 2^15 decisions
// a bit, so each fill byte after the end marker is worth 2^18 of them.
TEST(Jbf2Arith, DecodingPastTheEndMarkerStopsSoon) {
    for (const std::uint32_t run : {1U, 5000U, 1U << 21}) {
        SCOPED_TRACE(run);
        Jbf2MqEncoder encoder;
        for (std::uint32_t i = 0; i < run; ++i) {
            encoder.encode(0, 3, JBF2_ARITH_GB);
        }
        encoder.encode(1, 3, JBF2_ARITH_GB);
        const std::vector<std::uint8_t> bytes = encoder.finish();
        Decoder d(bytes);
        std::uint32_t wrong = 0;
        for (std::uint32_t i = 0; i < run; ++i) {
            wrong += jbf2_arith_decode(d.arith, 3, JBF2_ARITH_GB);
        }
        EXPECT_EQ(jbf2_arith_decode(d.arith, 3, JBF2_ARITH_GB), 1U);
        EXPECT_EQ(wrong, 0U);
        EXPECT_EQ(d.error, 0);
    }
    const std::vector<std::uint8_t> marker = {0xFF, 0xAC};
    Decoder past(marker);
    std::uint32_t decided = 0;
    while (past.error == 0 && decided < (1U << 26)) {
        jbf2_arith_decode(past.arith, 3, JBF2_ARITH_GB);
        ++decided;
    }
    EXPECT_EQ(past.error, JBF2_ERROR_UNEXPECTED_EOF);
    EXPECT_LE(decided, 9U << 18);
}

TEST(Jbf2Arith, ReaderThatRunsOutReadsZeros) {
    Jbf2MqEncoder encoder;
    for (int i = 0; i < 500; ++i) {
        encoder.encode(1, 3, JBF2_ARITH_GB);
    }
    std::vector<std::uint8_t> bytes = encoder.finish();
    bytes.resize(2);  // no marker: the decoder reads on past the end
    Decoder d(bytes);
    for (int i = 0; i < 500; ++i) {
        jbf2_arith_decode(d.arith, 3, JBF2_ARITH_GB);
    }
    EXPECT_EQ(d.error, JBF2_ERROR_UNEXPECTED_EOF);
    jbf2_arith_free(nullptr);
    EXPECT_EQ(jbf2_arith_decode(nullptr, 0, 0), 0U);
}

}  // namespace
