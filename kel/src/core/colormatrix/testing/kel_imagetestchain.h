#pragma once

// Test only: a job that runs byte-array source -> operations under test -> byte-array sink,
// and what came out of it.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel::image_test {

using Job =
    KEL_ManagerImpl<testing::FaultInjectingMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

struct Image {
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    std::uint16_t bits = 8;
    std::uint16_t channels = 1;
    const KEL_DataType* type = KEL_DataType::u_integer_id;
    const KEL_ColorType* color = KEL_ColorType::none();
    std::vector<unsigned char> bytes;

    std::uint64_t row_bytes() const { return (width * channels * bits + 7) / 8; }
    void describe(KEL_Header& header) const;
};

template <class T>
std::vector<unsigned char> as_bytes(const std::vector<T>& samples) {
    std::vector<unsigned char> bytes(samples.size() * sizeof(T));
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    }
    return bytes;
}

template <class T>
std::vector<T> as_samples(const std::vector<unsigned char>& bytes) {
    std::vector<T> samples(bytes.size() / sizeof(T));
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(T));
    }
    return samples;
}

struct Outcome {
    bool built = false;
    // The operation handed back its input.
    bool passed_through = false;
    Image image;
    unsigned int status = 0;
    std::string message;
    std::string file;
    unsigned int line = 0;
};

// Appends engines to previous (null for a source) and returns the last one.
using Build = std::function<KEL_Engine*(Job& job, KEL_Engine* previous)>;

// input through build; without input (a source operation) build gets null. The output goes
// through the memory sink, which clears 1-bit padding, or with raw_reader through a plain
// reader, which hands over the rows as the engine wrote them.
Outcome run(const Image* input, const Build& build, bool raw_reader = false);

}  // namespace kel::image_test
