// The PPD option keywords of the image options: the 26 the panel asks the print dialog for and
// builds its constraint table from, and the 24 of them from which the product type follows.
#pragma once

#include <algorithm>
#include <array>

namespace imageoptions {

// These are the base spellings of the keywords. The image-options buttons pass a keyword through
// FixPPDKeywordAccordingToType before they look it up, so new code should not assume that a PPD
// contains exactly this text. The tables below hold pointers to these arrays and not copies.
inline constexpr char kColorMode[] = "ZRColorMode";
inline constexpr char kOutputMode[] = "ZROutputMode";
inline constexpr char kBrightness[] = "ZRBrightness";
inline constexpr char kRGBImageType[] = "ZRRGBImageType";
// One option with two lists, one on the panel and one in the adjustment window. Both mark this
// keyword, which is why OK in the window has to bring the panel's list into line.
inline constexpr char kRGBCorrection[] = "ZRRGBCorrection";
// The suffix belongs to the keyword. libcups compares option keywords as a whole, so
// "ZRCMYKCorrection" alone finds neither this option nor ZRCMYKCorrectionTarget.
inline constexpr char kCMYKCorrectionSTD[] = "ZRCMYKCorrectionSTD";
inline constexpr char kEngineScreen[] = "ZREngineScreen";
// This keyword, the next two and kRGBCorrection are the four whose marks Cancel puts back in the
// adjustment window.
inline constexpr char kRGBInputProfile[] = "ZRRGBInputProfile";
inline constexpr char kRGBGammaCorrection[] = "ZRRGBGammaCorrection";
inline constexpr char kColorTemperature[] = "ZRColorTemperature";
inline constexpr char kCMYKCorrectionTarget[] = "ZRCMYKCorrectionTarget";
inline constexpr char kColorBalanceAdjustment[] = "ZRColorBalanceAdjustment";
// The twelve density keywords run through Low, Mid and High, each in the order black, cyan,
// magenta, yellow. The product-type table repeats this order.
inline constexpr char kColorDensityBlackLow[] = "ZRColorDensityBlackLow";
inline constexpr char kColorDensityCyanLow[] = "ZRColorDensityCyanLow";
inline constexpr char kColorDensityMagentaLow[] = "ZRColorDensityMagentaLow";
inline constexpr char kColorDensityYellowLow[] = "ZRColorDensityYellowLow";
inline constexpr char kColorDensityBlackMid[] = "ZRColorDensityBlackMid";
inline constexpr char kColorDensityCyanMid[] = "ZRColorDensityCyanMid";
inline constexpr char kColorDensityMagentaMid[] = "ZRColorDensityMagentaMid";
inline constexpr char kColorDensityYellowMid[] = "ZRColorDensityYellowMid";
inline constexpr char kColorDensityBlackHigh[] = "ZRColorDensityBlackHigh";
inline constexpr char kColorDensityCyanHigh[] = "ZRColorDensityCyanHigh";
inline constexpr char kColorDensityMagentaHigh[] = "ZRColorDensityMagentaHigh";
inline constexpr char kColorDensityYellowHigh[] = "ZRColorDensityYellowHigh";
// This keyword and the next stay out of the product-type table, so they have no say in the product
// type. Either one makes the image settings button open the black-overprint window.
inline constexpr char kBlackOverprint[] = "ZRBlackOverprint";
inline constexpr char kInvalidateColorProfile[] = "ZRInvalidateColorProfile";

// The product-type keywords (arrayAllKeys), in this order.
inline constexpr std::array<const char*, 24> kProductTypeKeywords = {kColorMode,
                                                                     kOutputMode,
                                                                     kBrightness,
                                                                     kRGBImageType,
                                                                     kRGBCorrection,
                                                                     kCMYKCorrectionSTD,
                                                                     kEngineScreen,
                                                                     kRGBInputProfile,
                                                                     kRGBGammaCorrection,
                                                                     kColorTemperature,
                                                                     kCMYKCorrectionTarget,
                                                                     kColorBalanceAdjustment,
                                                                     kColorDensityBlackLow,
                                                                     kColorDensityCyanLow,
                                                                     kColorDensityMagentaLow,
                                                                     kColorDensityYellowLow,
                                                                     kColorDensityBlackMid,
                                                                     kColorDensityCyanMid,
                                                                     kColorDensityMagentaMid,
                                                                     kColorDensityYellowMid,
                                                                     kColorDensityBlackHigh,
                                                                     kColorDensityCyanHigh,
                                                                     kColorDensityMagentaHigh,
                                                                     kColorDensityYellowHigh};

// The panel's keywords (supportedPPDOptionKeys, xSetxppd): those and two more.
inline constexpr std::array<const char*, kProductTypeKeywords.size() + 2> kImageOptionKeywords =
    [] {
        // The braces set each entry to null first; before C++20, a constant expression could not
        // leave the array uninitialized.
        std::array<const char*, kProductTypeKeywords.size() + 2> keywords{};
        // Copying keeps both tables in step: a keyword added to the product-type table appears
        // here at the same index, and the size grows with it. std::copy can be used in a constant
        // expression from C++20 on.
        std::copy(kProductTypeKeywords.begin(), kProductTypeKeywords.end(), keywords.begin());
        // With 24 product-type keywords the two extra ones land at index 24 and 25, the last valid
        // positions. A third extra keyword needs the "+ 2" raised in both the declared type and
        // the local array.
        keywords[kProductTypeKeywords.size()] = kBlackOverprint;
        keywords[kProductTypeKeywords.size() + 1] = kInvalidateColorProfile;
        return keywords;
    }();

}  // namespace imageoptions
