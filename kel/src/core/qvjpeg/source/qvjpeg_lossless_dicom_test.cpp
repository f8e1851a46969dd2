// dcmtk as the outside oracle of lossless JPEG: its streams decode with ours to its pixels,
// ours decode with dcmdjpeg to ours, and three scans of ours make one non-interleaved stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kel/src/core/qvjpeg/testing/qvjpeg_lossless_helper.h"

namespace {

namespace fs = std::filesystem;
using qvjpeg_testing::LosslessParams;

// Checks lossless JPEG coding against a helper script that runs as a child process. The tests
// write raw samples or coded streams into a directory of their own, gather a task line for each,
// run the script over the batch, then read back its output files and compare samples. The image
// struct carries the geometry that both the task lines and the raw dump reader need, with samples
// interleaved by pixel. Inputs must be on disk before the tasks run, and the script's outputs may
// be read only afterwards.
struct Image {
    std::string name;
    std::uint32_t width, height, channels, bits;
    std::vector<std::uint16_t> samples;
};

// Samples of up to 8 bits take one byte, deeper ones two with the low byte first, so the 12-bit
// value 0x0ABC becomes BC 0A. read_samples reverses this layout.
std::vector<std::uint8_t> raw_bytes(const std::vector<std::uint16_t>& samples, std::uint32_t bits) {
    std::vector<std::uint8_t> out;
    for (std::uint16_t v : samples) {
        out.push_back(static_cast<std::uint8_t>(v));
        if (bits > 8) out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

// The image's samples of a DICOM pixel-data dump (which is padded to an even length).
std::vector<std::uint16_t> read_samples(const fs::path& p, const Image& im) {
    const std::uint32_t bits = im.bits;
    std::ifstream in(p, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::uint16_t> out;
    // For two-byte samples the bound tests i + 1, so a stray last byte is dropped and b[i + 1]
    // stays in range; an empty dump gives no samples.
    for (std::size_t i = 0; i + (bits > 8 ? 1 : 0) < b.size(); i += bits > 8 ? 2 : 1)
        out.push_back(bits > 8 ? static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8)) : b[i]);
    // Cuts the padding: 33 by 17 grey samples of 8 bits are 561 bytes, dumped as 562. The minimum
    // means a short dump is never filled up with zeros, so it fails the comparison by its length.
    out.resize(std::min<std::size_t>(out.size(), std::size_t{im.width} * im.height * im.channels));
    return out;
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are flushed before the
    // script is started.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A scan-like page: gradients, edges and noise, so that predictors differ.
Image make_image(std::string name, std::uint32_t w, std::uint32_t h, std::uint32_t channels,
                 std::uint32_t bits, bool pure_noise) {
    Image im{std::move(name), w, h, channels, bits, {}};
    im.samples = qvjpeg_testing::noise_samples(std::uint64_t{w} * h * channels,
                                               static_cast<int>(bits), w + bits);
    if (pure_noise) return im;
    // Largest sample value, 255 at 8 bits and 65535 at 16.
    const std::uint32_t top = (1u << bits) - 1;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t c = 0; c < channels; ++c) {
                // v still holds the noise sample here; its low bits are mixed into the pattern
                // before it is overwritten.
                std::uint16_t& v = im.samples[(std::uint64_t{y} * w + x) * channels + c];
                // At 33 by 17 and 8 bits, x = 10 and y = 5 give 65 * 255 / 400 = 41. The product
                // is taken in 32 bits, so at 16 bits the bracketed sum must not exceed 65537.
                const std::uint32_t smooth = (x * 5 + y * 3 + c * 40) * top / (8 * (w + h));
                // The upper right block is nearly white with three bits of noise, 248 to 255 at 8
                // bits, which makes a hard edge. Elsewhere the mask keeps the sum within the
                // sample depth by wrapping: in the 9 by 6 four-channel image the last sample's
                // gradient is 371, which becomes 115 before noise.
                v = static_cast<std::uint16_t>(x > w / 2 && y < h / 3 ? top - (v & 7)
                                                                      : (smooth + (v & 3)) & top);
            }
    return im;
}

// Fixture that owns a scratch directory per test and the command parts for the script. Tests add
// files to dir_, then call run_tasks.
class DicomOracle : public testing::Test {
protected:
    void SetUp() override {
        const char* python = std::getenv("MFP_PYTHON3");
        const char* source = std::getenv("MFP_SOURCE_DIR");
        // Skipping returns from here, so dir_ stays empty and the test body does not run.
        if (!python || !source) GTEST_SKIP() << "run through ctest";
        python_ = python;
        script_ = std::string(source) + "/kel/src/core/qvjpeg/testing/qvjpeg_dicom_oracle.py";
        // Process id and test name together keep tests that run in parallel out of each other's
        // files.
        dir_ = fs::temp_directory_path() /
               ("qvjpeg_dicom_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // This runs after a skipped set-up too, when there is no directory to remove.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // The task file is closed before the command starts. ASSERT needs a void function and leaves
    // only this one when it fails, so the caller carries on.
    void run_tasks(const std::string& tasks) {
        std::ofstream(dir_ / "tasks.txt") << tasks;
        const std::string cmd = python_ + " " + script_ + " " + dir_.string();
        ASSERT_EQ(std::system(cmd.c_str()), 0) << tasks;
    }
    std::string python_, script_;
    fs::path dir_;
};

// Width, height, channels and bits in the order of the task lines, such as "33 17 1 8".
std::string geometry(const Image& im) {
    return std::to_string(im.width) + " " + std::to_string(im.height) + " " +
           std::to_string(im.channels) + " " + std::to_string(im.bits);
}

// Four images by ten option sets give forty streams, all compressed by a single run of the script.
TEST_F(DicomOracle, DcmtkStreamsDecodeToItsPixels) {
    const std::vector<Image> images = {
        make_image("g8", 33, 17, 1, 8, false), make_image("g12", 31, 11, 1, 12, false),
        make_image("g16", 29, 13, 1, 16, false), make_image("rgb8", 23, 9, 3, 8, false)};
    struct Case {
        std::string suffix, options;
        int pt;
    };
    // +e1 is dcmtk's first-order prediction mode, so predictor 1 without a point transform is
    // covered here and the loop below starts at 2.
    std::vector<Case> cases = {{"e1", "+e1", 0}};
    for (int sv = 2; sv <= 7; ++sv)
        cases.push_back({"sv" + std::to_string(sv), "+el +sv " + std::to_string(sv), 0});
    for (int sv : {1, 4, 7})
        cases.push_back({"pt" + std::to_string(sv), "+el +sv " + std::to_string(sv) + " +pt 1", 1});
    std::string tasks;
    for (const Image& im : images) {
        write_file(dir_ / (im.name + ".raw"), raw_bytes(im.samples, im.bits));
        for (const Case& c : cases) {
            const std::string name = im.name + "_" + c.suffix;
            // A task line carries a single name, so each case gets its own copy of the raw samples
            // under that name.
            fs::copy_file(dir_ / (im.name + ".raw"), dir_ / (name + ".raw"));
            tasks += "compress " + name + " " + geometry(im) + " " + c.options + "\n";
        }
    }
    run_tasks(tasks);
    for (const Image& im : images) {
        for (const Case& c : cases) {
            const std::string name = im.name + "_" + c.suffix;
            SCOPED_TRACE(name);
            const auto decoded = qvjpeg_testing::decode_lossless(read_file(dir_ / (name + ".jpg")));
            ASSERT_EQ(decoded.process, 1);
            // Without a point transform the source itself must come back. With a transform of 1
            // the lowest bit is lost, 201 being coded as 100 and restored as 200, so dcmtk's own
            // decoding is the reference.
            const auto expected =
                c.pt == 0 ? im.samples : read_samples(dir_ / (name + ".dcmtk.raw"), im);
            EXPECT_EQ(decoded.samples, expected);
        }
    }
}

TEST_F(DicomOracle, OurStreamsDecodeWithDcmdjpeg) {
    // Full-range 16-bit noise: all 17 categories occur, so optimised tables need the reserved
    // code point.
    const std::vector<Image> images = {
        make_image("n16", 37, 15, 1, 16, true), make_image("g12", 31, 11, 1, 12, false),
        make_image("g8", 33, 17, 1, 8, false), make_image("rgb8", 23, 9, 3, 8, false)};
    // image points into the images vector, which must not grow or go away while these records are
    // in use.
    struct Coded {
        std::string name;
        const Image* image;
        std::vector<std::uint16_t> ours;
    };
    std::vector<Coded> coded;
    std::string tasks;
    for (const Image& im : images) {
        // The noise image runs through all seven predictors, the others through 1, 4 and 7. With
        // two transforms, two table modes and two restart settings that makes 56 + 3 * 24 = 128
        // streams.
        const bool every = im.name == "n16";
        for (int predictor = 1; predictor <= 7; ++predictor) {
            if (!every && predictor != 1 && predictor != 4 && predictor != 7) continue;
            for (int pt = 0; pt <= 1; ++pt)
                for (bool optimize : {false, true})
                    for (int restart = 0; restart <= 1; ++restart) {
                        LosslessParams p;
                        p.width = im.width;
                        p.height = im.height;
                        p.channels = im.channels;
                        p.precision = im.bits;
                        p.predictor = predictor;
                        p.point_transform = pt;
                        p.optimize = optimize;
                        // The interval counts samples of one component, so this is a restart every
                        // two lines, 74 for the width of 37.
                        p.restart = restart ? 2 * im.width : -1;
                        const auto stream = qvjpeg_testing::encode_lossless(im.samples, p);
                        ASSERT_EQ(stream.end, 1);
                        const std::string name = im.name + "_p" + std::to_string(predictor) + "_t" +
                                                 std::to_string(pt) + (optimize ? "_o" : "") +
                                                 (restart ? "_r" : "");
                        write_file(dir_ / (name + ".jpg"), stream.bytes);
                        // Our own decoding is the reference, because with a point transform of 1
                        // the source samples do not come back.
                        const auto ours = qvjpeg_testing::decode_lossless(stream.bytes);
                        ASSERT_EQ(ours.process, 1) << name;
                        // The transfer syntax ending in 70 is for first-order prediction alone;
                        // the one ending in 57 admits the other selection values.
                        const bool sv1 = predictor == 1 && pt == 0;
                        tasks += "decompress " + name + " " + geometry(im) +
                                 " 1.2.840.10008.1.2.4." + (sv1 ? "70" : "57") + "\n";
                        coded.push_back({name, &im, ours.samples});
                    }
        }
    }
    run_tasks(tasks);
    for (const Coded& c : coded) {
        EXPECT_EQ(read_samples(dir_ / (c.name + ".dcmtk.raw"), *c.image), c.ours) << c.name;
    }
}

TEST_F(DicomOracle, ThreeScansOfOursMakeOneNonInterleavedStream) {
    for (std::uint32_t bits : {8u, 16u}) {
        const Image rgb = make_image("rgb", 21, 10, 3, bits, false);
        std::string parts;
        for (std::uint32_t k = 0; k < 3; ++k) {
            std::vector<std::uint16_t> plane;
            // Takes every third sample from k on, which is the plane of component k.
            for (std::size_t i = k; i < rgb.samples.size(); i += 3) plane.push_back(rgb.samples[i]);
            LosslessParams p;
            p.width = rgb.width;
            p.height = rgb.height;
            p.precision = bits;
            // The planes use predictors 1, 4 and 7, and only the middle one has optimised tables,
            // so the joined scans differ in both.
            p.predictor = static_cast<int>(k * 3 + 1);
            p.optimize = k == 1;
            p.restart = rgb.width;  // one DRI serves the three scans
            const std::string name = "plane" + std::to_string(k);
            write_file(dir_ / (name + ".jpg"), qvjpeg_testing::encode_lossless(plane, p).bytes);
            parts += " " + name;
        }
        // parts begins with a space, so the line ends in "8 plane0 plane1 plane2" for 8 bits.
        run_tasks("interleave joined " + std::to_string(rgb.width) + " " +
                  std::to_string(rgb.height) + " " + std::to_string(bits) + parts + "\n");
        const auto decoded = qvjpeg_testing::decode_lossless(read_file(dir_ / "joined.jpg"));
        ASSERT_EQ(decoded.process, 1) << bits;
        EXPECT_EQ(decoded.samples, rgb.samples) << bits;
    }
}

// Four interleaved components from an independent plain coder, through the fused and the
// reconstructing paths; two components are refused.
TEST_F(DicomOracle, FourComponentStreamsDecode) {
    struct Case {
        std::uint32_t bits;
        int predictor;
    } const cases[] = {{8, 1}, {16, 1}, {8, 6}, {12, 3}};
    std::string tasks;
    std::vector<Image> images;
    for (const Case& c : cases) {
        // Depth and predictor are both in the name, so the two 8-bit cases do not overwrite each
        // other's files.
        Image im = make_image("four_" + std::to_string(c.bits) + "_" + std::to_string(c.predictor),
                              9, 6, 4, c.bits, false);
        write_file(dir_ / (im.name + ".raw"), raw_bytes(im.samples, im.bits));
        tasks += "plain " + im.name + " 9 6 4 " + std::to_string(c.bits) + " " +
                 std::to_string(c.predictor) + "\n";
        // The move comes last, since the file and the task line above still need the name and
        // samples.
        images.push_back(std::move(im));
    }
    const Image two = make_image("two", 9, 6, 2, 8, false);
    write_file(dir_ / "two.raw", raw_bytes(two.samples, 8));
    run_tasks(tasks + "plain two 9 6 2 8 1\n");
    // No colour space has two components: the header reader refuses them before any set-up.
    EXPECT_EQ(qvjpeg_testing::decode_lossless(read_file(dir_ / "two.jpg")).init, -14);
    for (const Image& im : images) {
        const auto decoded = qvjpeg_testing::decode_lossless(read_file(dir_ / (im.name + ".jpg")));
        ASSERT_EQ(decoded.process, 1) << im.name;
        EXPECT_EQ(decoded.channels, 4u);
        EXPECT_EQ(decoded.samples, im.samples) << im.name;
    }
}

}  // namespace
