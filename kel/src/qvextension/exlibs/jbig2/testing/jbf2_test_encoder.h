#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "kel/src/core/QVCCITT/testing/CcittPages.h"
#include "kel/src/qvextension/exlibs/jbig2/testing/jbf2_mq_encoder.h"

using Jbf2At = std::array<std::int8_t, 8>;

// The nominal AT pixels of each generic template.
Jbf2At jbf2_nominal_at(std::uint32_t gb_template);

// The page coded as a generic region with the MQ coder, one context per pixel formed from the
// template's pixel list; ends with the 0xFF 0xAC marker.
std::vector<std::uint8_t> jbf2_encode_generic(const qvccitt_testing::BitPage& page,
                                              std::uint32_t gb_template, bool tpgdon,
                                              const Jbf2At& at);

// The page coded as a refinement of the reference (same size and place), AT pixels
// (x1, y1, x2, y2) for template 0.
std::vector<std::uint8_t> jbf2_encode_refine(const qvccitt_testing::BitPage& page,
                                             const qvccitt_testing::BitPage& reference,
                                             std::uint32_t gr_template, bool tpgron,
                                             const std::array<std::int8_t, 4>& at);
// Into a shared encoder (symbols and text regions): the page as a refinement of the reference,
// whose pixel (x - dx, y - dy) stands under pixel (x, y); no TPGRON.
void jbf2_encode_refine_into(Jbf2MqEncoder& encoder, const qvccitt_testing::BitPage& page,
                             const qvccitt_testing::BitPage& reference, std::int32_t dx,
                             std::int32_t dy, std::uint32_t gr_template,
                             const std::array<std::int8_t, 4>& at);
// Into a shared encoder: the page as a generic region without TPGDON.
void jbf2_encode_generic_into(Jbf2MqEncoder& encoder, const qvccitt_testing::BitPage& page,
                              std::uint32_t gb_template, const Jbf2At& at);
std::vector<std::uint8_t> jbf2_refine_region_data(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t gr_template, bool tpgron,
                                                  const std::array<std::int8_t, 4>& at,
                                                  const std::vector<std::uint8_t>& coded);

// Gray values coded as Gray-code bit planes (most significant first) with one MQ encoder;
// cells marked in skip (same size, may be empty) are not coded.
std::vector<std::uint8_t> jbf2_encode_gray_planes(const std::vector<std::uint32_t>& values,
                                                  std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t depth, std::uint32_t gb_template,
                                                  const qvccitt_testing::BitPage& skip);
// A pattern dictionary's data: the patterns side by side coded with template 0.
std::vector<std::uint8_t> jbf2_pattern_dictionary_data(
    const std::vector<qvccitt_testing::BitPage>& patterns);

struct Jbf2HalftoneGrid {
    std::uint32_t width, height;  // the region
    std::uint32_t grid_width, grid_height;
    std::int32_t grid_x, grid_y;
    std::uint16_t step_x, step_y;
    bool enable_skip;
    std::uint8_t combop;
};
// A halftone region's data with arithmetic-coded planes.
std::vector<std::uint8_t> jbf2_halftone_region_data(const Jbf2HalftoneGrid& grid,
                                                    const std::vector<std::uint8_t>& coded);

// A segment header: referred segments, the retain bit of the segment itself (those of the
// referred segments are 0) and the page association.
struct Jbf2SegmentHeader {
    std::uint32_t number;
    std::uint8_t type;
    std::uint32_t page = 1;
    std::vector<std::uint32_t> referred = {};
    bool retain = false;
};
std::vector<std::uint8_t> jbf2_segment(const Jbf2SegmentHeader& header,
                                       const std::vector<std::uint8_t>& data);
// Embedded-stream segments: header (number, type, page 1, data length) and data.
std::vector<std::uint8_t> jbf2_segment(std::uint32_t number, std::uint8_t type,
                                       const std::vector<std::uint8_t>& data,
                                       const std::vector<std::uint8_t>& referred = {});
std::vector<std::uint8_t> jbf2_page_info_data(std::uint32_t width, std::uint32_t height);
// Region segment information, generic flags, AT pixels (arithmetic coding), then the data.
std::vector<std::uint8_t> jbf2_generic_region_data(std::uint32_t width, std::uint32_t height,
                                                   std::uint32_t gb_template, bool tpgdon, bool mmr,
                                                   const Jbf2At& at,
                                                   const std::vector<std::uint8_t>& coded);
// Page information, immediate regions (type and data) and end of page.
std::vector<std::uint8_t> jbf2_page_stream(
    std::uint32_t width, std::uint32_t height,
    const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& regions);
// Page information, one immediate generic region and end of page.
std::vector<std::uint8_t> jbf2_generic_page_stream(std::uint32_t width, std::uint32_t height,
                                                   const std::vector<std::uint8_t>& region);
void jbf2_put32(std::vector<std::uint8_t>& out, std::uint32_t value);
// The parts one after another (segments into a stream).
std::vector<std::uint8_t> jbf2_concat(std::initializer_list<std::vector<std::uint8_t>> parts);
