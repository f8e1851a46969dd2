/*
 * Tests JPEG encoding from raw rows to the finished stream, both as blocks collected in memory and
 * as a file. An Input describes the page, pixels_of() makes its rows, and encode() or write_jfif()
 * runs the engines over them and returns the bytes, the status and its text. The tests then
 * compare the bytes with what the codec makes directly, or decode them with libjpeg, djpeg or an
 * external script. pixels_of() is called again for the expected side, so it has to give the same
 * pixels for the same Input.
 */
#include "kel/src/core/jpeg/public/kel_encodejpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kel/src/core/jfif/public/kel_writejfif.h"
#include "kel/src/core/jpeg/public/kel_writejpegengine.h"
#include "kel/src/core/jpeg/testing/kel_jpegtestpages.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_encode_helper.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_libjpeg_oracle.h"
#include "kel/src/core/qvjpeg/testing/qvjpeg_lossless_helper.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_fileoutputstorage.h"
#include "platform/testing/ShellCommand.h"

namespace kel {
namespace {

using namespace jpeg_test;

// Raw rows: width x height x channels of color, the first `rows` of them present.
struct Input {
    std::uint32_t width, height, channels;
    const KEL_ColorType* color;
    std::uint16_t bits = 8;
    // 0 stands for the full height, so a complete page can leave this out.
    std::uint32_t rows = 0;
};

void describe_input(KEL_Header& header, const Input& in) {
    codec_test::describe(header, in.width, in.height, in.bits,
                         static_cast<std::uint16_t>(in.channels), KEL_EncodeType::raw());
    header.color_type(in.color);
}

Bytes pixels_of(const Input& in) {
    Bytes p = qvjpeg_testing::photo_like(in.width, in.rows ? in.rows : in.height, in.channels);
    // photo_like() is not told the bit depth, so the size is set here: 16 x 16 gray at 16 bits
    // needs 16 * 1 * 16 * 2 = 512 bytes. Bytes that resize() adds are zero.
    p.resize(static_cast<std::size_t>(in.width) * in.channels * (in.rows ? in.rows : in.height) *
             (in.bits / 8));
    return p;
}

// A short input (rows given) comes from a source that stops quietly.
codec_test::Result encode(KEL_Manager& job, const Input& in, const KEL_EncodeJPEGOption& option) {
    KEL_Header header(job);
    describe_input(header, in);
    const Bytes pixels = pixels_of(in);
    // The KEL_EncodeJPEG is a temporary that is gone when the lambda returns, while its engine
    // runs afterwards. The engine must therefore take what it needs from the option while it is
    // being set up.
    const auto append = [&option](KEL_Manager& m, KEL_Engine* up) {
        return KEL_EncodeJPEG(m, option).engine(up);
    };
    if (in.rows == 0) {
        return codec_test::run(job, header, pixels, append);
    }
    KEL_Engine* source = short_source(job, header, pixels);
    return codec_test::collect(job, source == nullptr ? nullptr : append(job, source));
}

// Runs the JFIF writer into a file; the file's bytes, the status and its text.
codec_test::Result write_jfif(const Input& in, const KEL_WriteJFIFOption& option,
                              const std::string& path) {
    codec_test::Job job;
    KEL_Header header(job);
    describe_input(header, in);
    const Bytes pixels = pixels_of(in);
    codec_test::Result result;
    // The lambda drives the writer itself and returns null, because the output goes to the file
    // and leaves run() nothing to collect. The outcome is read from the job afterwards, not from
    // what run() returns.
    codec_test::run(job, header, pixels, [&](KEL_Manager& m, KEL_Engine* up) -> KEL_Engine* {
        KEL_FileOutputStorage* file = KEL_FileOutputStorage::create(m, path.c_str());
        KEL_Engine* writer = file == nullptr ? nullptr : KEL_WriteJFIF(m).engine(up, file, option);
        // The writer goes on writing to the storage after this call, so it has to hold a reference
        // of its own; this gives up only the one from create().
        kel_destroy(file);
        // The loop stops at the first false and does not ask why; the job's status tells a
        // finished file from a failed one.
        while (writer != nullptr && writer->execute()) {
        }
        return nullptr;
    });
    // Status and text belong to the job, so they are copied before clear(). The file is read after
    // it, when the job has dropped its engines.
    result.status = job.status().ext_code();
    result.message = job.status().message();
    job.clear();
    result.bytes = codec_test::read_file(path);
    std::remove(path.c_str());
    return result;
}

// djpeg's complaints about a stream (empty when it reads it silently).
std::string djpeg_complaints(const Bytes& stream) {
    const std::string path = codec_test::scratch("djpeg.jpg");
    codec_test::write_file(path, stream);
    // The order of the redirections matters: stderr goes to the captured output first, then stdout
    // with the decoded image is thrown away. The other way round, both would be lost.
    const auto decoded = shell_test::runCommand("djpeg " + path + " 2>&1 >/dev/null");
    std::remove(path.c_str());
    // The prefix keeps a failure visible even if djpeg printed nothing, as the tests take an empty
    // string for success.
    return decoded.status == 0 ? decoded.output : "djpeg failed: " + decoded.output;
}

TEST(EncodeJPEG, BlocksHoldTheCodecsOwnStream) {
    struct Case {
        const char* name;
        Input in;
        std::uint32_t sampling;
        unsigned quality;
    };
    // 203 x 151 is no multiple of the 16 x 16 pixel units of 4:2:0, so the first case also covers
    // partly filled units at the right and bottom edges.
    const Case cases[] = {
        {"ycbcr 4:2:0", {203, 151, 3, KEL_ColorType::ycbcr()}, 0x221111, 80},
        {"ycbcr 4:2:2, several blocks", {640, 200, 3, KEL_ColorType::ycbcr()}, 0x211111, 95},
        {"gray ignores the sampling", {97, 33, 1, KEL_ColorType::gray()}, 0x221111, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codec_test::Job job;
        const codec_test::Result r =
            encode(job, c.in, KEL_EncodeJPEGOption(job, c.quality, c.sampling, 0, false));
        ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
        qvjpeg_testing::EncodeParams params;
        params.width = c.in.width;
        params.height = c.in.height;
        params.channels = c.in.channels;
        // A one-channel page is coded as 0x111111 whatever the option asks for. The gray case
        // gives 0x221111 to the engine and 0x111111 to the codec, and the bytes must still be
        // equal.
        params.sampling = c.in.channels == 3 ? c.sampling : 0x111111;
        params.quality = c.quality;
        // Equality over the whole stream also shows that no byte is lost or repeated where one
        // block ends and the next begins.
        EXPECT_EQ(r.bytes, qvjpeg_testing::encode_image(pixels_of(c.in), params).bytes);
        const qvjpeg_testing::DecodedStream decoded = qvjpeg_testing::libjpeg_decode(r.bytes);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.warnings, 0);
        EXPECT_EQ(decoded.width, c.in.width);
        EXPECT_EQ(decoded.height, c.in.height);
        EXPECT_EQ(decoded.components, c.in.channels);
        EXPECT_EQ(djpeg_complaints(r.bytes), "");
    }
}

TEST(WriteJFIF, FileStreamStartsWithTheJFIFSegmentAndReadsSilently) {
    const Input in{150, 90, 3, KEL_ColorType::ycbcr()};
    const codec_test::Result r = write_jfif(in, KEL_WriteJFIFOption(85, 0x221111, 300, 200),
                                            codec_test::scratch("write.jpg"));
    ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
    // The last bytes carry the resolution from the option, high byte first: 0x012C is 300 and
    // 0x00C8 is 200. Two different values would show a swap of x and y.
    const Bytes head{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                     0x00, 0x01, 0x02, 0x01, 0x01, 0x2C, 0x00, 0xC8, 0x00, 0x00};
    ASSERT_GE(r.bytes.size(), head.size());
    EXPECT_EQ(Bytes(r.bytes.begin(), r.bytes.begin() + 20), head);
    const qvjpeg_testing::DecodedStream decoded = qvjpeg_testing::libjpeg_decode(r.bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.warnings, 0);
    // Both factors come from the leading digits of 0x221111, the horizontal one first.
    EXPECT_EQ(decoded.h_samp[0], 2);
    EXPECT_EQ(decoded.v_samp[0], 2);
    // Quality 85 with reduced chroma cannot return the exact pixels. One check limits how far
    // samples may stray, the other the error over the whole image, so neither a few bad spots nor
    // a general drift gets through.
    EXPECT_TRUE(within(decoded.pixels, pixels_of(in), 40));
    EXPECT_GT(qvjpeg_testing::psnr(decoded.pixels, pixels_of(in)), 30.0);
    EXPECT_EQ(djpeg_complaints(r.bytes), "");
}

// The coded data reaches the file in blocks, and byte for byte as the codec makes it.
TEST(WriteJFIF, FileHoldsTheCodecsOwnStream) {
    const Input in{640, 300, 3, KEL_ColorType::ycbcr()};
    const codec_test::Result r = write_jfif(in, KEL_WriteJFIFOption(95, 0x211111, 300, 300),
                                            codec_test::scratch("write_whole.jpg"));
    ASSERT_EQ(r.status, KEL_SUCCESS) << r.message;
    qvjpeg_testing::EncodeParams params;
    params.width = in.width;
    params.height = in.height;
    params.channels = in.channels;
    params.sampling = 0x211111;
    params.quality = 95;
    // The writer puts a JFIF segment into the file, so the reference stream needs the same 300 dpi
    // or the two differ from the header on.
    params.jfif_dpi = 300;
    const Bytes expected = qvjpeg_testing::encode_image(pixels_of(in), params).bytes;
    // Guards the test itself: the stream must be longer than 24576 bytes, or equality would say
    // little about output that arrives in several blocks.
    ASSERT_GT(expected.size(), 3u * 8192u);
    EXPECT_EQ(r.bytes, expected);
}

TEST(EncodeJPEG, RefusalsAndWarnings) {
    struct Case {
        const char* name;
        Input in;
        std::uint32_t sampling;
        bool optimize;
        unsigned int status;
        const char* message;
    };
    const Case cases[] = {
        {"16-bit baseline",
         {16, 16, 1, KEL_ColorType::gray(), 16},
         0x111111,
         false,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_EncodeJPEGEngine::initiate()"},
        {"cmyk",
         {16, 16, 4, KEL_ColorType::cmyk()},
         0x111111,
         false,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_EncodeJPEGEngine::initiate()"},
        {"optimised tables",
         {16, 16, 1, KEL_ColorType::gray()},
         0x111111,
         true,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_EncodeJPEGEngine::initiate()"},
        {"unknown sampling",
         {16, 16, 3, KEL_ColorType::ycbcr()},
         0x121111,
         false,
         KEL_WARNING_NOT_SUPPORTED,
         "KEL_EncodeJPEGEngine::initiate()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codec_test::Job job;
        const codec_test::Result r =
            encode(job, c.in, KEL_EncodeJPEGOption(job, 75, c.sampling, 0, c.optimize));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        // A warning does not stop the encoder. The page with 0x121111 is still coded, and its
        // first component must come out with factors 1 x 1 instead of the ones asked for.
        if ((c.status & KEL_ERROR) == 0) {
            const qvjpeg_testing::DecodedStream decoded = qvjpeg_testing::libjpeg_decode(r.bytes);
            ASSERT_TRUE(decoded.ok) << decoded.error;
            EXPECT_EQ(decoded.h_samp[0], 1);
            EXPECT_EQ(decoded.v_samp[0], 1);
        }
    }
}

TEST(EncodeJPEG, PalettedInputFails) {
    codec_test::Job job;
    KEL_Header header(job);
    // An 8 x 8 page with 8 bits and one channel has the shape of a gray page that the encoder
    // takes; the palette added next sets it apart. The 64 samples of value 1 stay within its two
    // entries.
    codec_test::describe(header, 8, 8, 8, 1, KEL_EncodeType::raw());
    ASSERT_TRUE(codec_test::two_entry_palette(header));
    codec_test::Result r = codec_test::run(
        job, header, Bytes(64, 1),
        [](KEL_Manager& m, KEL_Engine* up) { return KEL_EncodeJPEG(m).engine(up); });
    EXPECT_EQ(r.status, KEL_ERROR_NOT_SUPPORTED);
}

// Precision 0 takes the input's bits; 12 is kept for 16-bit input and too many for 8-bit
// input; 4 is too few for 16-bit input.
TEST(EncodeJPEG, LosslessPrecisionFollowsTheInput) {
    struct Case {
        // A row such as {16, 12, 12} reads: 16-bit input, precision 12 asked for, samples coded
        // with 12 bits.
        std::uint16_t bits, precision, coded;
    } const cases[] = {{8, 0, 8}, {8, 12, 8}, {8, 4, 4}, {16, 0, 16}, {16, 12, 12}, {16, 4, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, precision " << c.precision);
        codec_test::Job job;
        KEL_Header header(job);
        codec_test::describe(header, 9, 5, c.bits, 1, KEL_EncodeType::raw());
        // 45 samples fill the 9 x 5 page. They are made for the coded precision, not for the
        // input's bits, so none holds more than the stream can keep: with {16, 12, 12} the largest
        // possible value is 4095. That is why the round trip below can demand exact equality.
        std::vector<std::uint16_t> samples = qvjpeg_testing::noise_samples(45, c.coded, 3);
        // Input above 8 bits takes two bytes a sample, so the 45 samples become 90 bytes; 8-bit
        // input stays at 45.
        const Bytes rows = qvjpeg_testing::samples_as_bytes(samples, c.bits > 8);
        const codec_test::Result r =
            codec_test::run(job, header, rows, [&](KEL_Manager& m, KEL_Engine* up) {
                KEL_EncodeJPEG encode(m, KEL_EncodeLosslessJPEGOption(m, true, -1, c.precision));
                return encode.engine(up);
            });
        ASSERT_EQ(r.status, 0u) << r.message;
        // Stops here on an empty or tiny stream, before the decoder is given it.
        ASSERT_GT(r.bytes.size(), 20u);
        const qvjpeg_testing::LosslessDecoded d = qvjpeg_testing::decode_lossless(r.bytes);
        EXPECT_EQ(d.process, 1);
        EXPECT_EQ(d.samples, samples);
    }
}

// The storage writer with lossless settings, as the writers of the file formats use it.
class LosslessWriter : public KEL_EngineCreator {
public:
    explicit LosslessWriter(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    KEL_Engine* engine(KEL_Engine* upstream, KEL_OutputStorage* storage,
                       const KEL_WriteLosslessJPEGOption& option) {
        // The upstream is used without a check, so callers must pass a live engine.
        KEL_SrcBuffer* src = upstream->src_buffer();
        if (src == nullptr) return nullptr;
        KEL_Engine* writer = build<KEL_WriteJPEGEngine>(
            [&](auto& e) { return e.initiate(upstream->header(), src, storage, &option); });
        // There is no destination buffer to register: the coded bytes go to the storage and not to
        // a following engine.
        return add_engine(writer, src, nullptr);
    }
};

TEST(EncodeJPEG, LosslessStorageWriterIsReadByDcmtk) {
    const char* python = std::getenv("MFP_PYTHON3");
    const char* source = std::getenv("MFP_SOURCE_DIR");
    // The script needs both the interpreter and the source directory. A run without these
    // variables is skipped and does not count as a failure.
    if (!python || !source) GTEST_SKIP() << "run through ctest";
    codec_test::Job job;
    KEL_Header header(job);
    codec_test::describe(header, 19, 7, 16, 1, KEL_EncodeType::raw());
    // 133 samples of 12 bits, stored in 16-bit rows; the precision 12 given to the writer below
    // has to match, or the values would not survive.
    const std::vector<std::uint16_t> samples = qvjpeg_testing::noise_samples(19 * 7, 12, 4);
    const std::string path = codec_test::scratch("ours.jpg");
    codec_test::run(
        job, header, qvjpeg_testing::samples_as_bytes(samples, true),
        [&](KEL_Manager& m, KEL_Engine* up) -> KEL_Engine* {
            KEL_FileOutputStorage* file = KEL_FileOutputStorage::create(m, path.c_str());
            KEL_Engine* writer =
                file == nullptr
                    ? nullptr
                    : LosslessWriter(m).engine(up, file, KEL_WriteLosslessJPEGOption(true, -1, 12));
            kel_destroy(file);
            while (writer != nullptr && writer->execute()) {
            }
            return nullptr;
        });
    ASSERT_EQ(job.status().ext_code(), 0u) << job.status().message();
    // The script works on a directory and finds its files by name, so both parts are taken from
    // the path that scratch() really returned.
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    const std::string stem = std::filesystem::path(path).stem().string();
    {
        std::FILE* tasks = std::fopen((dir / "tasks.txt").c_str(), "w");
        ASSERT_NE(tasks, nullptr);
        // The numbers repeat the width, height, channels and precision used above and must change
        // together with them. The UID is the DICOM transfer syntax for lossless JPEG with
        // first-order prediction.
        std::fprintf(tasks, "decompress %s 19 7 1 12 1.2.840.10008.1.2.4.70\n", stem.c_str());
        // Closing writes out the buffered line, which has to be in the file before the script
        // starts.
        std::fclose(tasks);
    }
    const std::string cmd = std::string(python) + " " + source +
                            "/kel/src/core/qvjpeg/testing/qvjpeg_dicom_oracle.py " + dir.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Bytes theirs = codec_test::read_file((dir / (stem + ".dcmtk.raw")).string());
    const Bytes expected = qvjpeg_testing::samples_as_bytes(samples, true);
    // The raw file may be longer than the 19 * 7 * 2 = 266 bytes expected, so only its beginning
    // is compared. This check keeps the iterator range below inside the data.
    ASSERT_GE(theirs.size(), expected.size());
    EXPECT_EQ(Bytes(theirs.begin(), theirs.begin() + static_cast<long>(expected.size())), expected);
    // A failed ASSERT above leaves the test before this point, and the files then stay in the
    // directory.
    for (const char* suffix : {".jpg", ".dcm", ".unpacked.dcm", ".dcmtk.raw"})
        std::filesystem::remove(dir / (stem + suffix));
    std::filesystem::remove(dir / "tasks.txt");
}

TEST(EncodeJPEG, OptionsAndCodedUpstream) {
    codec_test::Job job;
    // A quality of 150 is out of range and gets cut to 100.
    KEL_EncodeJPEGOption option(job, 150, 0x221111, 4, false);
    EXPECT_EQ(option.quality(), 100u);
    // With an argument, quality() stores the value and returns what it stored, so the encoder
    // built next starts from 40.
    EXPECT_EQ(option.quality(40), 40u);
    KEL_EncodeJPEG encode(job, option);
    // An encoder made from a baseline option reports its own copy of it as the one in force, not
    // the caller's object.
    EXPECT_EQ(encode.option(), &encode.jpeg_option());
    EXPECT_EQ(encode.jpeg_option().quality(), 40u);
    EXPECT_EQ(encode.jpeg_option().restart(), 4);
    EXPECT_EQ(encode.type(), KEL_EncodeType::jpeg());
    EXPECT_EQ(KEL_WriteJFIFOption(300, 0x211111, 1, 1).quality(), 100u);
    // Null upstream is an ordinary error: no engine comes back, and the job holds the status with
    // the name of the call.
    EXPECT_EQ(encode.engine(nullptr), nullptr);
    EXPECT_EQ(job.status().ext_code(), KEL_ERROR_INVALID_PARAM);
    EXPECT_STREQ(job.status().message(), "KEL_EncodeJPEG::engine()");

    // The first job now carries an error, so the second half needs a fresh one.
    codec_test::Job coded_job;
    KEL_Header header(coded_job);
    codec_test::describe(header, 8, 8, 8, 1, KEL_EncodeType::jpeg());
    // These bytes are no valid JPEG and need not be. The input is only declared as JPEG, so the
    // encoder must hand back the upstream engine itself and the bytes must arrive unchanged.
    const Bytes stream(100, 0x5A);
    const codec_test::Result r =
        codec_test::run(coded_job, header, stream, [](KEL_Manager& m, KEL_Engine* up) {
            KEL_Engine* same = KEL_EncodeJPEG(m).engine(up);
            EXPECT_EQ(same, up);
            return same;
        });
    EXPECT_EQ(r.bytes, stream);
}

TEST(WriteJFIF, Refusals) {
    struct Case {
        const char* name;
        Input in;
        std::uint16_t x_dpi;
        unsigned int status;
        const char* message;
    };
    // The two refusals come from different steps, which the message tells apart: the color type
    // fails in initiate(), a resolution of 0 only when the marker is set up.
    const Case cases[] = {
        {"s_rgb input",
         {16, 16, 3, KEL_ColorType::s_rgb()},
         300,
         KEL_ERROR_NOT_SUPPORTED,
         "KEL_WriteJFIFEngine::initiate()"},
        {"x resolution 0",
         {16, 16, 1, KEL_ColorType::gray()},
         0,
         KEL_ERROR_INVALID_PARAM,
         "KEL_WriteJFIFEngine::set_app_marker()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const codec_test::Result r =
            write_jfif(c.in, KEL_WriteJFIFOption(75, 0x211111, c.x_dpi, 300),
                       codec_test::scratch("refused.jpg"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(EncodeJPEG, AnUpstreamThatEndsEarly) {
    struct Case {
        const char* name;
        Input in;
        unsigned quality;
        unsigned int status;
    };
    // The frame header is patched while it is still in the held block; a noisy page hands
    // it on long before its rows run out.
    const Case cases[] = {
        {"frame still held", {48, 64, 1, KEL_ColorType::gray(), 8, 21}, 75, KEL_SUCCESS},
        {"frame handed on",
         {640, 480, 3, KEL_ColorType::ycbcr(), 8, 200},
         100,
         KEL_WARNING_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codec_test::Job job;
        const codec_test::Result r =
            encode(job, c.in, KEL_EncodeJPEGOption(job, c.quality, 0x211111, 0, false));
        EXPECT_EQ(r.status, c.status);
        const qvjpeg_testing::DecodedStream decoded = qvjpeg_testing::libjpeg_decode(r.bytes);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        // In the first case 21 of 64 rows arrive, and the decoded height must be 21, with no
        // complaint from either decoder.
        if (c.status == KEL_SUCCESS) {
            EXPECT_EQ(decoded.height, c.in.rows);
            EXPECT_EQ(decoded.warnings, 0);
            EXPECT_EQ(djpeg_complaints(r.bytes), "");
        } else {
            // The block with the frame header is gone by the time the rows end, so the height
            // stays at the announced 480 although only 200 rows came. The warning is what tells
            // the caller.
            EXPECT_EQ(r.message, "KEL_EncodeJPEGEngine::terminate()");
            EXPECT_EQ(decoded.height, c.in.height);
        }
    }
}

}  // namespace
}  // namespace kel
