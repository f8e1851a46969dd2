// plan (no files): the colour-conversion plan of every pair of colour types, one CSV line per
// (from, to, bits): from,to,bits,kind,via,lut_bytes,dlut_bytes; every pair at 8 and 16 bits,
// then the one-channel pairs at 1 bit.

#include <iostream>

#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"
#include "tools/kel-image/Chain.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

namespace {

using kel::KEL_ColorType;

// The array order is the order of the CSV lines, for from as for to: 12 types give 144 pairs, a
// type with itself included, at each of the two depths.
const KEL_ColorType* const planned_types[] = {
    KEL_ColorType::gray(),  KEL_ColorType::gray_reverse(), KEL_ColorType::lstar(),
    KEL_ColorType::s_rgb(), KEL_ColorType::adobe_rgb(),    KEL_ColorType::ycbcr(),
    KEL_ColorType::hsl(),   KEL_ColorType::icc_lab(),      KEL_ColorType::itu_lab(),
    KEL_ColorType::xyz(),   KEL_ColorType::cmy(),          KEL_ColorType::cmyk()};

// Paired only among themselves and without self pairs, so 3 * 2 = 6 lines at 1 bit follow the 288
// before them.
const KEL_ColorType* const one_bit_types[] = {KEL_ColorType::gray(), KEL_ColorType::gray_reverse(),
                                              KEL_ColorType::lstar()};

// T has to agree with bits: unsigned short for 16, unsigned char for 8 and 1. The limit of 65535
// or 255 is chosen from bits alone and does not look at T.
template <class T>
bool print_plan(Chain& chain, const KEL_ColorType* from, const KEL_ColorType* to,
                unsigned long bits) {
    kel::KEL_CsUtilityMaker<T> maker(chain.job(), from, to, bits, 0.03125,
                                     bits == 16 ? 65535 : 255);
    // The plan's fields are read only after set_converter() succeeds. A pair it refuses gets a
    // line on standard error and none in the CSV.
    if (!maker.set_converter()) {
        std::cerr << "kel-image plan: " << from->name() << " to " << to->name() << " at " << bits
                  << " bits not planned\n";
        return false;
    }
    const kel::KEL_CsUtility& plan = maker.utility();
    const KEL_ColorType* via = plan.via_color_type_;
    std::cout << from->name() << ',' << to->name() << ',' << bits << ',' << plan.method_ << ','
              << (via != nullptr ? via->name() : "none") << ',' << plan.lut_size_ << ','
              << plan.dlut_size_ << '\n';
    return true;
}

int plan(const CommandArgs&) {
    Chain chain;
    bool ok = true;
    for (unsigned long bits : {8ul, 16ul}) {
        for (const KEL_ColorType* from : planned_types) {
            for (const KEL_ColorType* to : planned_types) {
                // print_plan stands left of && so that it runs even after a failure; with ok
                // first, one unplanned pair would drop every line after it.
                ok = (bits == 16 ? print_plan<unsigned short>(chain, from, to, bits)
                                 : print_plan<unsigned char>(chain, from, to, bits)) &&
                     ok;
            }
        }
    }
    for (const KEL_ColorType* from : one_bit_types) {
        for (const KEL_ColorType* to : one_bit_types) {
            if (from != to) {
                ok = print_plan<unsigned char>(chain, from, to, 1) && ok;
            }
        }
    }
    // Reached only after all pairs were tried; the lines printed so far stay on standard output.
    if (!ok) {
        return chain.fail();
    }
    return finish(chain);
}

const CommandRegistration registration(
    "plan", "(no files): the colour-conversion plan of every pair, as CSV lines", &plan, false);

}  // namespace

}  // namespace kel_image
