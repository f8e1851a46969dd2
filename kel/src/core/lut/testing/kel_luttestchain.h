#pragma once

// Test only: images and tables for the LUT tests, and a job that runs
// byte-array source -> KEL_Lut -> byte-array sink.

#include <cstdint>
#include <string>
#include <vector>

#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/framework/testing/kel_faultinjectingmemorymanager.h"

namespace kel::lut_test {

using Job =
    KEL_ManagerImpl<testing::FaultInjectingMemoryManager, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

struct Picture {
    std::uint64_t width = 1;
    std::uint64_t height = 1;
    std::uint16_t bits = 8;
    std::uint16_t channels = 1;
    const KEL_DataType* type = KEL_DataType::u_integer_id;
    const KEL_ColorType* color = KEL_ColorType::none();
    std::vector<unsigned char> samples;

    std::uint64_t row_bytes() const { return (width * channels * bits + 7) / 8; }
    void describe(KEL_Header& header) const;
};

// A picture of random samples; 8- and 16-bit ones begin with every extreme value.
Picture random_picture(std::uint64_t width, std::uint64_t height, std::uint16_t bits,
                       std::uint16_t channels, const KEL_DataType* type, unsigned seed);

// channels tables of 2^source_bits random entries of bits bits and the given type (finite
// values for floating tables).
std::vector<unsigned char> random_table(std::uint16_t bits, const KEL_DataType* type,
                                        std::uint16_t channels, std::uint16_t source_bits,
                                        unsigned seed);

void describe(KEL_LutData& lut, std::uint16_t bits, std::uint16_t channels, std::uint32_t entries,
              const KEL_DataType* type);

struct Output {
    bool built = false;
    std::vector<unsigned char> bytes;
    std::uint16_t bits = 0;
    const KEL_DataType* type = nullptr;
    const KEL_ColorType* color = nullptr;
    unsigned int status = 0;
    std::string message;
};

// The picture through KEL_Lut with lut and color. The record is cleared and overwritten
// right after engine() returns, before the chain runs.
Output run(const Picture& picture, KEL_LutData& lut, const KEL_ColorType* color);

}  // namespace kel::lut_test
