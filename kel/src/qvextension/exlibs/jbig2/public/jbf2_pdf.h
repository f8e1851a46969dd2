#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_error.h"

// The decoder of JBIG2 data as PDF embeds it: optional global segments and the segments of
// one page, decoded into one bitmap whose rows are then read. Every function ignores a null
// decoder.
struct JBF2Pdf;

// The user's input: length > 0 with a buffer reads exactly length bytes, without a buffer
// skips them; length 0 asks whether input is left (buffer points to a 32-bit flag, 0, that
// the callback sets to 1 at the end). A callback that cannot deliver records error 16 with
// jbf2_pdf_set_errno.
using JBF2PdfCallback = void (*)(JBF2Pdf* decoder, void* buffer, std::uint32_t length, void* user);

// Null when any allocation fails.
JBF2Pdf* jbf2_pdf_new() noexcept;
void jbf2_pdf_free(JBF2Pdf* decoder) noexcept;
JBF2Pdf* jbf2_pdf_set_callback(JBF2Pdf* decoder, JBF2PdfCallback callback, void* user) noexcept;
// Replaces the global segments with those read from the callback.
void jbf2_pdf_decode_global_cb(JBF2Pdf* decoder) noexcept;
// The same from [data, data + size); nothing for null data.
void jbf2_pdf_decode_global(JBF2Pdf* decoder, const std::uint8_t* data,
                            std::uint32_t size) noexcept;
void jbf2_pdf_purge_global(JBF2Pdf* decoder) noexcept;
// Drops the previous page and decodes a page stream from the callback.
void jbf2_pdf_decode_bitmap_cb(JBF2Pdf* decoder) noexcept;
void jbf2_pdf_decode_bitmap(JBF2Pdf* decoder, const std::uint8_t* data,
                            std::uint32_t size) noexcept;
void jbf2_pdf_purge_bitmap(JBF2Pdf* decoder) noexcept;
// The result page: the first page numbered 1, else the last page; 0 without one.
std::uint32_t jbf2_pdf_get_width(const JBF2Pdf* decoder) noexcept;
std::uint32_t jbf2_pdf_get_height(const JBF2Pdf* decoder) noexcept;
// (width + 7) / 8 bytes, leftmost pixel in the most significant bit, 1 = black, padding 0;
// null for a row not below the bitmap's height or without bitmap.
const std::uint8_t* jbf2_pdf_get_line(const JBF2Pdf* decoder, std::int32_t row) noexcept;
// 1 for a null decoder.
std::int32_t jbf2_pdf_get_errno(const JBF2Pdf* decoder) noexcept;
// 0 clears the error number; another number is recorded only while none is.
void jbf2_pdf_set_errno(JBF2Pdf* decoder, std::int32_t number) noexcept;
