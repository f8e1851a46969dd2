/*
 * Turns the JPEG stream coming out of an upstream engine into an engine that gives raw rows. The
 * upstream is wrapped as an input storage, the JPEG header is loaded from it, and a decode engine
 * is built on both; the storage is given up as soon as that engine has been built or a step has
 * failed. An upstream that is already raw is handed back as it is. Signed data is decoded as
 * unsigned and relabelled at the end, which is done for lossless streams only.
 */
#include "kel/src/core/jpeg/public/kel_decodejpeg.h"

#include "kel/src/core/jpeg/public/kel_decodejpegengine.h"
#include "kel/src/core/jpeg/public/kel_jpeginfo.h"
#include "kel/src/core/storage/public/kel_dstengineinputstorage.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_rewriteheader.h"

namespace kel {

namespace {
constexpr const char* kEngine = "KEL_DecodeJPEG::engine()";
}

const KEL_EncodeType* KEL_DecodeJPEG::type() const { return KEL_EncodeType::jpeg(); }

KEL_Engine* KEL_DecodeJPEG::engine(KEL_Engine* upstream, const KEL_DecodeJPEGOption& option) {
    if (!check_upstream(upstream, kEngine)) {
        return nullptr;
    }
    const KEL_Header* header = upstream->header();
    if (header->encode_type() == KEL_EncodeType::raw()) {
        return upstream;
    }
    // Noted before decoding because the decode engine takes unsigned data only; the label goes
    // back on once the chain is built.
    const bool signed_data = header->data_type() == KEL_DataType::s_integer_id;
    KEL_DstEngineInputStorage* storage = KEL_DstEngineInputStorage::create(manager(), upstream);
    if (storage == nullptr) {
        return nullptr;
    }
    KEL_JPEGInfo info(manager());
    if (!info.load(storage, header->color_type(), option.table_info(), option.bitreset())) {
        storage->destroy();
        manager().status(KEL_ERROR_INVALID_FORMAT, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Engine* decoder = create_engine(storage, info, option);
    return signed_data && decoder != nullptr ? signed_output(decoder, info) : decoder;
}

KEL_Engine* KEL_DecodeJPEG::create_engine(KEL_InputStorage* storage, const KEL_JPEGInfo& info,
                                          const KEL_DecodeJPEGOption& option) {
    if (!info.loaded() || !info.is_valid()) {
        storage->destroy();
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    // Without a buffer no engine is built, and add_engine is given the null decoder.
    KEL_DstBuffer* dst = manager().dst_buffer();
    KEL_Engine* decoder = dst == nullptr ? nullptr : build<KEL_DecodeJPEGEngine>([&](auto& e) {
        return e.initiate(storage, info, dst, option.scale_ratio(), false);
    });
    // The read engine depends on the storage; this hold is no longer needed.
    storage->destroy();
    return add_engine(decoder, nullptr, dst);
}

// Lossless decoding gives back the exact bits, so calling them signed changes only the label; a
// lossy stream is refused here, although its decoder is already built.
KEL_Engine* KEL_DecodeJPEG::signed_output(KEL_Engine* engine, const KEL_JPEGInfo& info) {
    if (!info.is_lossless()) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    KEL_Header relabelled(manager());
    if (!relabelled.copy_from(*engine->header()) ||
        !relabelled.data_type(KEL_DataType::s_integer_id)) {
        return nullptr;
    }
    return KEL_RewriteHeader(manager()).engine(engine, relabelled);
}

}  // namespace kel
