// packbits-decode IN OUT.pnm --width W --height H --bits B --channels C.

#include "kel/src/core/packbits/public/kel_decodepackbits.h"
#include "tools/kel-image/CodedIO.h"

namespace kel_image {

namespace {

int packbits_decode(const CommandArgs& args) {
    return decode_to_image(args, kel::KEL_EncodeType::pack_bits(),
                           [](kel::KEL_Manager& job, kel::KEL_Engine* upstream) {
                               return kel::KEL_DecodePackBits(job).engine(upstream);
                           });
}

const CommandRegistration registration("packbits-decode",
                                       "IN OUT.pnm --width W --height H --bits B --channels C",
                                       &packbits_decode);

}  // namespace

}  // namespace kel_image
