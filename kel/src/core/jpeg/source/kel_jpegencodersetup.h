#pragma once

// What the encode engine and the storage writer do alike to set the codec's encoder up.

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_encodejpegoption.h"
#include "kel/src/core/qvjpeg/public/qvjpeg_records.h"

namespace kel {

class KEL_Header;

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

}  // namespace kel
