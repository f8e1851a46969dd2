/*
 * Computes reference results for colour conversion, pixel by pixel, following the stages the
 * planner chose. reference() picks the sample type from the bit width, convert_all plans once and
 * runs each pixel, and Reference::convert branches on the plan's method. Tables and matrices are
 * taken from the plan itself, but where the plan holds a grid the converters run on the exact
 * pixel, so no interpolation error enters the result. Plans that pass through hsl with a further
 * stage own a second Reference for that stage.
 */
#include "kel/src/core/colorspace/testing/kel_colorspacereference.h"

#include <algorithm>
#include <memory>

#include "kel/src/core/colorspace/public/kel_cshslconverters.h"
#include "kel/src/core/colorspace/public/kel_csintconverters.h"
#include "kel/src/core/colorspace/public/kel_cspointconverterfactory.h"
#include "kel/src/core/colorspace/public/kel_csutilitymaker.h"

namespace kel::colorspace_test {

namespace {

using C = KEL_ColorType;

// Expects v already scaled to the sample range, and clips before rounding halves up.
unsigned to_sample(double v, double max) {
    return v <= 0 ? 0u : v >= max ? static_cast<unsigned>(max) : static_cast<unsigned>(v + 0.5);
}

// One pixel through the plan of (from, to) at sample type T.
template <class T>
class Reference {
public:
    Reference(KEL_Manager& manager, const C* from, const C* to, unsigned bits)
        : manager_(manager),
          from_(from),
          to_(to),
          max_(bits == 16 ? 65535.0 : 255.0),
          planner_(manager, from, to, bits, 0.03125, static_cast<unsigned long>(max_)) {
        // Must run before method_ and via_color_type_ are read, as the planning fills them in.
        planned_ = planner_.set_converter();
        const KEL_CsUtility& plan = planner_.utility();
        // The hsl step comes first here, so the second plan covers the rest, from the via type to
        // the target. In the other case it covers the way from the source to the via type.
        if (plan.method_ == KEL_CsUtility::ptop_colorspace) {
            second_ = std::make_unique<Reference>(manager, plan.via_color_type_, to, bits);
        } else if (plan.method_ == KEL_CsUtility::colorspace_ptop) {
            second_ = std::make_unique<Reference>(manager, from, plan.via_color_type_, bits);
        }
    }

    bool planned() const { return planned_; }
    std::uint32_t kind() const { return planner_.utility().method_; }

    void convert(const unsigned* in, unsigned* out) const {
        const KEL_CsUtility& plan = planner_.utility();
        // Holds the pixel between two stages, in the via type's channels; four entries are enough
        // for the types handled here.
        unsigned middle[4] = {};
        switch (plan.method_) {
            case KEL_CsUtility::lut:
                return table(in, out, to_->channels());
            case KEL_CsUtility::matrix:
                return matrix(in, out, from_, to_);
            case KEL_CsUtility::matrix_lut:
                matrix(in, middle, from_, plan.via_color_type_);
                return table(middle, out, to_->channels());
            case KEL_CsUtility::lut_matrix:
                table(in, middle, plan.via_color_type_->channels());
                return matrix(middle, out, plan.via_color_type_, to_);
            case KEL_CsUtility::ptop:
                return hsl(from_, in, out);
            case KEL_CsUtility::ptop_colorspace:
                hsl(from_, in, middle);
                return second_->convert(middle, out);
            case KEL_CsUtility::colorspace_ptop:
                second_->convert(in, middle);
                return hsl(plan.via_color_type_, middle, out);
            case KEL_CsUtility::special:
                // One source sample is copied unchanged to three outputs.
                out[0] = out[1] = out[2] = in[0];
                return;
            default:
                // What remains is the grid kind, evaluated directly instead of looked up.
                return grid(in, out);
        }
    }

private:
    void table(const unsigned* in, unsigned* out, unsigned channels) const {
        const KEL_CsUtility& plan = planner_.utility();
        const T* lut = reinterpret_cast<const T*>(plan.lut_);
        const std::uint64_t entries = plan.lut_entries_;
        for (unsigned c = 0; c < channels; ++c) {
            // Each output reads the input of the same channel, and the tables follow each other:
            // at 16 bits channel 1 with sample 5 is entry 65541. A sample must be below entries.
            out[c] = lut[c * entries + in[c]];
        }
    }

