/*
 * Makes reproducible pictures and tables from a seed and runs a picture through a lookup chain
 * into memory. In run, source, lookup and sink share one Job, and each stage is built on the
 * engine returned by the one before. A null engine ends the building, and the Output then carries
 * the job's status and message without pixels.
 */
#include "kel/src/core/lut/testing/kel_luttestchain.h"

#include <cstring>
#include <limits>
#include <random>

#include "kel/src/core/lut/public/kel_lut.h"
#include "kel/src/core/memory/public/kel_readbytearray.h"
#include "kel/src/core/memory/public/kel_writerawbytearray.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel::lut_test {

namespace {

template <class T>
void put(std::vector<unsigned char>& bytes, std::size_t at, T value) {
    // The index counts values of T, not bytes: at 3 with a 16-bit T writes bytes 6 and 7. Copying
    // bytes avoids an aligned T access into a byte buffer.
    std::memcpy(bytes.data() + at * sizeof(T), &value, sizeof(T));
}

template <class T>
void put_extremes(std::vector<unsigned char>& samples) {
    const T values[] = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T{0}, T{1},
                        static_cast<T>(-1)};
    // Stops before a value that would not fit whole, so a 3-byte buffer takes one 16-bit extreme
    // and an empty one takes none.
    for (std::size_t i = 0; i < std::size(values) && (i + 1) * sizeof(T) <= samples.size(); ++i) {
        put(samples, i, values[i]);
    }
}

template <class T>
void random_reals(std::vector<unsigned char>& bytes, std::mt19937& rng) {
    // The range fits a float as well as a double, so the narrowing cast cannot produce an
    // infinity.
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    for (std::size_t i = 0; i < bytes.size() / sizeof(T); ++i) {
        put(bytes, i, static_cast<T>(real(rng)));
    }
}

}  // namespace

void Picture::describe(KEL_Header& header) const {
    header.width = width;
    header.height = height;
    header.bits = bits;
    header.channels = channels;
    header.data_type(type);
    header.color_type(color);
}

Picture random_picture(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                       std::uint16_t channels, const KEL_DataType* type, unsigned seed) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    picture.channels = channels;
    picture.type = type;
    std::mt19937 rng(seed);
    // row_bytes() reads width, channels and bits, so these must be set before the buffer is sized.
    picture.samples.resize(picture.row_bytes() * height);
    for (unsigned char& b : picture.samples) {
        b = static_cast<unsigned char>(rng());
    }
    // Every type other than u_integer_id counts as signed here, which matters just for the choice
    // of 16-bit extremes.
    const bool is_signed = type != KEL_DataType::u_integer_id;
    if (bits == 8) {
        // Every byte value once, so both ends of every table are reached.
        for (std::size_t i = 0; i < 256 && i < picture.samples.size(); ++i) {
            picture.samples[i] = static_cast<unsigned char>(i);
        }
    } else if (bits == 16) {
        is_signed ? put_extremes<std::int16_t>(picture.samples)
                  : put_extremes<std::uint16_t>(picture.samples);
    }
    return picture;
}

std::vector<unsigned char> random_table(std::uint16_t bits, const KEL_DataType* type,
                                        std::uint16_t channels, std::uint16_t source_bits,
                                        unsigned seed) {
    std::mt19937 rng(seed);
    // The product is formed before the shift: 16-bit entries, 3 channels and 8 source bits give 2
    // * 3 << 8 = 1536 bytes. Fewer than 8 bits would give an empty table.
    std::vector<unsigned char> bytes((std::size_t{bits} / 8) * channels << source_bits);
    // Floating entries are drawn as numbers, because random bytes could form NaNs or infinities;
    // for integers every bit pattern is a valid entry.
    if (type == KEL_DataType::floating_id && bits == 32) {
        random_reals<float>(bytes, rng);
    } else if (type == KEL_DataType::floating_id && bits == 64) {
        random_reals<double>(bytes, rng);
    } else {
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(rng());
        }
    }
    return bytes;
}

void describe(KEL_LutData& lut, std::uint16_t bits, std::uint16_t channels, std::uint32_t entries,
              const KEL_DataType* type) {
    lut.bits = bits;
    lut.channels = channels;
    lut.entries = entries;
    lut.data_type = type;
}

Output run(const Picture& picture, KEL_LutData& lut, const KEL_ColorType* color) {
    Output out;
    Job job;
    KEL_Header header(job);
    picture.describe(header);
    KEL_ReadByteArray read(job);
    KEL_Engine* last = read.engine(header, picture.samples.data(), picture.samples.size(), nullptr);
    if (last != nullptr) {
        last = KEL_Lut(job).engine(last, lut, color);
    }
    // The engine holds its own copy: the record may change or go now.
    lut.clear();
    // Just the first byte is 0xA5, the others are zero. An engine still reading the caller's
    // record would output these values instead of the table's.
    const unsigned char garbage[256] = {0xA5};
    describe(lut, 8, 1, 256, KEL_DataType::u_integer_id);
    lut.value(garbage, 256);
    if (last != nullptr) {
        out.built = true;
        out.bits = last->header()->bits;
        out.type = last->header()->data_type();
        out.color = last->header()->color_type();
        // The row size comes from the last engine's header, since the table may change the sample
        // width and so the picture's own row_bytes() need not match.
        std::uint64_t row = 0;
        last->header()->row_bytes(row);
        out.bytes.resize(row * picture.height);
        KEL_WriteRawByteArray write(job);
        KEL_Engine* sink = write.engine(last, out.bytes.data(), out.bytes.size(), nullptr);
        // Driving the sink pulls the rows through the whole chain; the loop ends when execute()
        // returns false, at the end or on an error.
        while (sink != nullptr && sink->execute()) {
        }
    }
    // Read after the loop so that errors raised while running are included, and also when no
    // engine was built.
    out.status = job.status().ext_code();
    out.message = job.status().message();
    return out;
}

}  // namespace kel::lut_test
