#pragma once

#include "kel/src/core/codec/public/kel_encode.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// A CCITT encode operation: its option, and the engine of RawEngine over raw rows or of
// RunEngine over qv_rle lines.
template <class RawEngine, class RunEngine>
class KEL_EncodeCCITTOperation : public KEL_Encode {
public:
    using Option = typename RawEngine::OptionType;

    explicit KEL_EncodeCCITTOperation(KEL_Manager& manager)
        : KEL_Encode(manager), option_(manager) {}
    KEL_EncodeCCITTOperation(KEL_Manager& manager, const Option& option)
        : KEL_Encode(manager), option_(manager) {
        option_.take(option);
    }
    ~KEL_EncodeCCITTOperation() override = default;

    const KEL_EncodeOption* option() const override { return &option_; }
    const KEL_EncodeType* type() const override { return RawEngine::code(); }

protected:
    // A null upstream is refused with name; an upstream already in this code comes back as it
    // is; another code than raw and qv_rle is refused with name.
    KEL_Engine* encode_engine(KEL_Engine* upstream, const char* name) {
        if (!check_upstream(upstream, name)) {
            return nullptr;
        }
        const KEL_Header* header = upstream->header();
        if (header->encode_type() == type()) {
            return upstream;
        }
        KEL_SrcBuffer* src = upstream->src_buffer();
        if (src == nullptr) {
            return nullptr;
        }
        KEL_DstBuffer* dst = manager().dst_buffer();
        KEL_Engine* engine = nullptr;
        const auto init = [&](auto& e) { return e.initiate(header, src, dst, option_); };
        if (header->encode_type() == RawEngine::input_code()) {
            engine = dst == nullptr ? nullptr : build<RawEngine>(init);
        } else if (header->encode_type() == RunEngine::input_code()) {
            engine = dst == nullptr ? nullptr : build<RunEngine>(init);
        } else {
            manager().status(KEL_ERROR_NOT_SUPPORTED, name, __FILE__, __LINE__);
        }
        return add_engine(engine, src, dst);
    }

private:
    Option option_;
};

}  // namespace kel
