#pragma once

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_writejpegoption.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_JFIFInfo;
class KEL_OutputStorage;

// Baseline settings of a JFIF file plus its resolution in dots per inch.
class KEL_WriteJFIFOption : public KEL_WriteJPEGOption {
public:
    // Quality 75 and the information's sampling and resolution.
    explicit KEL_WriteJFIFOption(const KEL_JFIFInfo& info);
    KEL_WriteJFIFOption(unsigned int quality, KEL_JPEGTypes::JPEG_SubSampling subsampling,
                        std::uint16_t x_resolution, std::uint16_t y_resolution)
        : KEL_WriteJPEGOption(quality, subsampling, 0, false),
          x_resolution_(x_resolution),
          y_resolution_(y_resolution) {}
    ~KEL_WriteJFIFOption() override = default;
    KEL_WriteJFIFOption(const KEL_WriteJFIFOption& other) = default;
    KEL_WriteJFIFOption& operator=(const KEL_WriteJFIFOption& other) = default;

    std::uint16_t x_resolution() const { return x_resolution_; }
    std::uint16_t y_resolution() const { return y_resolution_; }
    void x_resolution(std::uint16_t value) { x_resolution_ = value; }
    void y_resolution(std::uint16_t value) { y_resolution_ = value; }

private:
    std::uint16_t x_resolution_;
    std::uint16_t y_resolution_;
};

// Writes raw 8-bit gray or YCbCr rows as a JFIF stream into an output storage.
class KEL_WriteJFIF : public KEL_EngineCreator {
public:
    explicit KEL_WriteJFIF(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteJFIF() override = default;
    static KEL_WriteJFIF* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteJFIF>(manager);
    }

    // The registered writer (an engine without output), or null.
    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_OutputStorage* storage,
                               const KEL_WriteJFIFOption& option);
};

}  // namespace kel
