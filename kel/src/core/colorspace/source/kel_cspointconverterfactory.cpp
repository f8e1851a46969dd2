/*
 * Maps a colour type to a new converter to or from XYZ. Both public methods pass their own list of
 * classes to one shared chain of comparisons, so the two directions support the same types. The
 * caller owns the result and releases it with kel_destroy; a type outside the chain, null
 * included, gives a null pointer that callers must check for.
 */
#include "kel/src/core/colorspace/public/kel_cspointconverterfactory.h"

#include "kel/src/core/colorspace/public/kel_csfromxyzconverters.h"
#include "kel/src/core/colorspace/public/kel_cstoxyzconverters.h"

namespace kel {

namespace {

// The converter of the first matching type, made in the manager's memory; the types are
// compared by identity in this order.
template <class Gray, class GrayRev, class Srgb, class Adobe, class Ycbcr, class Lstar,
          class IccLab, class ItuLab, class Hsl, class Cmy, class Cmyk>
KEL_CsPointConverter<double>* make_for(KEL_Manager& manager, const KEL_ColorType* type) {
    using C = KEL_ColorType;
    // The comparison is by address, so a type is recognised only through the object its accessor
    // returns.
    if (type == C::gray()) return kel_construct<Gray>(manager);
    if (type == C::gray_reverse()) return kel_construct<GrayRev>(manager);
    if (type == C::s_rgb()) return kel_construct<Srgb>(manager);
    if (type == C::adobe_rgb()) return kel_construct<Adobe>(manager);
    if (type == C::ycbcr()) return kel_construct<Ycbcr>(manager);
    if (type == C::lstar()) return kel_construct<Lstar>(manager);
    if (type == C::icc_lab()) return kel_construct<IccLab>(manager);
    if (type == C::itu_lab()) return kel_construct<ItuLab>(manager);
    if (type == C::hsl()) return kel_construct<Hsl>(manager);
    if (type == C::cmy()) return kel_construct<Cmy>(manager);
    if (type == C::cmyk()) return kel_construct<Cmyk>(manager);
    return nullptr;
}

}  // namespace

template <class T>
KEL_CsPointConverter<double>* KEL_CsPointConverterFactory<T>::create_toxyz_converter(
    const KEL_ColorType* type) const {
    // The classes must stand in the order of make_for's template parameters. All share one base,
    // so two swapped entries would still compile and give the wrong converter.
    return make_for<Gray2xyz<double>, Grayrev2xyz<double>, Srgb2xyz<double>, Adobergb2xyz<double>,
                    Ycbcr2xyz<double>, Lstar2xyz<double>, Icclab2xyz<double>, Itulab2xyz<double, T>,
                    Hsl2xyz<double>, Cmy2xyz<double>, Cmyk2xyz<double>>(manager(), type);
}

template <class T>
KEL_CsPointConverter<double>* KEL_CsPointConverterFactory<T>::create_fromxyz_converter(
    const KEL_ColorType* type) const {
    // Same order as above. Only the ITU-Lab entry depends on T; the others are the same class for
    // both sample types.
    return make_for<Xyz2gray<double>, Xyz2grayrev<double>, Xyz2srgb<double>, Xyz2adobergb<double>,
                    Xyz2ycbcr<double>, Xyz2lstar<double>, Xyz2icclab<double>, Xyz2itulab<double, T>,
                    Xyz2hsl<double>, Xyz2cmy<double>, Xyz2cmyk<double>>(manager(), type);
}

// The two sample types for which ITU-Lab converters are instantiated.
template class KEL_CsPointConverterFactory<unsigned char>;
template class KEL_CsPointConverterFactory<unsigned short>;

}  // namespace kel
