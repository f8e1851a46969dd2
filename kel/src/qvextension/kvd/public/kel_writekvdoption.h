/*
 * Carries the settings for one page of a KVD document, from its coder to its placement and zoom.
 * Setters store what they are given unchecked; is_valid judges the values together, and
 * KEL_WriteKVD asks it before building anything. Copies share the encoder pointer, so whoever made
 * the encoder keeps it alive while an option using it is in use, and destroys it.
 */
#pragma once

#include <cstdint>

#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

namespace kel {

// Page options of a KVD page: placement on the page and display zoom.
class KEL_WriteKVDOption {
public:
    // A KVD page takes the same coders as a PDF page.
    using EncodeMH = KEL_WritePDFOption::EncodeMH;
    using EncodeMMR = KEL_WritePDFOption::EncodeMMR;
    using EncodeAMF = KEL_WritePDFOption::EncodeAMF;

    KEL_WriteKVDOption() = default;
    KEL_WriteKVDOption(const KEL_WriteKVDOption&) = default;
    KEL_WriteKVDOption& operator=(const KEL_WriteKVDOption&) = default;
    virtual ~KEL_WriteKVDOption() = default;

    // Null, the default, makes KEL_WriteKVD choose an encoder from the source's header.
    KEL_Encode* encode() const { return encode_; }
    void encode(KEL_Encode* e) { encode_ = e; }
    std::uint32_t rotate_angle() const { return rotate_angle_; }
    void rotate_angle(std::uint32_t v) { rotate_angle_ = v; }
    std::uint32_t x_resolution() const { return x_resolution_; }
    void x_resolution(std::uint32_t v) { x_resolution_ = v; }
    std::uint32_t y_resolution() const { return y_resolution_; }
    void y_resolution(std::uint32_t v) { y_resolution_ = v; }
    std::uint32_t page_xdim() const { return page_xdim_; }
    void page_xdim(std::uint32_t v) { page_xdim_ = v; }
    std::uint32_t page_ydim() const { return page_ydim_; }
    void page_ydim(std::uint32_t v) { page_ydim_ = v; }
    std::int32_t x_offset() const { return x_offset_; }
    void x_offset(std::int32_t v) { x_offset_ = v; }
    std::int32_t y_offset() const { return y_offset_; }
    void y_offset(std::int32_t v) { y_offset_ = v; }
    std::int32_t x_margin() const { return x_margin_; }
    void x_margin(std::int32_t v) { x_margin_ = v; }
    std::int32_t y_margin() const { return y_margin_; }
    void y_margin(std::int32_t v) { y_margin_ = v; }
    double x_zoom() const { return x_zoom_; }
    void x_zoom(double v) { x_zoom_ = v; }
    double y_zoom() const { return y_zoom_; }
    void y_zoom(double v) { y_zoom_ = v; }

    // Limits can depend on more than one setting: a zoom of 400 is refused at 40 dpi but taken at
    // 50. A rotation of 270 is taken, 45 and 360 are not.
    bool is_valid() const;

private:
    KEL_Encode* encode_ = nullptr;  // not owned
    std::uint32_t rotate_angle_ = 0;
    // The thumbnail's size follows from these: 2480 pixels at 300 come to 103 at 12.5 per inch.
    std::uint32_t x_resolution_ = 300;
    std::uint32_t y_resolution_ = 300;
    std::uint32_t page_xdim_ = 0;
    std::uint32_t page_ydim_ = 0;
    std::int32_t x_offset_ = 0;
    std::int32_t y_offset_ = 0;
    std::int32_t x_margin_ = 0;
    std::int32_t y_margin_ = 0;
    double x_zoom_ = 100.0;
    double y_zoom_ = 100.0;
};

}  // namespace kel
