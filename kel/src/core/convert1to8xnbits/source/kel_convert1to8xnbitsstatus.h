/*
 * Constants that let a recorded status name its origin. Each Site pairs a message text with a
 * source path, and the plain numbers after it are the lines used with that Site. All are inline
 * constexpr, so including the header in several sources defines them once.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the 1-bit expansion records: text, source path and line.
namespace kel::convert1to8xnbits_status {

using Site = KEL_StatusSite;

// The name prefix is the only tie between a line and its Site: front_ numbers belong with front,
// engine_ numbers with engine.
inline constexpr Site front{"KEL_Convert1To8xNBits::engine()",
                            "kel/src/core/convert1to8xnbits/source/kel_convert1to8xnbits"};
inline constexpr unsigned int front_no_input = 49;
inline constexpr unsigned int front_unsigned_bits = 78;
inline constexpr unsigned int front_signed_bits = 90;
inline constexpr unsigned int front_type = 93;

inline constexpr Site engine{"KEL_Convert1To8xNBitsEngine::initiate()",
                             "kel/src/core/convert1to8xnbits/source/kel_convert1to8xnbitsengine"};
inline constexpr unsigned int engine_version = 174;
inline constexpr unsigned int engine_source = 183;
inline constexpr unsigned int engine_values = 194;

}  // namespace kel::convert1to8xnbits_status
