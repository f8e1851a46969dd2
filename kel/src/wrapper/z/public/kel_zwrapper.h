#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Header;

namespace KEL_ZWrapper {

// The Flate engines over an upstream's reader: initiated and marked created, or null.
KEL_Engine* create_engine_decodeflate(KEL_Manager& manager, const KEL_Header* header,
                                      KEL_SrcBuffer* src, KEL_DstBuffer* dst);
KEL_Engine* create_engine_encodeflate(KEL_Manager& manager, const KEL_Header* header,
                                      KEL_SrcBuffer* src, KEL_DstBuffer* dst);

}  // namespace KEL_ZWrapper

// zlib's allocation functions over the job's manager (the opaque pointer).
void* kel_malloc_callback(void* opaque, unsigned int items, unsigned int size);
void kel_free_callback(void* opaque, void* pointer);

}  // namespace kel
