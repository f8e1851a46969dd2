#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/framework/container/public/kel_matrix.h"

namespace kel {

// The plan of one colour conversion, filled by KEL_CsUtilityMaker and read by the engines that
// carry it out: the kind and what that kind needs. The tables are in the manager's memory and
// freed with the plan.
class KEL_CsUtility : public KEL_Utility {
public:
    // Values of method_.
    enum Method : std::uint32_t {
        lut = 0,              // lut_, one table per target channel
        matrix = 1,           // matrix_
        dlut = 2,             // dlut_
        matrix_lut = 3,       // matrix_ into via_color_type_, then lut_
        lut_matrix = 4,       // lut_ into via_color_type_, then matrix_
        rewrite_not = 5,      // relabel, then invert every sample
        ptop = 6,             // point-to-point
        rewrite = 7,          // relabel
        ptop_colorspace = 8,  // point-to-point into via_color_type_, then plan again
        colorspace_ptop = 9,  // plan into via_color_type_, then point-to-point
        special = 10,         // gray to s_rgb by replicating the sample
    };

    // Grid points per input channel of every grid table.
    static constexpr std::uint16_t grids_1d_ = 33;

    explicit KEL_CsUtility(KEL_Manager& manager) : KEL_Utility(manager), matrix_(manager) {}
    ~KEL_CsUtility() override;

    // A channel-major table of 2^bits entries per channel; true when the memory was given. A
    // table already held is not freed.
    bool malloc_lut(unsigned long bits, unsigned long channels);
    // A grid table of 33^inputs points of outputs samples; true when the memory was given.
    bool malloc_dlut(unsigned long bits, unsigned short inputs, unsigned short outputs);
    void free_lut();
    void free_dlut();

    std::uint32_t method_ = dlut;
    unsigned char* lut_ = nullptr;  // samples of the plan's sample type
    std::uint64_t lut_entries_ = 0;
    std::uint64_t lut_size_ = 0;
    unsigned char* dlut_ = nullptr;
    std::uint64_t dlut_points_ = 0;
    std::uint64_t dlut_size_ = 0;
    KEL_Matrix<double> matrix_;
    const KEL_ColorType* via_color_type_ = nullptr;
};

}  // namespace kel
