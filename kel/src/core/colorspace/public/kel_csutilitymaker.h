#pragma once

#include "kel/src/core/colorspace/public/kel_cspointconverter.h"
#include "kel/src/core/colorspace/public/kel_csutility.h"
#include "kel/src/framework/base/public/kel_colortype.h"

namespace kel {

// Plans the conversion of one pair of colour types at one sample size: decides the kind and
// fills the plan with the matrix, complement table or grid table it needs. T is unsigned char
// for 1- and 8-bit images and unsigned short for 16-bit images. Lives for one planning; its
// destructor releases the two XYZ converters and the plan with its tables.
template <class T>
class KEL_CsUtilityMaker : public KEL_Utility {
public:
    // step: the grid step (0.03125 for 33 points a channel); max: 255 or 65535.
    KEL_CsUtilityMaker(KEL_Manager& manager, const KEL_ColorType* src, const KEL_ColorType* dst,
                       unsigned long bits, double step, unsigned long max);
    ~KEL_CsUtilityMaker() override;
    KEL_CsUtilityMaker(const KEL_CsUtilityMaker&) = delete;
    KEL_CsUtilityMaker& operator=(const KEL_CsUtilityMaker&) = delete;

    // Fills the plan; false when memory ran out (the manager has recorded it) or no grid
    // table can be made for the channel counts. A failed matrix leaves it 0 x 0 and still
    // counts as planned.
    bool set_converter();
    const KEL_CsUtility& utility() const { return utility_; }

    // matrix_ = rows x columns coefficients, row-major.
    void create_matrix(const double* values, unsigned short rows, unsigned short columns);
    // Grid tables of an integer converter over three inputs, or four inputs with three outputs.
    bool make_dlut3x(const KEL_CsPointConverter<T>& converter, unsigned short outputs);
    bool make_dlut43(const KEL_CsPointConverter<T>& converter);
    // Through CIE XYZ: a 1-D table between two one-channel types, else a grid table.
    bool make_table_via_xyz();
    bool make_dlut_via_xyz();

private:
    bool plan_from_srgb();
    bool plan_from_gray();
    bool plan_from_lstar();
    bool plan_from_gray_reverse();
    bool plan_from_ycbcr();
    bool plan(std::uint32_t method, const KEL_ColorType* via = nullptr);
    bool plan_matrix(std::uint32_t method, const KEL_ColorType* via, const double* values,
                     unsigned short rows, unsigned short columns);
    // A 1-D table whose entry i is max_ - i in each of the channels.
    bool complement_table(unsigned long channels);
    bool make_integer_grid(const KEL_CsPointConverter<T>& converter, unsigned short inputs,
                           unsigned short outputs);

    KEL_CsUtility utility_;
    const KEL_ColorType* src_color_type_;
    const KEL_ColorType* dst_color_type_;
    unsigned long bits_;
    double step_;
    KEL_CsPointConverter<double>* to_xyz_ = nullptr;
    KEL_CsPointConverter<double>* from_xyz_ = nullptr;
    unsigned long max_;
};

extern template class KEL_CsUtilityMaker<unsigned char>;
extern template class KEL_CsUtilityMaker<unsigned short>;

}  // namespace kel
