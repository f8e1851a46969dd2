#pragma once

// Test and tool support: LZW data in memory decoded as the TIFF reader decodes a strip (the
// read engine on a storage, the predictor undone after it when the option says so).

#include <cstddef>

#include "kel/src/core/lzw/public/kel_decodelzwengine.h"

namespace kel::lzw_testing {

// The last engine of the chain over data, or null after a recorded status. header is the raw
// page; data must outlive the chain.
KEL_Engine* decode_lzw(KEL_Manager& job, const unsigned char* data, std::size_t size,
                       const KEL_Header& header, const KEL_DecodeLZWOption& option);

}  // namespace kel::lzw_testing
