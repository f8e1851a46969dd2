#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// A page with its bitmap; the page information, profiles and extension segments' contents.
struct JBF2Page;
struct JBF2PageInfo;
struct JBF2Profile;
struct JBF2Extension;

inline constexpr std::uint32_t jbf2_unknown_height = 0xFFFFFFFF;

JBF2PageInfo* jbf2_pageinfo_new(JBF2Error* owner) noexcept;
void jbf2_pageinfo_free(JBF2PageInfo* info) noexcept;
// Width, height, resolutions, flags and striping of a page information segment.
void jbf2_pageinfo_read(JBF2PageInfo* info, JBF2Io* io) noexcept;

JBF2Page* jbf2_page_new(JBF2Error* owner, std::uint32_t number) noexcept;
// With its bitmap.
void jbf2_page_free(JBF2Page* page) noexcept;
// Sets the page up from its page information: flags, height, a new bitmap in the default
// pixel. A page of unknown height that is not striped records error 9 and gets no bitmap.
void jbf2_page_read_info(JBF2Page* page, const JBF2PageInfo* info) noexcept;
// The first row of the next stripe; a page of unknown height grows its bitmap to row + the
// maximum stripe size.
void jbf2_page_set_nextrow(JBF2Page* page, std::uint32_t row) noexcept;
std::uint32_t jbf2_page_number(const JBF2Page* page) noexcept;
bool jbf2_page_is_lossless(const JBF2Page* page) noexcept;
bool jbf2_page_may_refine(const JBF2Page* page) noexcept;
std::uint32_t jbf2_page_default_pixel(const JBF2Page* page) noexcept;
bool jbf2_page_require_aux_buffer(const JBF2Page* page) noexcept;
bool jbf2_page_operator_override(const JBF2Page* page) noexcept;
bool jbf2_page_striped(const JBF2Page* page) noexcept;
std::uint32_t jbf2_page_max_stripe_size(const JBF2Page* page) noexcept;
JBF2Bitmap* jbf2_page_get_bitmap(const JBF2Page* page) noexcept;
std::uint32_t jbf2_page_get_nextrow(const JBF2Page* page) noexcept;
// The declared height, or the next row while the height is unknown.
std::uint32_t jbf2_page_get_height(const JBF2Page* page) noexcept;
bool jbf2_page_can_purge(const JBF2Page* page) noexcept;
void jbf2_page_set_purge(JBF2Page* page, bool purge) noexcept;

JBF2Profile* jbf2_profile_new(JBF2Error* owner) noexcept;
void jbf2_profile_free(JBF2Profile* profile) noexcept;
// A 32-bit count, then that many 32-bit words, stored as they arrive.
void jbf2_profile_read(JBF2Profile* profile, JBF2Io* io) noexcept;
std::uint32_t jbf2_profile_count(const JBF2Profile* profile) noexcept;
std::uint32_t jbf2_profile_nth(const JBF2Profile* profile, std::uint32_t i) noexcept;

JBF2Extension* jbf2_extension_new(JBF2Error* owner) noexcept;
void jbf2_extension_free(JBF2Extension* extension) noexcept;
// The type, then data_length - 4 bytes; data of a necessary extension records error 15.
void jbf2_extension_read(JBF2Extension* extension, std::uint32_t data_length, JBF2Io* io) noexcept;
std::uint32_t jbf2_extension_type(const JBF2Extension* extension) noexcept;
std::uint32_t jbf2_extension_length(const JBF2Extension* extension) noexcept;
const std::uint8_t* jbf2_extension_get_data(const JBF2Extension* extension) noexcept;
bool jbf2_extension_is_necessary(const JBF2Extension* extension) noexcept;
bool jbf2_extension_is_dependent(const JBF2Extension* extension) noexcept;
bool jbf2_extension_is_reserved(const JBF2Extension* extension) noexcept;
