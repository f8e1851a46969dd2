#pragma once

// What the encode engine and the storage writer do alike to set the codec's encoder up.

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_encodejpegoption.h"
#include "kel/src/core/qvjpeg/public/qvjpeg_records.h"

namespace kel {

class KEL_Header;
class KEL_SrcBuffer;

// Raw 8- or 16-bit gray or three-channel rows of at most 65535 x 65535, integer samples, no
// palette.
bool kel_jpeg_accepts_input(const KEL_Header* header);

// The encoder over funcs; null after a status with text.
qvjpeg_info* kel_jpeg_create_encoder(KEL_Manager& manager, const qvjpeg_write_funcs& funcs,
                                     const qvjpeg_allocator* allocator, void* user,
                                     const char* text);

// Baseline coding of header's rows with the settings; failures recorded with text.
bool kel_jpeg_init_baseline(KEL_Manager& manager, qvjpeg_info* context, const KEL_Header* header,
                            const KEL_BaselineJPEGSettings& settings, const char* text);

// Lossless coding of header's rows with the settings; failures recorded with text.
bool kel_jpeg_init_lossless(KEL_Manager& manager, qvjpeg_info* context, const KEL_Header* header,
                            const KEL_LosslessJPEGSettings& settings, const char* text);

// What one step of an encoder did with the next input row.
enum class KEL_JPEGRowStep { coded, no_input, failed };

// Takes the next input row, codes it and releases it; a refusal of the codec is recorded
// with text.
KEL_JPEGRowStep kel_jpeg_code_row(KEL_Manager& manager, qvjpeg_info* context, KEL_SrcBuffer* src,
                                  const char* text);

// Reports the result of the codec's end: a complete stream's failure with execute_text; a
// stream whose input ended early (nothing coded, or a height the codec could not rewrite) is
// a short page, the warning 0x40400000 with terminate_text. True for a clean complete stream.
bool kel_jpeg_report_end(KEL_Manager& manager, int ended, bool complete, bool rows_coded,
                         const char* execute_text, const char* terminate_text);

}  // namespace kel
