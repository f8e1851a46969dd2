/*
 * Checks the reader against a ten-byte memory source: byte order, put-back, bit reads, end
 * handling and null arguments. Most tests build a Reader, which ties a source and a reader to one
 * error value, and then follow returned values and read_count step by step. The expected numbers
 * depend on the order of calls, because each call moves the shared position.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_io.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A reader over a memory source, freed at the end.
class Reader {
public:
    template <std::size_t N>
    explicit Reader(const std::array<std::uint8_t, N>& bytes)
        : source(jbf2_io_buffer_new(&error, bytes.data(), N)), io(jbf2_io_new(&error)) {
        jbf2_io_set_read_callback(io, jbf2_io_read_buffer_callback, source);
    }
    ~Reader() {
        jbf2_io_free(io);
        jbf2_io_buffer_free(source);
    }
    // The destructor frees both objects, so a copy would free them twice.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Must stay declared before source and io: members are initialised in this order, and both are
    // created with its address.
    JBF2Error error = 0;
    JBF2IoBuffer* source;
    JBF2Io* io;
};

constexpr std::array<std::uint8_t, 10> ten = {0x12, 0x34, 0x56, 0x78, 0x9A,
                                              0xBC, 0xDE, 0xF0, 0x0F, 0xE1};

TEST(Jbf2Io, BigEndianValuesAndPutBackOrder) {
    Reader r(ten);
    EXPECT_EQ(jbf2_io_read_uint16(r.io), 0x1234);
    EXPECT_EQ(jbf2_io_read_uint32(r.io), 0x56789ABCU);
    EXPECT_EQ(jbf2_io_read_count(r.io), 6U);
    jbf2_io_putback(r.io, 0xBC);
    jbf2_io_putback(r.io, 0xAA);
    EXPECT_EQ(jbf2_io_read_count(r.io), 4U);
    EXPECT_EQ(jbf2_io_read_uint8(r.io), 0xAA);
    EXPECT_EQ(jbf2_io_read_count(r.io), 5U);
    // Spans both origins: 0xBC comes from the put-back stack and 0xDE from the source.
    EXPECT_EQ(jbf2_io_read_int16(r.io), static_cast<std::int16_t>(0xBCDE));
    EXPECT_EQ(jbf2_io_read_count(r.io), 7U);
    EXPECT_EQ(jbf2_io_putback_max(r.io), 8U);
    EXPECT_EQ(r.error, 0);
}

TEST(Jbf2Io, ReadAndSkipTakePutBackBytesFirst) {
    Reader r(ten);
    jbf2_io_read(r.io, nullptr, 2);
    jbf2_io_putback(r.io, 1);
    jbf2_io_putback(r.io, 2);
    jbf2_io_putback(r.io, 3);
    jbf2_io_read(r.io, nullptr, 1);  // drops the 3
    std::array<std::uint8_t, 4> got{};
    jbf2_io_read(r.io, got.data(), 4);
    EXPECT_EQ(got, (std::array<std::uint8_t, 4>{2, 1, 0x56, 0x78}));
    // The count is 2 after the skip, wraps below zero with three put-backs, and returns to 4 after
    // five more bytes.
    EXPECT_EQ(jbf2_io_read_count(r.io), 4U);
}

TEST(Jbf2Io, NinthPutBackDropsTheOldest) {
    Reader r(ten);
    for (std::uint8_t b = 1; b <= 9; ++b) {
        jbf2_io_putback(r.io, b);
    }
    // Eight slots hold 2 to 9, and the 1 is gone. Counting down matches the last-in, first-out
    // order.
    for (std::uint8_t b = 9; b >= 2; --b) {
        EXPECT_EQ(jbf2_io_read_uint8(r.io), b);
    }
    // The stack is empty now, so the untouched source starts at its first byte.
    EXPECT_EQ(jbf2_io_read_uint8(r.io), 0x12);
}

TEST(Jbf2Io, BitsAndAlignment) {
    Reader r(ten);
    EXPECT_EQ(jbf2_io_read_bits(r.io, 3), 0U);  // 0x12 = 000 10010
    jbf2_io_reset_bits(r.io);
    EXPECT_EQ(jbf2_io_read_uint8(r.io), 0x34);
    EXPECT_EQ(jbf2_io_read_bits(r.io, 0), 0U);
    EXPECT_EQ(jbf2_io_read_bits(r.io, 4), 0x5U);
    // Four bits of 0x56 are still held, so four more bytes are fetched and the low half of 0xDE is
    // left over.
    EXPECT_EQ(jbf2_io_read_bits(r.io, 32), 0x6789ABCDU);
    EXPECT_EQ(jbf2_io_read_count(r.io), 7U);
    // Whole unread bytes come back in their order; the started byte's bits are dropped.
    EXPECT_EQ(jbf2_io_read_bits(r.io, 2), 0x3U);  // 0xE of 0xDE, upper two bits
    jbf2_io_reset_bits(r.io);
    EXPECT_EQ(jbf2_io_read_uint8(r.io), 0xF0);
}

TEST(Jbf2Io, ResetReturnsWholeUnreadBytes) {
    Reader r(ten);
    EXPECT_EQ(jbf2_io_read_bits(r.io, 4), 0x1U);
    jbf2_io_putback_bits(r.io, 0x1, 4);
    jbf2_io_putback_bits(r.io, 0x0, 0);
    // The returned 0x1 joins the held 0x2, then 0x34 is fetched; its low four bits stay unread.
    EXPECT_EQ(jbf2_io_read_bits(r.io, 12), 0x123U);
    jbf2_io_putback_bits(r.io, 0x23, 8);
    // 12 unread bits: one whole byte (0x34) goes back, the half byte is dropped.
    jbf2_io_reset_bits(r.io);
    // Two bytes had been fetched, and the one put back lowers the count to 1.
    EXPECT_EQ(jbf2_io_read_count(r.io), 1U);
    EXPECT_EQ(jbf2_io_read_uint8(r.io), 0x34);
}

TEST(Jbf2Io, EndQueryIgnoresPutBackBytes) {
    Reader r(ten);
    jbf2_io_read(r.io, nullptr, 10);
    jbf2_io_putback(r.io, 0xE1);
    // The source has reached its end although one put-back byte can still be read, and reading it
    // sets no error.
    EXPECT_TRUE(jbf2_io_is_eof(r.io));
    EXPECT_EQ(jbf2_io_read_uint8(r.io), 0xE1);
    EXPECT_EQ(r.error, 0);
}

TEST(Jbf2Io, ShortSourceDeliversWhatIsLeftThenZeros) {
    Reader r(ten);
    EXPECT_FALSE(jbf2_io_is_eof(r.io));
    std::array<std::uint8_t, 12> got;
    // A nonzero fill proves that the last two zeros are written by the read.
    got.fill(0x55);
    jbf2_io_read(r.io, got.data(), 12);
    EXPECT_EQ(r.error, JBF2_ERROR_UNEXPECTED_EOF);
    EXPECT_TRUE(std::equal(ten.begin(), ten.end(), got.begin()));
    EXPECT_EQ(got[10], 0);
    EXPECT_EQ(got[11], 0);
    EXPECT_TRUE(jbf2_io_is_eof(r.io));
    // Reads past the end keep returning zeros.
    EXPECT_EQ(jbf2_io_read_uint32(r.io), 0U);
}

TEST(Jbf2Io, NullObjectsAndMissingCallback) {
    EXPECT_EQ(jbf2_io_read_uint32(nullptr), 0U);
    EXPECT_EQ(jbf2_io_read_bits(nullptr, 5), 0U);
    EXPECT_EQ(jbf2_io_putback_max(nullptr), 0U);
    EXPECT_TRUE(jbf2_io_is_eof(nullptr));
    jbf2_io_read(nullptr, nullptr, 3);
    jbf2_io_putback(nullptr, 1);
    jbf2_io_reset_bits(nullptr);
    JBF2Error error = 0;
    JBF2Io* io = jbf2_io_new(&error);
    // Without a callback the reader counts as ended, and a read gives zero and reports the error
    // to its owner.
    EXPECT_TRUE(jbf2_io_is_eof(io));
    EXPECT_EQ(jbf2_io_read_uint16(io), 0U);
    EXPECT_EQ(error, JBF2_ERROR_UNEXPECTED_EOF);
    jbf2_io_free(io);
}

}  // namespace
