/*
 * Puts a JBIG2 decoding engine behind an upstream engine in a chain. An upstream that already
 * delivers raw data is handed back unchanged, so no engine is added for it. Otherwise the source
 * buffer, the destination buffer and the engine are obtained in that order, each step skipped once
 * an earlier one gave null, and the engine is then initiated with both buffers.
 */
#include "kel/src/qvextension/exlibs/jbig2/public/kel_decodejbig2.h"

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/qvextension/exlibs/jbig2/public/kel_decodejbig2engine.h"

namespace kel {

namespace {

const char* const path = "kel/src/qvextension/exlibs/jbig2/source/kel_decodejbig2";
constexpr unsigned int line_no_upstream = 84;

}  // namespace

KEL_Engine* KEL_DecodeJBIG2::engine(KEL_Engine* upstream) {
    if (upstream == nullptr || upstream->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_DecodeJBIG2::engine()", path,
                         line_no_upstream);
        return nullptr;
    }
    if (upstream->header()->encode_type() == KEL_EncodeType::raw()) {
        return upstream;
    }
    KEL_SrcBuffer* src = upstream->src_buffer();
    KEL_DstBuffer* dst = src == nullptr ? nullptr : manager().dst_buffer();
    KEL_DecodeJBIG2Engine* engine =
        dst == nullptr ? nullptr : kel_construct<KEL_DecodeJBIG2Engine>(manager());
    if (engine != nullptr) {
        if (engine->initiate(upstream->header(), src, dst, option_)) {
            engine->created(true);  // it owns the source buffer from now on
        } else {
            // A failed initiate() never reaches created(true); clearing the pointer lets
            // add_engine() see that there is no engine.
            engine->destroy();
            engine = nullptr;
        }
    }
    return add_engine(engine, src, dst);
}

const KEL_EncodeType* KEL_DecodeJBIG2::type() const { return KEL_EncodeType::jbig2(); }

}  // namespace kel
