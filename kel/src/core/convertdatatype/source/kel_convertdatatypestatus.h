/*
 * Names the places where conversion code reports a problem, as constants that hold no logic. A
 * Site pairs a function text with a source path, and the numbers below it are the lines to report
 * under it. The to-1-bit operation records its Site with an error code and one of these numbers,
 * then returns null; its engine returns the result of refuse() as its own failure. The numbers are
 * written out, so moving code does not change what a status reports.
 */
#pragma once

#include "kel/src/framework/base/public/kel_statussite.h"

// Every status the data-type conversion module records: text, source path and line.
namespace kel::convertdatatype_status {

using Site = KEL_StatusSite;

inline constexpr Site front{"KEL_ConvertDataType::engine()",
                            "kel/src/core/convertdatatype/source/kel_convertdatatype"};
inline constexpr unsigned int front_no_input = 68;

inline constexpr Site one_bit{"KEL_ConvertDataType1bit::engine()",
                              "kel/src/core/convertdatatype/source/kel_convertdatatype1bit"};
inline constexpr unsigned int one_bit_no_input = 51;
inline constexpr unsigned int one_bit_palette = 57;

inline constexpr Site from_1bit{"KEL_ConvertDataTypeFrom1bit::engine()",
                                "kel/src/core/convertdatatype/source/kel_convertdatatypefrom1bit"};
inline constexpr unsigned int from_1bit_no_input = 58;
// Depths whose samples do not fill whole bytes have no engine.
inline constexpr unsigned int from_1bit_depth = 66;

inline constexpr Site from_1bit_engine{
    "KEL_ConvertDataTypeFrom1bitEngine::initiate()",
    "kel/src/core/convertdatatype/source/kel_convertdatatypefrom1bitengine_templ"};
// Goes in as version_line of kel_convert_initiate_base, as the to-1-bit engine does with its own
// number.
inline constexpr unsigned int from_1bit_engine_version = 94;
inline constexpr unsigned int from_1bit_engine_source = 104;
inline constexpr unsigned int from_1bit_engine_depth = 111;

inline constexpr Site to_1bit{"KEL_ConvertDataTypeTo1bit::engine()",
                              "kel/src/core/convertdatatype/source/kel_convertdatatypeto1bit"};
inline constexpr unsigned int to_1bit_no_input = 57;

inline constexpr Site to_1bit_engine{
    "KEL_ConvertDataTypeTo1bitEngine::initiate()",
    "kel/src/core/convertdatatype/source/kel_convertdatatypeto1bitengine_templ"};
inline constexpr unsigned int to_1bit_engine_version = 93;
// Used when the source has a palette or its bits differ from the width of the engine's sample
// type.
inline constexpr unsigned int to_1bit_engine_source = 103;

inline constexpr Site general{"KEL_ConvertDataType8xNbits::engine()",
                              "kel/src/core/convertdatatype/source/kel_convertdatatype8xnbits"};
// A number means something only together with its Site: 58 also stands under from_1bit.
inline constexpr unsigned int general_no_input = 58;

inline constexpr Site general_engine{
    "KEL_ConvertDataType8xNbitsEngine::initiate()",
    "kel/src/core/convertdatatype/source/kel_convertdatatype8xnbitsengine_templ"};
inline constexpr unsigned int general_engine_version = 93;
inline constexpr unsigned int general_engine_source = 103;
inline constexpr unsigned int general_engine_target = 110;

}  // namespace kel::convertdatatype_status
