#pragma once

#include "kel/src/core/codec/public/kel_decode.h"
#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// A CCITT decode operation: its option, and the engine of Engine over a coded upstream.
template <class Engine>
class KEL_DecodeCCITTOperation : public KEL_Decode {
public:
    using Option = typename Engine::OptionType;

    explicit KEL_DecodeCCITTOperation(KEL_Manager& manager)
        : KEL_Decode(manager), option_(manager) {}
    KEL_DecodeCCITTOperation(KEL_Manager& manager, const Option& option)
        : KEL_Decode(manager), option_(manager) {
        option_.take(option);
    }
    ~KEL_DecodeCCITTOperation() override = default;

    const KEL_DecodeOption* option() const override { return &option_; }
    const KEL_EncodeType* type() const override { return Engine::code(); }

protected:
    // A null upstream is refused with name; an upstream already in the engine's output form
    // comes back as it is. The engine decodes one stream (strips null) or the strips of a TIFF
    // page stored back to back, rows_per_strip rows each.
    KEL_Engine* decode_engine(KEL_Engine* upstream, const char* name,
                              const KEL_Vector<unsigned int>* strips = nullptr,
                              unsigned int rows_per_strip = 0) {
        if (!check_upstream(upstream, name)) {
            return nullptr;
        }
        const KEL_Header* header = upstream->header();
        if (header->encode_type() == Engine::output_code()) {
            return upstream;
        }
        KEL_SrcBuffer* src = upstream->src_buffer();
        if (src == nullptr) {
            return nullptr;
        }
        KEL_DstBuffer* dst = manager().dst_buffer();
        Engine* engine = nullptr;
        if (dst != nullptr) {
            const KEL_Vector<unsigned int> no_strips(manager());
            const KEL_Vector<unsigned int>& coded = strips != nullptr ? *strips : no_strips;
            engine = build<Engine>([&](Engine& e) {
                return e.initiate(header, src, dst, option_, coded, rows_per_strip);
            });
        }
        return add_engine(engine, src, dst);
    }

private:
    Option option_;
};

}  // namespace kel
