#pragma once

// Test only: pictures, a job over the fault-injecting memory, and a chain
// byte-array source -> operations -> a plain reader that keeps every byte the last engine
// gives out, padding bits included.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel::crop_test {

using Job =
    KEL_ManagerImpl<testing::FaultInjectingMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

struct Picture {
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    std::uint16_t bits = 8;
    std::uint16_t channels = 1;
    const KEL_DataType* type = KEL_DataType::u_integer_id;
    const KEL_ColorType* color = KEL_ColorType::none();
    const KEL_EncodeType* code = KEL_EncodeType::raw();
    // Raw rows, or the coded stream.
    std::vector<unsigned char> samples;

    std::uint64_t row_bytes() const { return (width * channels * bits + 7) / 8; }
    void describe(KEL_Header& header) const;
};

// Random bytes, padding bits of 1-bit rows included (they are set about half the time).
Picture random_picture(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                       std::uint16_t channels, const KEL_DataType* type, unsigned seed);

// Run-length lines of a width x height picture: each line its (start, end) pairs.
Picture run_length_picture(std::uint64_t width, std::uint64_t height,
                           const std::vector<std::vector<std::uint32_t>>& lines);

// A byte-array source of the picture in job.
KEL_Engine* source(Job& job, const Picture& picture);

struct Output {
    bool built = false;
    std::vector<unsigned char> bytes;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    unsigned int status = 0;
    std::string message;
    std::string file;
};

using Build = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*)>;

// Reads last's output to its end through a reader of blocks of block bytes (0: one row).
Output drain(Job& job, KEL_Engine* last, unsigned long block = 0);
// picture -> build -> drain, in a fresh job.
Output run(const Picture& picture, const Build& build);

// The 32-bit values of bytes (host order).
std::vector<std::uint32_t> words(const std::vector<unsigned char>& bytes);

// Runs the python3 helper of these tests (crop/source/kel_frame_numpy.py) with args.
std::string numpy(const std::vector<std::string>& args);
// A scratch path for this test process.
std::string scratch(const std::string& name);
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> read_file(const std::string& path);

}  // namespace kel::crop_test