    // from and to are the ends of the matrix stage, which in two-stage plans differ from from_ and
    // to_; they decide whether a chroma offset applies.
    void matrix(const unsigned* in, unsigned* out, const C* from, const C* to) const {
        const KEL_Matrix<double>& m = planner_.utility().matrix_;
        const double half = max_ == 255.0 ? 128.0 : 32768.0;
        for (std::uint32_t i = 0; i < m.rows(); ++i) {
            double sum = 0;
            for (std::uint32_t j = 0; j < m.columns(); ++j) {
                // Cb and Cr are stored around the middle of the range, so the offset comes off
                // before the multiplication; Y, at index 0, has none.
                const double pre = from == C::ycbcr() && j > 0 ? -half : 0.0;
                sum += m(i, j) * (in[j] + pre);
            }
            // Added before rounding and clipping: a chroma sum of -20.3 becomes 107.7 and is
            // stored as 108, where clipping first would lose it.
            if (from != C::ycbcr() && to == C::ycbcr() && i > 0) {
                sum += half;
            }
            out[i] = to_sample(sum, max_);
        }
    }

    void hsl(const C* from, const unsigned* in, unsigned* out) const {
        T src[3] = {T(in[0]), T(in[1]), T(in[2])};
        T dst[3];
        // The source type alone picks the direction: s_rgb goes to hsl, and any other source is
        // read as hsl.
        if (from == C::s_rgb()) {
            Rgb2hslINT<T, double>(manager_).convert(src, dst);
        } else {
            Hsl2rgbINT<T, double>(manager_).convert(src, dst);
        }
        std::copy(dst, dst + 3, out);
    }

    void grid(const unsigned* in, unsigned* out) const {
        const unsigned n = from_->channels();
        // These two pairs bypass XYZ and use the integer converters, like the grids built by
        // make_integer_grid.
        if ((from_ == C::cmyk() && to_ == C::s_rgb()) ||
            (from_ == C::s_rgb() && to_ == C::cmyk())) {
            // Both colour types have at most four channels.
            T src[4] = {};
            T dst[4] = {};
            std::copy(in, in + std::min(n, 4u), src);
            if (from_ == C::cmyk()) {
                Cmyk2rgbINT<T>(manager_).convert(src, dst);
            } else {
                Rgb2cmykINT<T>(manager_).convert(src, dst);
            }
            std::copy(dst, dst + std::min<unsigned>(to_->channels(), 4), out);
            return;
        }
        double values[4];
        for (unsigned k = 0; k < 4; ++k) {
            // Keeps the index inside the pixel: a one-channel sample fills all positions, and with
            // three channels position 3 repeats channel 2 instead of reading the next pixel.
            values[k] = in[n == 1 ? 0 : std::min(k, n - 1)] / max_;
        }
        KEL_CsPointConverterFactory<T> factory(manager_);
        if (from_ != C::xyz()) {
            KEL_CsPointConverter<double>* to_xyz = factory.create_toxyz_converter(from_);
            // Converts in place: up to four inputs become X, Y and Z in the same array. The
            // converter belongs to this function and is handed back with destroy().
            to_xyz->convert(values, values);
            to_xyz->destroy();
        }
        if (to_ != C::xyz()) {
            KEL_CsPointConverter<double>* from_xyz = factory.create_fromxyz_converter(to_);
            from_xyz->convert(values, values);
            from_xyz->destroy();
        }
        for (unsigned c = 0; c < to_->channels(); ++c) {
            out[c] = to_sample(max_ * values[c], max_);
        }
    }

    KEL_Manager& manager_;
    const C* from_;
    const C* to_;
    double max_;
    KEL_CsUtilityMaker<T> planner_;
    bool planned_ = false;
    // The other plan of a two-stage hsl route.
    std::unique_ptr<Reference> second_;
};

template <class T>
std::vector<unsigned> convert_all(KEL_Manager& manager, const C* from, const C* to, unsigned bits,
                                  const std::vector<unsigned>& pixels, std::uint32_t& kind) {
    const Reference<T> reference(manager, from, to, bits);
    kind = reference.kind();
    const unsigned n = from->channels(), d = to->channels();
    // Only whole pixels count: eight cmyk samples are two pixels and give six samples for a
    // three-channel target.
    std::vector<unsigned> out(pixels.size() / n * d);
    for (std::size_t p = 0; p < pixels.size() / n; ++p) {
        reference.convert(&pixels[p * n], &out[p * d]);
    }
    return out;
}

}  // namespace

const std::vector<const KEL_ColorType*>& convertible_types() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<const C*> types = {
        C::gray(), C::gray_reverse(), C::lstar(),   C::s_rgb(), C::adobe_rgb(), C::ycbcr(),
        C::hsl(),  C::icc_lab(),      C::itu_lab(), C::xyz(),   C::cmy(),       C::cmyk()};
    return types;
}

std::vector<unsigned> reference(KEL_Manager& manager, const C* from, const C* to, unsigned bits,
                                const std::vector<unsigned>& pixels, std::uint32_t& kind) {
    // Any width other than 16 runs with 8-bit samples and a maximum of 255, though the planner
    // still receives the given width.
    if (bits == 16) {
        return convert_all<unsigned short>(manager, from, to, bits, pixels, kind);
    }
    return convert_all<unsigned char>(manager, from, to, bits, pixels, kind);
}

}  // namespace kel::colorspace_test
