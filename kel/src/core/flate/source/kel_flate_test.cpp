// Flate decoding and encoding against zlib itself and Python's zlib module.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/flate/public/kel_encodeflate.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/wrapper/z/public/kel_zwrapper.h"

namespace kel {
namespace {

using codec_test::Job;
using Bytes = std::vector<std::uint8_t>;

// The operation is destroyed on return, so the engine it hands back has to work without it.
KEL_Engine* decode(KEL_Manager& job, KEL_Engine* upstream) {
    KEL_DecodeFlate op(job);
    return op.engine(upstream);
}

KEL_Engine* encode(KEL_Manager& job, KEL_Engine* upstream) {
    KEL_EncodeFlate op(job);
    return op.engine(upstream);
}

struct Image {
    std::uint64_t width;
    std::uint64_t height;
    std::uint16_t bits;
    std::uint16_t channels;
    // Rows start on whole bytes, so the bit count is rounded up: 613 one-bit samples need (613 +
    // 7) / 8 = 77 bytes.
    std::uint64_t row() const { return (width * bits * channels + 7) / 8; }
};

// code describes the input, not the output: raw for encoding, flate for decoding.
codec_test::Result run(const Image& image, const KEL_EncodeType* code, const Bytes& input,
                       KEL_Engine* (*op)(KEL_Manager&, KEL_Engine*)) {
    Job job;
    KEL_Header header(job);
    codec_test::describe(header, image.width, image.height, image.bits, image.channels, code);
    return codec_test::run(job, header, input, op);
}

// Smooth gradients with noise: compressible, but not trivially.
Bytes plane(const Image& image, std::mt19937& rng) {
    Bytes bytes(image.row() * image.height);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The base value rises by one every 7 bytes and wraps after 1792; about one byte in four
        // gets noise of 0 to 15 on top.
        bytes[i] = static_cast<std::uint8_t>((i / 7) + (rng() % 4 == 0 ? rng() % 16 : 0));
    }
    // Clears the padding bits that end each row. For width 613 five bits of the last byte are
    // used, and 0xFF << 3 keeps just those. The count comes from width alone, so it suits
    // one-channel images.
    if (image.bits == 1 && image.width % 8 != 0) {
        for (std::size_t y = 1; y <= image.height; ++y) {
            bytes[y * image.row() - 1] &= static_cast<std::uint8_t>(0xFF << (8 - image.width % 8));
        }
    }
    return bytes;
}

Bytes zlib_inflate(const Bytes& coded, std::size_t size) {
    // The spare byte makes a stream that is one byte too long show up as a longer result; anything
    // beyond that fails the status check.
    Bytes out(size + 1);
    // n carries the capacity in and the produced length out.
    uLongf n = out.size();
    EXPECT_EQ(uncompress(out.data(), &n, coded.data(), coded.size()), Z_OK);
    out.resize(n);
    return out;
}

Bytes zlib_deflate(const Bytes& plain, int level) {
    // compressBound() is zlib's worst case, so the output cannot run out of room.
    Bytes out(compressBound(plain.size()));
    uLongf n = out.size();
    EXPECT_EQ(compress2(out.data(), &n, plain.data(), plain.size(), level), Z_OK);
    out.resize(n);
    return out;
}

std::string helper() {
    const char* root = std::getenv("MFP_SOURCE_DIR");
    return std::string(root == nullptr ? "." : root) + "/kel/src/core/flate/source/flate_zlib.py";
}

// Widths that are not multiples of 8, three channels, one-bit rows with padding and a single
// pixel.
const Image images[] = {{301, 40, 8, 1}, {97, 33, 8, 3}, {613, 21, 1, 1}, {1, 1, 8, 1}};

// Two independent readers must recover the plane from the encoded stream: zlib in this process and
// Python through files. The fixed seed repeats the same planes on every run.
TEST(Flate, EncodedRowsInflateWithZlibAndPython) {
    std::mt19937 rng(18);
    for (const Image& image : images) {
        SCOPED_TRACE(::testing::Message() << image.width << "x" << image.height << "x"
                                          << image.channels << "@" << image.bits);
        const Bytes input = plane(image, rng);
        const codec_test::Result coded = run(image, KEL_EncodeType::raw(), input, &encode);
        ASSERT_EQ(coded.status, KEL_SUCCESS) << coded.message;
        EXPECT_EQ(zlib_inflate(coded.bytes, input.size()), input);
        const std::string in = codec_test::scratch("coded.z");
        const std::string out = codec_test::scratch("plain.bin");
        codec_test::write_file(in, coded.bytes);
        codec_test::python(helper(), {"decompress", in, out});
        EXPECT_EQ(codec_test::read_file(out), input);
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
}

// The opposite direction: streams made by zlib and by Python at the fastest and the strongest
// level must decode to the same plane.
TEST(Flate, StreamsOfZlibAndPythonDecodeToTheirRows) {
    std::mt19937 rng(9);
    for (const Image& image : images) {
        // Made once per image, so both levels compress identical bytes.
        const Bytes input = plane(image, rng);
        for (int level : {1, 9}) {
            SCOPED_TRACE(::testing::Message()
                         << image.width << "x" << image.height << " level " << level);
            const codec_test::Result ours =
                run(image, KEL_EncodeType::flate(), zlib_deflate(input, level), &decode);
            EXPECT_EQ(ours.status, KEL_SUCCESS) << ours.message;
            EXPECT_EQ(ours.bytes, input);
            const std::string in = codec_test::scratch("plain.bin");
            const std::string out = codec_test::scratch("coded.z");
            codec_test::write_file(in, input);
            codec_test::python(helper(), {"compress", std::to_string(level), in, out});
            const codec_test::Result python =
                run(image, KEL_EncodeType::flate(), codec_test::read_file(out), &decode);
            EXPECT_EQ(python.status, KEL_SUCCESS) << python.message;
            EXPECT_EQ(python.bytes, input);
            std::remove(in.c_str());
            std::remove(out.c_str());
        }
    }
}

TEST(Flate, EdgeCases) {
    std::mt19937 rng(4);
    const Image image{50, 6, 8, 1};
    const Bytes input = plane(image, rng);
    const Bytes coded = zlib_deflate(input, 6);
    Bytes doubled = input;
    // 600 bytes for a plane of 50 x 6 = 300, so the second half has to be dropped without a
    // warning.
    doubled.insert(doubled.end(), input.begin(), input.end());
    // 220 bytes: four whole rows and 20 bytes of the fifth. The expected output includes that
    // partial row.
    const Bytes short_plane(input.begin(), input.begin() + 50 * 4 + 20);
    struct Case {
        const char* name;
        Bytes stream;
        unsigned int status;
        Bytes rows;
    } cases[] = {
        {"longer than the plane: cut at it", zlib_deflate(doubled, 6), KEL_SUCCESS, input},
        {"truncated stream",
         Bytes(coded.begin(), coded.begin() + coded.size() / 2),
         KEL_ERROR_INVALID_DATA,
         {}},
        {"complete but short: rows kept, warning", zlib_deflate(short_plane, 6),
         KEL_WARNING_INVALID_DATA, short_plane},
        {"not a zlib stream", Bytes(40, 0x55), KEL_ERROR_INVALID_DATA, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const codec_test::Result got = run(image, KEL_EncodeType::flate(), c.stream, &decode);
        EXPECT_EQ(got.status, c.status);
        // Errors and the warning alike carry the name of execute(), so they arise while rows are
        // being decoded and not when the engine is set up.
        if (c.status != KEL_SUCCESS) {
            EXPECT_STREQ(got.message.c_str(), "KEL_DecodeFlateEngine::execute()");
        }
        if (c.status != KEL_ERROR_INVALID_DATA) {
            EXPECT_EQ(got.bytes, c.rows);
        } else {
            // Whole rows only before the failure, never more than the plane.
            EXPECT_LE(got.bytes.size(), input.size());
            // Whatever did come out must be the start of the plane; no output at all passes too.
            EXPECT_TRUE(std::equal(got.bytes.begin(), got.bytes.end(), input.begin()));
        }
    }
}

// The encoder has to recognise a first row that is also the last, and end the stream there without
// a sync flush.
TEST(Flate, OneRowIsFinishedOnTheFirstCall) {
    const Image image{64, 1, 8, 1};
    const Bytes input(64, 0x3C);
    const codec_test::Result coded = run(image, KEL_EncodeType::raw(), input, &encode);
    ASSERT_EQ(coded.status, KEL_SUCCESS);
    // A sync flush would leave its empty stored block (00 00 FF FF) before the final one.
    const Bytes marker{0x00, 0x00, 0xFF, 0xFF};
    // std::search returns the end of the range when the marker is absent.
    EXPECT_EQ(std::search(coded.bytes.begin(), coded.bytes.end(), marker.begin(), marker.end()),
              coded.bytes.end());
    EXPECT_EQ(zlib_inflate(coded.bytes, input.size()), input);
    // Two rows: the first one ends with a sync flush.
    const codec_test::Result two =
        run({64, 2, 8, 1}, KEL_EncodeType::raw(), Bytes(128, 7), &encode);
    // The two-row stream does contain the marker, which shows that the search above could have
    // found one.
    EXPECT_NE(std::search(two.bytes.begin(), two.bytes.end(), marker.begin(), marker.end()),
              two.bytes.end());
}

// Each case changes one property, sample size or sample type, and both engines must refuse it in
// initiate(), before any row is coded.
TEST(Flate, BothEnginesRefuseSixteenBitsAndSignedSamples) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        const KEL_DataType* data;
    } cases[] = {{"16 bits", 16, KEL_DataType::u_integer_id},
                 {"s_integer", 8, KEL_DataType::s_integer_id}};
    for (const Case& c : cases) {
        for (bool decoding : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (decoding ? " decode" : " encode"));
            Job job;
            KEL_Header header(job);
            codec_test::describe(header, 8, 2, c.bits, 1,
                                 decoding ? KEL_EncodeType::flate() : KEL_EncodeType::raw());
            // Set after describe() so that the type of the case is the one that holds.
            header.data_type(c.data);
            const codec_test::Result got =
                codec_test::run(job, header, Bytes(64, 0), decoding ? &decode : &encode);
            EXPECT_EQ(got.status, KEL_ERROR_NOT_SUPPORTED);
            EXPECT_STREQ(got.message.c_str(), decoding ? "KEL_DecodeFlateEngine::initiate()"
                                                       : "KEL_EncodeFlateEngine::initiate()");
        }
    }
}

