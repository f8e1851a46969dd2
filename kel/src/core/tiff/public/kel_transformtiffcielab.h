#pragma once

namespace kel {

class KEL_Engine;
class KEL_Manager;

// TIFF CIELab pages store a* and b* as signed values; the library's "icc_lab" wants them
// offset by half the range. One look-up table per channel, L* passing unchanged.
class KEL_TransformTIFFCIELab {
public:
    // The look-up engine behind an 8- or 16-bit previous; null (nothing recorded) for other
    // sample sizes.
    static KEL_Engine* transform(KEL_Manager& manager, KEL_Engine* previous);
};

// The form of one sample type: unsigned char or unsigned short.
template <class T>
class KEL_TransformTIFFCIELab_T {
public:
    static KEL_Engine* transform(KEL_Manager& manager, KEL_Engine* previous);
};

}  // namespace kel
