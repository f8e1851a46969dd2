#pragma once

#include "kel/src/core/convertdatatype/source/kel_convertdatatypestatus.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// What every engine of the module does first: the library version (refused at
// version_line of site) and the line-to-line initiation, which reports its own refusals.
bool kel_convert_initiate_base(KEL_ProcessLineToLineEngine& engine,
                               const convertdatatype_status::Site& site, unsigned int version_line,
                               const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst);

// Sets the output row of an initiated engine as the destination block.
bool kel_convert_output_row(KEL_ProcessLineToLineEngine& engine, KEL_DstBuffer* dst);

}  // namespace kel
