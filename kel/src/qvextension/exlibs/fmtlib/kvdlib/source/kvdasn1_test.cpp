/*
 * Holds the encoder to exact byte sequences and to the promise that measuring and writing give the
 * same length. A table pairs each call with its expected bytes; the first test runs it entry by
 * entry, and the second mixes entries with random lengths, integers and storages. A KvdAsn1 built
 * with an area writes, and a default-built one measures. The last test fills a writer past its
 * capacity and looks at the byte behind the limit.
 */
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdasn1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The call is held as a function of the encoder, so one entry can run against both the writer and
// the measurer.
struct Case {
    const char* what;
    std::function<long(KvdAsn1&)> encode;
    Bytes expected;
};

const std::uint16_t kEmptyWide[] = {0};
// Both parts of the secured forms are taken from these bytes, so their lengths in the table may be
// at most 2.
const std::uint8_t kSecret[] = {0xAA, 0xBB};

// Many entries sit on either side of a change of form. Length 254 takes one value byte and 255
// two; 127 and 128 do the same for integers, and -128 needs two bytes because the size goes by
// magnitude. Local tags change shape between 30 and 31 and between 127 and 128. A new entry has to
// stay within the 64-byte area of the first test.
const Case kCases[] = {
    {"length 127", [](KvdAsn1& a) { return a.encodeLength(127); }, {0x7F}},
    {"length 128", [](KvdAsn1& a) { return a.encodeLength(128); }, {0x81, 0x80}},
    {"length 254", [](KvdAsn1& a) { return a.encodeLength(254); }, {0x81, 0xFE}},
    {"length 255", [](KvdAsn1& a) { return a.encodeLength(255); }, {0x82, 0x00, 0xFF}},
    {"length 65534", [](KvdAsn1& a) { return a.encodeLength(65534); }, {0x82, 0xFF, 0xFE}},
    {"length 65535", [](KvdAsn1& a) { return a.encodeLength(65535); }, {0x83, 0x00, 0xFF, 0xFF}},
    {"length 16777214",
     [](KvdAsn1& a) { return a.encodeLength(16777214); },
     {0x83, 0xFF, 0xFF, 0xFE}},
    {"length 16777215",
     [](KvdAsn1& a) { return a.encodeLength(16777215); },
     {0x84, 0x00, 0xFF, 0xFF, 0xFF}},
    {"int 0", [](KvdAsn1& a) { return a.encodeInt(0); }, {0x01, 0x00}},
    {"int 127", [](KvdAsn1& a) { return a.encodeInt(127); }, {0x01, 0x7F}},
    {"int 128", [](KvdAsn1& a) { return a.encodeInt(128); }, {0x02, 0x00, 0x80}},
    {"int -1", [](KvdAsn1& a) { return a.encodeInt(-1); }, {0x01, 0xFF}},
    {"int -128", [](KvdAsn1& a) { return a.encodeInt(-128); }, {0x02, 0xFF, 0x80}},
    {"int 0x7FFF", [](KvdAsn1& a) { return a.encodeInt(0x7FFF); }, {0x02, 0x7F, 0xFF}},
    {"int 0x8000", [](KvdAsn1& a) { return a.encodeInt(0x8000); }, {0x03, 0x00, 0x80, 0x00}},
    {"int -0x8000", [](KvdAsn1& a) { return a.encodeInt(-0x8000); }, {0x03, 0xFF, 0x80, 0x00}},
    {"int 0x7FFFFF", [](KvdAsn1& a) { return a.encodeInt(0x7FFFFF); }, {0x03, 0x7F, 0xFF, 0xFF}},
    {"int 0x80000000",
     [](KvdAsn1& a) { return a.encodeInt(0x80000000LL); },
     {0x04, 0x80, 0x00, 0x00, 0x00}},
    {"tagged int", [](KvdAsn1& a) { return a.encodeInt(0x81, 5); }, {0x81, 0x01, 0x05}},
    {"header", [](KvdAsn1& a) { return a.encodeHeader(0x64, 300); }, {0x64, 0x82, 0x01, 0x2C}},
    {"local 30", [](KvdAsn1& a) { return a.encodeLocalTag(30, 0); }, {0x9E}},
    {"local 31", [](KvdAsn1& a) { return a.encodeLocalTag(31, 0); }, {0x9F, 0x1F}},
    {"local 127", [](KvdAsn1& a) { return a.encodeLocalTag(127, 0); }, {0x9F, 0x7F}},
    {"local 128", [](KvdAsn1& a) { return a.encodeLocalTag(128, 0); }, {0x9F, 0x81, 0x00}},
    {"local 2008", [](KvdAsn1& a) { return a.encodeLocalTag(2008, 0); }, {0x9F, 0x8F, 0x58}},
    {"private 7", [](KvdAsn1& a) { return a.encodeLocalTag(7, 1); }, {0xC7}},
    {"private 58", [](KvdAsn1& a) { return a.encodeLocalTag(58, 1); }, {0xDF, 0x3A}},
    {"local int", [](KvdAsn1& a) { return a.encodeLocalInt(3, 200); }, {0x83, 0x02, 0x00, 0xC8}},
    {"empty wide text",
     [](KvdAsn1& a) { return a.encodeWStringAttr(5, kEmptyWide); },
     {0x85, 0x02, 0x00, 0x00}},
    {"empty text", [](KvdAsn1& a) { return a.encodeStringAttr(5, ""); }, {0x85, 0x01, 0x00}},
    {"wide text",
     [](KvdAsn1& a) {
         // 0x263A must come out as 3A 26, low byte first. The length 6 covers three units, the
         // terminator among them.
         const std::uint16_t w[] = {0x41, 0x263A, 0};
         return a.encodeWStringAttr(5, w);
     },
     {0x85, 0x06, 0x41, 0x00, 0x3A, 0x26, 0x00, 0x00}},
    {"attribute 2001 = 3",
     [](KvdAsn1& a) { return a.encodeIntAttr(2001, 3); },
     {0x9F, 0x8F, 0x51, 0x02, 0x01, 0x03}},
    {"pair attribute",
     [](KvdAsn1& a) { return a.encodeDimAttr(3, 1, 300); },
     {0x83, 0x05, 0x01, 0x01, 0x02, 0x01, 0x2C}},
    {"empty storage 1/0x1303",
     [](KvdAsn1& a) { return a.encodeStorage(0, 1, 0x1303); },
     {0x62, 0x07, 0x80, 0x01, 0x01, 0x62, 0x02, 0x13, 0x03}},
    {"storage header",
     [](KvdAsn1& a) { return a.encodeStorageHeader(255); },
     {0x62, 0x82, 0x00, 0xFF}},
    {"table header", [](KvdAsn1& a) { return a.encodeAttrTableHeader(20); }, {0x9F, 0x33, 0x14}},
    {"table entry",
     [](KvdAsn1& a) { return a.encodeAttrTableEntry(2001, 2, "dpi"); },
     {0x02, 0x07, 0xD1, 0x01, 0x02, 0x01, 0xFF, 0x01, 0x04, 0x04, 'd', 'p', 'i', 0x00}},
    {"little endian",
     [](KvdAsn1& a) { return a.copyLittleEndian(0x1122334455LL); },
     {0x55, 0x44, 0x33, 0x22}},
    {"bulk reference",
     [](KvdAsn1& a) { return a.encodeBulkRef(7, 3, 1000); },
     {0xC7, 0x07, 0x81, 0x01, 0x03, 0x82, 0x02, 0x03, 0xE8}},
    {"compressed bulk reference",
     [](KvdAsn1& a) { return a.encodeCompressedBulkRef(63, 2, 500, 9); },
     {0xDF, 0x3F, 0x0A, 0x81, 0x01, 0x02, 0x82, 0x02, 0x01, 0xF4, 0x83, 0x01, 0x09}},
    {"secured bulk reference",
     [](KvdAsn1& a) { return a.encodeBulkRefWithSecurity(7, 1, 2, 3, kSecret, kSecret, 2, 1); },
     {0xC7, 0x10, 0x81, 0x01, 0x01, 0x82, 0x01, 0x02, 0x85, 0x01, 0x03, 0x84, 0x02, 0xAA, 0xBB,
      0x86, 0x01, 0xAA}},
    {"secured compressed bulk reference",
     [](KvdAsn1& a) {
         // The second part has length 0, so it appears as 86 00 with no bytes copied. The content
         // is four integers of 3 bytes plus 5 for the tail, 17 or 0x11.
         return a.encodeCompressedBulkRefWithSecurity(64, 1, 2, 3, 4, kSecret, kSecret, 1, 0);
     },
     {0xDF, 0x40, 0x11, 0x81, 0x01, 0x01, 0x82, 0x01, 0x02, 0x83,
      0x01, 0x03, 0x85, 0x01, 0x04, 0x84, 0x01, 0xAA, 0x86, 0x00}},
};

