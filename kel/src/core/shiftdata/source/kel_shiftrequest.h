#pragma once

// The steps both shift operations and both engine families share.

#include "kel/src/core/shiftdata/public/kel_shiftsampletype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

// Where an engine family records the refusals of its initiation.
struct KEL_ShiftStatusAt {
    const char* function;
    const char* file;
    unsigned version;
    unsigned source;
    unsigned target_bits;
    unsigned target_type;
    unsigned shift;
};

// Integer source of 8, 16 or 32 bits without palette.
bool kel_shift_source_accepted(const KEL_Header& source);

// The engine's version check, its line-to-line initiation, then the source, the target and
// the shift, each refusal recorded where `at` says.
bool kel_initiate_shift(KEL_ProcessLineToLineEngine& engine, const KEL_ShiftStatusAt& at,
                        const KEL_Header* source, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                        const KEL_DataType* type, unsigned short bits, short shift);

// An operation's engine(): the null checks, the unchanged request that gives previous back,
// the reader and destination, create(sample, source, src, dst) with a zero of the source
// sample type, and register(engine, src, dst).
template <class Create, class Register>
KEL_Engine* kel_shift_engine(KEL_Manager& manager, KEL_Engine* previous, const KEL_DataType* type,
                             unsigned short bits, short shift, const char* function,
                             const char* file, unsigned line, Create create, Register add) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        manager.status(KEL_ERROR_INVALID_PARAM, function, file, line);
        return nullptr;
    }
    if (shift == 0 && source->bits == bits && source->data_type() == type) {
        return previous;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager.dst_buffer();
    KEL_Engine* built = kel_with_shift_sample_type(
        source->bits, source->data_type(),
        [&](auto sample) -> KEL_Engine* { return create(sample, source, src, dst); });
    return add(built, src, dst);
}

}  // namespace kel
