/*
 * Provides the first and last steps that an engine's initiate() shares with others: version check
 * and base initiation, then the output row size. The engine sets its output header between the two
 * calls.
 */
#include "kel/src/core/convertdatatype/source/kel_convertinitiate.h"

#include <cstdint>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

bool kel_convert_initiate_base(KEL_ProcessLineToLineEngine& engine,
                               const convertdatatype_status::Site& site, unsigned int version_line,
                               const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
    if (!KEL_Manager::valid_version(0x01070000)) {
        return site.refuse(engine.manager(), KEL_ERROR_VERSION_MISMATCH, version_line);
    }
    // The qualified name calls the base class's own initiate, without virtual dispatch.
    return engine.KEL_ProcessLineToLineEngine::initiate(header, src, dst);
}

bool kel_convert_output_row(KEL_ProcessLineToLineEngine& engine, KEL_DstBuffer* dst) {
    std::uint64_t row = 0;
    // The destination gets its block size only if the row size could be computed.
    return engine.header()->row_bytes(row) && dst->block_bytes(row);
}

}  // namespace kel
