#pragma once

// Test only: scaling engines in a chain or on their own, fed from rows in memory.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "kel/src/core/codec/testing/kel_codectest.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel::scale_test {

using codec_test::Job;
using Bytes = std::vector<std::uint8_t>;
using Fixed = KEL_FixedRealImpl<long, 24ul>;

inline void describe(KEL_Header& header, std::uint64_t width, std::uint64_t height,
                     std::uint16_t bits, std::uint16_t channels,
                     const KEL_DataType* type = KEL_DataType::u_integer_id,
                     const KEL_EncodeType* code = KEL_EncodeType::raw()) {
    codec_test::describe(header, width, height, bits, channels, code);
    header.data_type(type);
    if (channels != 1 && channels != 3) {
        header.color_type(KEL_ColorType::none());
    }
}

inline Bytes random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes bytes(n);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

// Samples of type T as bytes in host order, and back.
template <class T>
Bytes to_bytes(const std::vector<T>& samples) {
    Bytes bytes(samples.size() * sizeof(T));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}
template <class T>
std::vector<T> from_bytes(const Bytes& bytes) {
    std::vector<T> samples(bytes.size() / sizeof(T));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    return samples;
}

// The pixels of row at the given indexes, one after another.
inline Bytes pick_pixels(const Bytes& row, std::size_t pixel_bytes,
                         std::initializer_list<std::size_t> indexes) {
    Bytes picked;
    for (std::size_t x : indexes) {
        const auto first = row.begin() + static_cast<long>(x * pixel_bytes);
        picked.insert(picked.end(), first, first + static_cast<long>(pixel_bytes));
    }
    return picked;
}

// numpy references, every job in one interpreter run: add() each job with its input, run(),
// then the outputs in the order added.
class NumpyJobs {
public:
    NumpyJobs() = default;
    NumpyJobs(const NumpyJobs&) = delete;
    NumpyJobs& operator=(const NumpyJobs&) = delete;
    ~NumpyJobs() {
        for (const std::string& path : paths_) {
            std::remove(path.c_str());
        }
    }

    // job: the command and its arguments before IN and OUT.
    void add(const std::string& job, const Bytes& input) {
        const std::string n = std::to_string(outputs_.size());
        const std::string in = scratch("numpy_in_" + n + ".raw");
        const std::string out = scratch("numpy_out_" + n + ".raw");
        codec_test::write_file(in, input);
        lines_ += job + " " + in + " " + out + "\n";
        paths_.insert(paths_.end(), {in, out});
        outputs_.push_back(out);
    }
    void run() {
        const std::string jobs = scratch("numpy_jobs.txt");
        codec_test::write_file(jobs, Bytes(lines_.begin(), lines_.end()));
        paths_.push_back(jobs);
        const char* root = std::getenv("MFP_SOURCE_DIR");
        codec_test::python(
            std::string(root != nullptr ? root : ".") + "/kel/src/core/scale/source/scale_numpy.py",
            {jobs});
    }
    Bytes output(std::size_t i) const { return codec_test::read_file(outputs_[i]); }

private:
    static std::string scratch(const std::string& name) { return codec_test::scratch(name); }

    std::string lines_;
    std::vector<std::string> paths_;
    std::vector<std::string> outputs_;
};

// A reader over rows in memory that counts what is asked of it.
class RowSource : public KEL_SrcBuffer {
public:
    RowSource(KEL_Manager& manager, Bytes data) : KEL_SrcBuffer(manager), data_(std::move(data)) {}
    ~RowSource() override = default;

    bool terminate() override { return true; }
    bool block_bytes(unsigned long n) override {
        block_ = n;
        return n != 0;
    }
    unsigned long block_bytes() const override { return block_; }
    const unsigned char* get(unsigned long* n) override {
        if (at_ + block_ > data_.size()) {
            return nullptr;
        }
        const unsigned char* block = data_.data() + at_;
        at_ += block_;
        ++gets;
        if (n != nullptr) {
            *n = block_;
        }
        return block;
    }
    bool get(unsigned char* mem, unsigned long* n) override {
        const unsigned char* block = get(n);
        if (block != nullptr) {
            std::memcpy(mem, block, block_);
        }
        return block != nullptr;
    }
    bool skip() override {
        if (at_ + block_ > data_.size()) {
            return false;
        }
        at_ += block_;
        ++skips;
        return true;
    }
    bool release() override {
        ++releases;
        return true;
    }

    int gets = 0;
    int skips = 0;
    int releases = 0;

private:
    Bytes data_;
    unsigned long block_ = 0;
    std::size_t at_ = 0;
};

}  // namespace kel::scale_test

namespace kel::scale_test {

// source rows (described by header) -> append -> memory sink.
inline codec_test::Result run(Job& job, const KEL_Header& header, const Bytes& input,
                              const std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>& append) {
    return codec_test::run(job, header, input, append);
}

// The same through Op(job).engine(upstream, args...).
template <class Op, class... Args>
codec_test::Result run_op(Job& job, const KEL_Header& header, const Bytes& input, Args... args) {
    return codec_test::run(job, header, input, [=](KEL_Manager& m, KEL_Engine* up) {
        return Op(m).engine(up, args...);
    });
}

// check(std::type_identity<T>{}) for each 8- and 16-bit integer sample type.
template <class Check>
void for_each_integer_sample(Check check) {
    check(std::type_identity<unsigned char>{});
    check(std::type_identity<char>{});
    check(std::type_identity<unsigned short>{});
    check(std::type_identity<short>{});
}

// A palette of entries RGB entries of 8 bits, values counting up.
inline void add_palette(KEL_Header& header, std::uint32_t entries) {
    KEL_Header::KEL_Palette palette(header.manager());
    palette.bits = 8;
    palette.channels = 3;
    palette.entries = entries;
    Bytes values(entries * 3);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<std::uint8_t>(i);
    }
    palette.value(values.data(), static_cast<unsigned>(values.size()));
    header.palette(palette);
    header.color_type(KEL_ColorType::s_rgb());
}

// Initiates a fresh E over src and dst with args; the engine is returned even when the
// initiation failed (result in ok), for the caller to destroy.
template <class E, class... Args>
E* initiated(KEL_Manager& job, const KEL_Header& header, KEL_SrcBuffer& src, KEL_DstBuffer& dst,
             bool& ok, Args... args) {
    E* engine = kel_construct<E>(job);
    ok = engine->initiate(&header, &src, &dst, args...);
    return engine;
}

}  // namespace kel::scale_test
