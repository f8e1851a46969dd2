#pragma once

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "tools/kel-image/KelImageCommand.h"

namespace kel_image {

// Appends one operation to the chain; its result as the operation's engine() gives it.
using AppendOperation = kel::KEL_Engine* (*)(kel::KEL_Manager& job, kel::KEL_Engine* upstream);

// IN.pnm -> operation -> the bare coded bytes in OUT.
int encode_pnm(const CommandArgs& args, AppendOperation append);
// IN's bytes, described by --width --height --bits --channels and code -> operation -> OUT
// as an image.
int decode_to_image(const CommandArgs& args, const kel::KEL_EncodeType* code,
                    AppendOperation append);

}  // namespace kel_image
