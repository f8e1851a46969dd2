/*
 * Picks the decoder that turns a coded upstream into raw samples. One constant table pairs each
 * supported code with a function that builds its decoder, and both default_types() and
 * create_engine() walk it, so a new row extends the default list and the lookup together. engine()
 * checks the upstream, hands a raw one straight back, and otherwise looks for its code in the
 * caller's list before create_engine() searches the table. A code therefore has to be in both the
 * list and the table to be decoded.
 */
#include "kel/src/core/decodetoraw/public/kel_decodetoraw.h"

#include "kel/src/core/ccitt/public/kel_decodemh.h"
#include "kel/src/core/ccitt/public/kel_decodemmr.h"
#include "kel/src/core/ccitt/public/kel_decodemr.h"
#include "kel/src/core/flate/public/kel_decodeflate.h"
#include "kel/src/core/jpeg/public/kel_decodejpeg.h"
#include "kel/src/core/packbits/public/kel_decodepackbits.h"
#include "kel/src/core/qvrle/public/kel_decodeqvrle.h"
#include "kel/src/core/winrle/public/kel_decodewinrle.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace {

const char* const engine_name = "KEL_DecodeToRaw::engine()";

// A temporary decode operation with its default option over upstream.
template <class Decode>
KEL_Engine* decode_with(KEL_Manager& manager, KEL_Engine* upstream) {
    Decode decode(manager);
    return decode.engine(upstream);
}

using DecodeFunction = KEL_Engine* (*)(KEL_Manager&, KEL_Engine*);

struct Decoder {
    // A function rather than the code pointer itself, so the table holds only addresses and does
    // not depend on the codes being initialised before it.
    const KEL_EncodeType* (*type)();
    DecodeFunction decode;
};

// In the order of default_types().
const Decoder decoders[] = {
    {&KEL_EncodeType::qv_rle, &decode_with<KEL_DecodeQVRLE>},
    {&KEL_EncodeType::win_rle8, &decode_with<KEL_DecodeWinRLE8>},
    {&KEL_EncodeType::win_rle4, &decode_with<KEL_DecodeWinRLE4>},
    {&KEL_EncodeType::jpeg, &decode_with<KEL_DecodeJPEG>},
    {&KEL_EncodeType::mh, &decode_with<KEL_DecodeMH>},
    {&KEL_EncodeType::mr, &decode_with<KEL_DecodeMR>},
    {&KEL_EncodeType::mmr, &decode_with<KEL_DecodeMMR>},
    {&KEL_EncodeType::flate, &decode_with<KEL_DecodeFlate>},
    {&KEL_EncodeType::pack_bits, &decode_with<KEL_DecodePackBits>},
};

}  // namespace

bool KEL_DecodeToRaw::DecodableTypes::push_back(const KEL_EncodeType* type) {
    if (count_ >= capacity) {
        return false;
    }
    types_[count_++] = type;
    return true;
}

bool KEL_DecodeToRaw::DecodableTypes::push_back(const DecodableTypes& other) {
    for (std::uint64_t i = 0; i < other.count_; ++i) {
        if (!push_back(other.types_[i])) {
            return false;
        }
    }
    return true;
}

const KEL_EncodeType* KEL_DecodeToRaw::DecodableTypes::get(unsigned long index) const {
    return index < count_ ? types_[index] : KEL_EncodeType::unknown();
}

KEL_DecodeToRaw::DecodableTypes KEL_DecodeToRaw::default_types() {
    DecodableTypes types;
    for (const Decoder& decoder : decoders) {
        // The nine codes of the table fit well within the capacity of 100, so the result needs no
        // check.
        types.push_back(decoder.type());
    }
    return types;
}

KEL_Engine* KEL_DecodeToRaw::engine(KEL_Engine* upstream) {
    if (upstream == nullptr || upstream->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, engine_name, __FILE__, __LINE__);
        return nullptr;
    }
    // Tested before the list is consulted, so a raw upstream passes even when the list is empty.
    if (upstream->header()->encode_type() == KEL_EncodeType::raw()) {
        return upstream;
    }
    // create_engine() reads the upstream from this member, so it has to be set before that call.
    upstream_ = upstream;
    const KEL_EncodeType* code = upstream->header()->encode_type();
    // Codes are compared by address, so a match needs the same KEL_EncodeType object that the
    // upstream's header returns.
    for (std::uint64_t i = 0; i < types_.size(); ++i) {
        // Only the upstream's own code is tried: a decoder that fails may have taken the
        // upstream down with it.
        if (types_.get(i) == code) {
            return create_engine(code);
        }
    }
    manager().status(KEL_ERROR_NOT_SUPPORTED, engine_name, __FILE__, __LINE__);
    return nullptr;
}

KEL_Engine* KEL_DecodeToRaw::create_engine(const KEL_EncodeType* type) {
    if (type != upstream_->header()->encode_type()) {
        return nullptr;
    }
    for (const Decoder& decoder : decoders) {
        if (decoder.type() == type) {
            return decoder.decode(manager(), upstream_);
        }
    }
    return nullptr;
}

}  // namespace kel
