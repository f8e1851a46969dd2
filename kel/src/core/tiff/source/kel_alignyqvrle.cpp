/*
 * Joins strips of QV RLE data top to bottom by handing their readers to one engine that copies the
 * blocks through still encoded. A lone input that has a header needs no joining and is returned
 * itself; any other list shorter than two is refused.
 */
#include "kel/src/core/tiff/public/kel_alignyqvrle.h"

#include "kel/src/core/align/public/kel_aligny.h"
#include "kel/src/core/tiff/public/kel_alignyqvrleengine.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

KEL_Engine* KEL_AlignYQVRLE::engine(const KEL_Vector<KEL_Engine*>& inputs) {
    static const char* const name = "KEL_AlignYQVRLE::engine()";
    if (inputs.size() == 1 && inputs[0] != nullptr && inputs[0]->header() != nullptr) {
        return inputs[0];
    }
    if (inputs.size() < 2) {
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Vector<const KEL_Header*> headers(manager());
    KEL_Vector<KEL_SrcBuffer*> readers(manager());
    if (!KEL_AlignY::take_inputs(inputs, headers, readers)) {
        // A failed take_inputs() may already have put some readers in the list. They have not yet
        // gone to add_engine(), so they are destroyed here.
        for (KEL_SrcBuffer* reader : readers) {
            reader->destroy();
        }
        manager().status(KEL_ERROR_INVALID_PARAM, name, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* joined = build<KEL_AlignYQVRLEEngine>(
        [&](KEL_AlignYQVRLEEngine& e) { return e.initiate(headers, readers, dst); });
    return add_engine(joined, readers, dst);
}

}  // namespace kel