// Compares three figures for each entry: the value returned, the encoder's running length and the
// number of expected bytes. A caller may add up returned values or ask for length(), so the two
// have to agree.
TEST(KvdAsn1Test, EveryFormGivesItsBytesAndMeasuresTheSame) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::uint8_t area[64] = {};
        // The longest entry takes 20 bytes, so the writer stays within its area and the comparison
        // sees all of them.
        KvdAsn1 writer(area, sizeof area);
        KvdAsn1 measurer;
        const long written = c.encode(writer);
        // The same call on an encoder without an area must report the size that was really
        // written.
        EXPECT_EQ(c.encode(measurer), written);
        EXPECT_EQ(written, static_cast<long>(c.expected.size()));
        EXPECT_EQ(writer.length(), written);
        EXPECT_EQ(measurer.length(), written);
        EXPECT_EQ(Bytes(area, area + writer.length()), c.expected);
    }
}

// Looks for a difference that builds up over a long sequence, which single entries on fresh
// encoders would not show.
TEST(KvdAsn1Test, RandomSequencesEndAtTheSameLengthMeasuredOrWritten) {
    // The fixed seed makes a failing sequence come back on the next run.
    std::mt19937 rng(61);
    // A step writes at most 20 bytes, so 200 steps need no more than 4000 and the 65536 here are
    // not exhausted.
    std::vector<std::uint8_t> area(1 << 16);
    for (int round = 0; round < 50; ++round) {
        KvdAsn1 writer(area.data(), static_cast<std::int64_t>(area.size()));
        KvdAsn1 measurer;
        for (int step = 0; step < 200; ++step) {
            // The entry and both numbers are drawn in each step, even when the chosen branch
            // leaves some of them unused.
            const Case& c = kCases[rng() % std::size(kCases)];
            // The range runs past 0xFFFFFF, so the longest length form, with four value bytes,
            // turns up too.
            const std::int64_t n = static_cast<std::int64_t>(rng() % 20000000);
            // Shifts the unsigned 32-bit draw to the range from -2^31 to 2^31 - 1, so negative
            // integers are covered as well.
            const std::int64_t v = static_cast<std::int64_t>(rng()) - (1LL << 31);
            switch (rng() % 4) {
                case 0:
                    c.encode(writer);
                    c.encode(measurer);
                    break;
                case 1:
                    EXPECT_EQ(writer.encodeLength(n), measurer.encodeLength(n));
                    break;
                case 2:
                    EXPECT_EQ(writer.encodeInt(v), measurer.encodeInt(v));
                    break;
                default:
                    // The masks keep the kind within 0 to 7, even for negative v, and the id
                    // within 16 bits.
                    EXPECT_EQ(writer.encodeStorage(n, v & 7, n & 0xFFFF),
                              measurer.encodeStorage(n, v & 7, n & 0xFFFF));
                    break;
            }
        }
        // Checked once per round, after both encoders have taken the same 200 steps.
        ASSERT_EQ(writer.length(), measurer.length());
    }
}

TEST(KvdAsn1Test, BytesBeyondTheCapacityAreCountedButNotStored) {
    // The sixth byte lies outside the capacity of 5 passed below, and its 0xEE would change if a
    // write went too far.
    std::uint8_t area[6] = {0, 0, 0, 0, 0, 0xEE};
    KvdAsn1 writer(area, 5);
    // The record is 9 bytes long and is reported as such, though only its first 5 fit: 62 07 80 01
    // 01.
    EXPECT_EQ(writer.encodeStorage(0, 1, 0x1303), 9);
    EXPECT_EQ(writer.length(), 9);
    // copyBytes has its own limit check apart from put, so it is tried on a full area too. It
    // stores nothing and raises the length to 12.
    EXPECT_EQ(writer.copyBytes("abc", 3), 3);
    EXPECT_EQ(writer.length(), 12);
    EXPECT_EQ(Bytes(area, area + 6), (Bytes{0x62, 0x07, 0x80, 0x01, 0x01, 0xEE}));
}

}  // namespace
}  // namespace kvdlib
