// flate-encode IN.pnm OUT and flate-decode IN OUT.pnm --width W --height H --bits B
// --channels C.

#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/flate/public/kel_encodeflate.h"
#include "tools/kel-image/CodedIO.h"

namespace kel_image {

namespace {

// The lambda only appends the encoder to upstream and returns the new last engine, null included;
// reading, running and writing are left to encode_pnm.
int flate_encode(const CommandArgs& args) {
    return encode_pnm(args, [](kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
        return kel::KEL_EncodeFlate(job).engine(upstream);
    });
}

// A flate stream carries no image dimensions, so the layout has to come from the options; the
// encode type passed here names the coding of IN's bytes.
int flate_decode(const CommandArgs& args) {
    return decode_to_image(args, kel::KEL_EncodeType::flate(),
                           [](kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
                               return kel::KEL_DecodeFlate(job).engine(upstream);
                           });
}

const CommandRegistration encode_registration("flate-encode", "IN.pnm OUT", &flate_encode);
const CommandRegistration decode_registration(
    "flate-decode", "IN OUT.pnm --width W --height H --bits B --channels C", &flate_decode);

}  // namespace

}  // namespace kel_image