TEST(Flate, OperationContract) {
    Job job;
    KEL_DecodeFlate decoder(job);
    KEL_EncodeFlate encoder(job);
    EXPECT_EQ(decoder.option(), nullptr);
    EXPECT_EQ(encoder.option(), nullptr);
    EXPECT_EQ(decoder.type(), KEL_EncodeType::flate());
    EXPECT_EQ(encoder.type(), KEL_EncodeType::flate());
    // A null upstream gives a null engine and a status that names the operation.
    EXPECT_EQ(encoder.engine(nullptr), nullptr);
    EXPECT_STREQ(job.status().message(), "KEL_EncodeFlate::engine()");
    // A fresh job keeps the decoder's status apart from the one the encoder has just set.
    Job other;
    EXPECT_EQ(KEL_DecodeFlate(other).engine(nullptr), nullptr);
    EXPECT_EQ(other.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(other.status().message(), "KEL_DecodeFlate::engine()");
    // Already in the wanted form: the upstream comes back.
    for (bool decoding : {true, false}) {
        Job pass;
        KEL_Header header(pass);
        // The header already states the coding that the operation would produce. For the encoder
        // the bytes are merely labelled flate, and nothing should read them as such.
        codec_test::describe(header, 3, 1, 8, 1,
                             decoding ? KEL_EncodeType::raw() : KEL_EncodeType::flate());
        const codec_test::Result got =
            codec_test::run(pass, header, {1, 2, 3}, [decoding](KEL_Manager& m, KEL_Engine* up) {
                KEL_Engine* e =
                    decoding ? KEL_DecodeFlate(m).engine(up) : KEL_EncodeFlate(m).engine(up);
                // The check is on the pointer itself: an engine placed on top of upstream would
                // turn the result into null, even if it copied the bytes unchanged.
                return e == up ? up : nullptr;
            });
        EXPECT_EQ(got.bytes, (Bytes{1, 2, 3}));
    }
}

// Remembers the size of the last request and refuses anything above 1 GiB.
class RecordingMemory : public KEL_MallocMemoryManager {
public:
    // The size is recorded before the limit is applied, so a refused request can still be
    // inspected. The limit keeps the test from really asking for 4 GiB.
    void* allocate(unsigned long size) override {
        last = size;
        return size > (1UL << 30) ? nullptr : KEL_MallocMemoryManager::allocate(size);
    }
    // Static, because the manager holds the memory object and the test reads the value through the
    // class. Every instance shares it.
    static inline unsigned long last = 0;
};

TEST(Flate, ZlibAllocationSizeDoesNotWrap) {
    KEL_ManagerImpl<RecordingMemory, KEL_FirstErrorHandler, KEL_BlockWorkflow> job;
    // 0x10000 x 0x10001 wraps to 0x10000 in 32 bits.
    EXPECT_EQ(kel_malloc_callback(&job, 0x10000, 0x10001), nullptr);
    // The full product, 0x10000 times 0x10001, must reach the allocator; 0x10000 here would mean
    // that the upper bits were lost.
    EXPECT_EQ(RecordingMemory::last, 0x100010000UL);
    // An ordinary request of 16 x 4 = 64 bytes still succeeds, and goes back through the same job
    // that supplied it.
    void* small = kel_malloc_callback(&job, 16, 4);
    EXPECT_NE(small, nullptr);
    EXPECT_EQ(RecordingMemory::last, 64UL);
    kel_free_callback(&job, small);
}

}  // namespace
}  // namespace kel
