/*
 * Joins the file writer to the end of a chain, with a byte-order conversion between them where the
 * run-length data is big-endian. A null from either step ends the build.
 */
#include "kel/src/core/internal/public/kel_writeinternal.h"

#include "kel/src/core/internal/public/kel_convertendianqvrl.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel {

KEL_Engine* KEL_WriteInternal::engine(KEL_Engine* previous, KEL_OutputStorage* storage) {
    if (previous == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_WriteInternal::engine()", __FILE__,
                         __LINE__);
        return nullptr;
    }
    KEL_ConvertEndianQVRL convert(manager());
    KEL_Engine* input = convert.engine(previous);
    if (input == nullptr) {
        return nullptr;
    }
    KEL_SrcBuffer* reader = input->src_buffer();
    if (reader == nullptr) {
        return nullptr;
    }
    // The header comes from input, not previous, so the file records the type after conversion.
    auto* engine = build<KEL_WriteInternalEngine>(
        [&](KEL_WriteInternalEngine& e) { return e.initiate(input->header(), reader, storage); });
    return add_engine(engine, reader, nullptr);
}

}  // namespace kel
