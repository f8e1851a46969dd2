/*
 * Keeps the reported places of the palette expansion as constants, apart from the code that fails.
 * An engine picks one, calls refuse() on it with its manager and an error code, and returns the
 * result as its own failure. The numbers are written out here, so moving code in an engine does
 * not change what is reported.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the palette expansion records: text, source path and line.
namespace kel::applypalette_status {

using Site = KEL_StatusLine;

inline constexpr Site front{
    {"KEL_ApplyPalette::engine()", "kel/src/core/applypalette/source/kel_applypalette"}, 46};
inline constexpr Site one_bit{
    {"KEL_ApplyPalette1Bit::engine()", "kel/src/core/applypalette/source/kel_applypalette1bit"},
    50};
inline constexpr Site eight_n{{"KEL_ApplyPalette8xNBits::engine()",
                               "kel/src/core/applypalette/source/kel_applypalette8xnbits"},
                              51};
// Shares its text and path with padding below; only the number, 53 or 68, tells the two refusals
// apart.
inline constexpr Site no_palette{{"KEL_ApplyPaletteEngine::initiate()",
                                  "kel/src/core/applypalette/source/kel_applypaletteengine"},
                                 53};
// A padded palette that no palette can hold (channels beyond any colour type's).
inline constexpr Site padding{{"KEL_ApplyPaletteEngine::initiate()",
                               "kel/src/core/applypalette/source/kel_applypaletteengine"},
                              68};

// The part common to the two records that follow. Both sample types of the engine report under
// this one name.
inline constexpr KEL_StatusSite one_bit_engine{
    "KEL_ApplyPalette1BitEngine::initiate()",
    "kel/src/core/applypalette/source/kel_applypalette1bitengine_templ"};
inline constexpr Site one_bit_version{one_bit_engine, 51};
inline constexpr Site one_bit_source{one_bit_engine, 61};

inline constexpr KEL_StatusSite eight_n_engine{
    "KEL_ApplyPalette8xNBitsEngine::initiate()",
    "kel/src/core/applypalette/source/kel_applypalette8xnbitsengine_templ"};
inline constexpr Site eight_n_version{eight_n_engine, 50};
inline constexpr Site eight_n_source{eight_n_engine, 60};

}  // namespace kel::applypalette_status
