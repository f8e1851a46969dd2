/*
 * Turns a raw page into a coded one and hands it to KEL_WriteKVDCode, which puts the KVD sink over
 * it. The shorter engine forms fill in default options or wrap a plain output storage, and all of
 * them end in the last form. That form settles the encoder, checks the raw layout and the
 * encoder's flags, and only then adds to the upstream. Its own refusals record a status and return
 * null.
 */
#include "kel/src/qvextension/kvd/public/kel_writekvd.h"

#include "kel/src/core/jpeg/public/kel_encodejpeg.h"
#include "kel/src/framework/base/public/kel_colortype.h"
#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdcode.h"
#include "kel/src/qvextension/kvd/public/kel_writekvdstorage.h"

namespace kel {

namespace {

constexpr const char* kEngine = "KEL_WriteKVD::engine()";

// Colour types are compared by address. A 1-bit page must be gray_reverse, where 0 is white; 1-bit
// gray is refused.
bool raw_layout_is_carried(const KEL_Header& h) {
    const KEL_ColorType* c = h.color_type();
    return (h.bits == 8 && h.channels == 3 && c == KEL_ColorType::ycbcr()) ||
           (h.bits == 8 && h.channels == 1 && c == KEL_ColorType::gray()) ||
           (h.bits == 1 && h.channels == 1 && c == KEL_ColorType::gray_reverse());
}

// The coders a KVD page carries, CCITT with the flags its reader expects.
bool encoder_is_carried(const KEL_Encode& encode) {
    // The casts below also refuse an encoder whose option is null or of another class, since both
    // come out as null.
    const KEL_EncodeType* t = encode.type();
    if (t == KEL_EncodeType::mh()) {
        const auto* o = dynamic_cast<const KEL_EncodeMHOption*>(encode.option());
        return o != nullptr && o->end_marker && o->eol_codes && !o->byte_aligned;
    }
    if (t == KEL_EncodeType::mmr()) {
        const auto* o = dynamic_cast<const KEL_EncodeMMROption*>(encode.option());
        return o != nullptr && o->end_marker && !o->byte_aligned;
    }
    return t == KEL_EncodeType::jpeg() || t == KEL_EncodeType::qv_mrcs();
}

}  // namespace

// The option must already carry an encoder, so engine() puts the default one in before it asks.
bool KEL_WriteKVD::check_src_condition(const KEL_Header& header,
                                       const KEL_WriteKVDOption& option) const {
    return header.encode_type() == KEL_EncodeType::raw() &&
           header.data_type() == KEL_DataType::u_integer_id && header.palette().is_empty() &&
           raw_layout_is_carried(header) && option.encode() != nullptr &&
           encoder_is_carried(*option.encode());
}

// Only bits and channels count here, not the colour: an 8-bit s_rgb page gets a JPEG encoder and
// is then refused by check_src_condition.
KEL_Encode* KEL_WriteKVD::default_encoder(const KEL_Header& h) {
    if (h.bits == 8 && (h.channels == 1 || h.channels == 3)) {
        return KEL_EncodeJPEG::create(manager());
    }
    if (h.bits == 1 && h.channels == 1) return KEL_WriteKVDOption::EncodeMMR::create(manager());
    return nullptr;
}

KEL_Engine* KEL_WriteKVD::engine(KEL_Engine* upstream, KEL_OutputStorage* output, bool thumbnail) {
    return engine(upstream, output, KEL_WriteKVDOption(), thumbnail);
}

KEL_Engine* KEL_WriteKVD::engine(KEL_Engine* upstream, KEL_OutputStorage* output,
                                 const KEL_WriteKVDOption& option, bool thumbnail) {
    // A KVD storage passed by its base type is used directly, so the page joins its document
    // instead of starting another one inside it.
    if (auto* kvd = dynamic_cast<KEL_WriteKVDStorage*>(output); kvd != nullptr) {
        return engine(upstream, kvd, option, thumbnail);
    }
    // The sink depends on the storage made here, so letting go of it now leaves it alive
    // until the page's sink is gone.
    KEL_WriteKVDStorage* made =
        output != nullptr ? KEL_WriteKVDStorage::create(manager(), output) : nullptr;
    // A null output or a failed create leaves made null, which this call refuses as an invalid
    // parameter.
    KEL_Engine* result = engine(upstream, made, option, thumbnail);
    kel_destroy(made);
    return result;
}

KEL_Engine* KEL_WriteKVD::engine(KEL_Engine* upstream, KEL_WriteKVDStorage* storage,
                                 bool thumbnail) {
    if (upstream == nullptr || upstream->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    return engine(upstream, storage, KEL_WriteKVDOption(), thumbnail);
}

KEL_Engine* KEL_WriteKVD::engine(KEL_Engine* upstream, KEL_WriteKVDStorage* storage,
                                 const KEL_WriteKVDOption& option, bool thumbnail) {
    const KEL_Header* header = upstream != nullptr ? upstream->header() : nullptr;
    if (header == nullptr || storage == nullptr || !option.is_valid()) {
        manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
        return nullptr;
    }
    // The caller's option is const, so a default encoder is set in a copy.
    KEL_WriteKVDOption working(option);
    KEL_Encode* chosen = nullptr;
    if (working.encode() == nullptr) {
        // Tested before creation so that a null from default_encoder can only mean the creation
        // failed, which gets a different code. The condition must match the one in
        // default_encoder.
        const bool has_default =
            (header->bits == 8 && (header->channels == 1 || header->channels == 3)) ||
            (header->bits == 1 && header->channels == 1);
        if (!has_default) {
            manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
            return nullptr;
        }
        chosen = default_encoder(*header);
        if (chosen == nullptr) {
            manager().status(KEL_ERROR_INVALID_PARAM, kEngine, __FILE__, __LINE__);
            return nullptr;
        }
        working.encode(chosen);
    }
    KEL_Engine* result = nullptr;
    if (!check_src_condition(*header, working)) {
        manager().status(KEL_ERROR_NOT_SUPPORTED, kEngine, __FILE__, __LINE__);
    } else if (KEL_Engine* coded = working.encode()->engine(upstream); coded != nullptr) {
        result = KEL_WriteKVDCode(manager()).engine(coded, storage, working, thumbnail);
    }
    // Null when the option brought its own encoder, which stays the caller's. The default one is
    // needed only while the chain is built.
    kel_destroy(chosen);
    return result;
}

}  // namespace kel
