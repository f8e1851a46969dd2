#pragma once

#include "kel/src/core/jpeg/public/kel_encodejpegoption.h"

namespace kel {

class KEL_JPEGInfo;

// Baseline settings of the storage writer; a plain value.
class KEL_WriteJPEGOption : public KEL_BaselineJPEGSettings {
public:
    KEL_WriteJPEGOption(unsigned int quality, KEL_JPEGTypes::JPEG_SubSampling subsampling,
                        int restart, bool optimize)
        : KEL_BaselineJPEGSettings(quality, subsampling, restart, optimize) {}
    // The sampling of info's stream.
    KEL_WriteJPEGOption(const KEL_JPEGInfo& info, unsigned int quality, int restart, bool optimize);
    ~KEL_WriteJPEGOption() override = default;
    KEL_WriteJPEGOption(const KEL_WriteJPEGOption& other) = default;
    KEL_WriteJPEGOption& operator=(const KEL_WriteJPEGOption& other) {
        assign(other);
        return *this;
    }
};

// Lossless settings of the storage writer; a plain value.
class KEL_WriteLosslessJPEGOption : public KEL_LosslessJPEGSettings {
public:
    KEL_WriteLosslessJPEGOption(bool optimize, int restart, std::uint16_t precision)
        : KEL_LosslessJPEGSettings(optimize, restart, precision) {}
};

}  // namespace kel
