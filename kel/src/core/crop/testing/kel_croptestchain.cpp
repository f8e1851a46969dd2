/*
 * Supports the crop tests with made-up pictures and a way to push them through a chain of engines.
 * A run turns the picture into a source engine, lets the caller's function add to it, and drains
 * the last engine into an Output with the bytes, size and status. The rest converts bytes to words
 * and passes file and Python work to the codec test helpers.
 */
#include "kel/src/core/crop/testing/kel_croptestchain.h"

#include <cstring>
#include <random>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel::crop_test {

void Picture::describe(KEL_Header& header) const {
    header.width = width;
    header.height = height;
    header.bits = bits;
    header.channels = channels;
    header.data_type(type);
    header.color_type(color);
    header.encode_type(code);
}

Picture random_picture(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                       std::uint16_t channels, const KEL_DataType* type, unsigned seed) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    picture.channels = channels;
    picture.type = type;
    // The same seed and size give the same samples, so a failing case can be repeated.
    std::mt19937 rng(seed);
    picture.samples.resize(picture.row_bytes() * height);
    if (type == KEL_DataType::floating_id) {
        std::uniform_real_distribution<double> real(-1e3, 1e3);
        for (std::size_t i = 0; i + bits / 8 <= picture.samples.size(); i += bits / 8) {
            const double d = real(rng);
            const float f = static_cast<float>(d);
            // 32 bits take the four bytes of f, and 64 bits take all eight of d.
            std::memcpy(&picture.samples[i], bits == 32 ? static_cast<const void*>(&f) : &d,
                        bits / 8);
        }
        return picture;
    }
    for (unsigned char& b : picture.samples) {
        b = static_cast<unsigned char>(rng());
    }
    return picture;
}

Picture run_length_picture(std::uint64_t width, std::uint64_t height,
                           const std::vector<std::vector<std::uint32_t>>& lines) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = 1;
    picture.color = KEL_ColorType::gray_reverse();
    picture.code = KEL_EncodeType::qv_rle();
    // The height is not tied to the number of lines, so a test can promise 5 lines and store 3.
    for (const std::vector<std::uint32_t>& line : lines) {
        std::vector<std::uint32_t> values = line;
        values.push_back(0xFFFFFFFFu);
        values.push_back(0xFFFFFFFFu);
        const std::size_t at = picture.samples.size();
        // Each value takes 4 bytes: line {2, 3} with its end-of-line pair is 4 values and adds 16
        // bytes.
        picture.samples.resize(at + values.size() * 4);
        std::memcpy(picture.samples.data() + at, values.data(), values.size() * 4);
    }
    return picture;
}

KEL_Engine* source(Job& job, const Picture& picture) {
    KEL_Header header(job);
    picture.describe(header);
    return KEL_ReadByteArray(job).engine(header, picture.samples.data(), picture.samples.size(),
                                         nullptr);
}

Output drain(Job& job, KEL_Engine* last, unsigned long block) {
    Output out;
    // A chain that could not be built has no reader; the result then carries no bytes but still
    // reports the job's status.
    KEL_SrcBuffer* reader = last != nullptr ? last->src_buffer() : nullptr;
    if (reader != nullptr) {
        out.built = true;
        out.width = last->header()->width;
        out.height = last->header()->height;
        std::uint64_t row = 0;
        last->header()->row_bytes(row);
        // A block of 0 stands for one output row at a time.
        if (reader->block_bytes(block != 0 ? block : row)) {
            unsigned long n = 0;
            while (const unsigned char* data = reader->get(&n)) {
                out.bytes.insert(out.bytes.end(), data, data + n);
                // A failed release ends the reading, but the bytes gathered so far stay in the
                // result.
                if (!reader->release()) {
                    break;
                }
            }
        }
        reader->destroy();
    }
    // Read after the reader is destroyed, so an error set at any point up to then is reported.
    out.status = job.status().ext_code();
    out.message = job.status().message();
    out.file = job.status().file_name();
    return out;
}

Output run(const Picture& picture, const Build& build) {
    Job job;
    KEL_Engine* last = source(job, picture);
    if (last != nullptr) {
        last = build(job, last);
    }
    // Run-length rows have no fixed size, so they are read in steps of one 8-byte pair.
    const unsigned long block = picture.code == KEL_EncodeType::qv_rle() ? 8 : 0;
    return drain(job, last, block);
}

std::vector<std::uint32_t> words(const std::vector<unsigned char>& bytes) {
    // Bytes beyond the last whole word are left out: 10 bytes give 2 words.
    std::vector<std::uint32_t> v(bytes.size() / 4);
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!v.empty()) {
        std::memcpy(v.data(), bytes.data(), v.size() * 4);
    }
    return v;
}

std::string numpy(const std::vector<std::string>& args) {
    const char* dir = std::getenv("MFP_SOURCE_DIR");
    // Without the environment variable the script is looked for below the current directory.
    const std::string script =
        std::string(dir != nullptr ? dir : ".") + "/kel/src/core/crop/source/kel_frame_numpy.py";
    return codec_test::python(script, args);
}

// The prefix sets these files apart by name: "runs.in" is requested as "frame_runs.in".
std::string scratch(const std::string& name) { return codec_test::scratch("frame_" + name); }

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    codec_test::write_file(path, bytes);
}

std::vector<unsigned char> read_file(const std::string& path) {
    return codec_test::read_file(path);
}

}  // namespace kel::crop_test
