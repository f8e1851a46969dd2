#pragma once

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_jpeginfo.h"

namespace kel {

// A JFIF stream: JPEG with the APP0 "JFIF" segment, 8-bit gray or YCbCr samples and a
// resolution.
class KEL_JFIFInfo : public KEL_JPEGInfo {
public:
    explicit KEL_JFIFInfo(KEL_Manager& manager) : KEL_JPEGInfo(manager) {}
    ~KEL_JFIFInfo() override = default;

    static KEL_JFIFInfo* create(KEL_Manager& manager) {
        return kel_construct<KEL_JFIFInfo>(manager);
    }

    static const char* const string_;
    const char* string() const override { return string_; }
    // The JPEG load, then the JFIF checks; a stream that is no JFIF leaves the storage where
    // it was, without a status of its own.
    bool load_info(KEL_InputStorage* storage) override;
    // The JPEG fields, then the resolution of the APP0 segment; false without one.
    bool update() override;

    // Dots per inch; 0 when the file gives no usable value.
    std::uint32_t x_resolution() const { return x_resolution_; }
    std::uint32_t y_resolution() const { return y_resolution_; }
    void x_resolution(std::uint32_t value) { x_resolution_ = value; }
    void y_resolution(std::uint32_t value) { y_resolution_ = value; }

private:
    std::uint32_t x_resolution_ = 0;
    std::uint32_t y_resolution_ = 0;
};

}  // namespace kel
