/*
 * Gives each recording function a Site with its message text and path, and names the line numbers
 * reported with it. The numbers are fixed constants, so they do not follow the code when it moves.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the constant-colour module records: text, source path and lines.
namespace kel::constantcolor_status {

using Site = KEL_StatusSite;

inline constexpr Site raw{"KEL_ConstantColorRaw::engine()",
                          "kel/src/core/constantcolor/source/kel_constantcolorraw"};
// Serves two cases: a signed value out of range, and a signed request for 2 or 4 bits.
inline constexpr unsigned int raw_signed_range = 125;
inline constexpr unsigned int raw_unsigned_range = 206;

inline constexpr Site engine{"KEL_ConstantColorRawEngine::initiate()",
                             "kel/src/core/constantcolor/source/kel_constantcolorrawengine_templ"};
inline constexpr unsigned int engine_version = 43;
inline constexpr unsigned int engine_encoding = 52;
inline constexpr unsigned int engine_entries = 59;

inline constexpr Site bytes_engine{
    "KEL_ConstantColorRaw8xNBitsEngine::initiate()",
    "kel/src/core/constantcolor/source/kel_constantcolorraw8xnbitsengine_templ"};
inline constexpr unsigned int bytes_version = 44;
inline constexpr unsigned int bytes_bits = 53;
// Covers a data type that differs from T as well as a depth that differs from T's size.
inline constexpr unsigned int bytes_type = 87;

inline constexpr Site packed_engine{
    "KEL_ConstantColorRaw2xNBitsEngine::initiate()",
    "kel/src/core/constantcolor/source/kel_constantcolorraw2xnbitsengine_templ"};
inline constexpr unsigned int packed_version = 46;
inline constexpr unsigned int packed_bits = 55;
inline constexpr unsigned int packed_type = 68;

inline constexpr Site bit_engine{
    "KEL_ConstantColorRaw1Engine::initiate()",
    "kel/src/core/constantcolor/source/kel_constantcolorraw1engine_templ"};
inline constexpr unsigned int bit_version = 43;
// One number stands for both a wrong depth and a wrong data type, which the packed engine reports
// separately.
inline constexpr unsigned int bit_layout = 52;

}  // namespace kel::constantcolor_status
