// The palette expansion front and its two operations.
#include "kel/src/core/applypalette/public/kel_applypalette.h"

#include "kel/src/core/applypalette/public/kel_applypaletteengine.h"
#include "kel/src/core/applypalette/source/kel_applypalettestatus.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace st = applypalette_status;

namespace {

// The header of previous, or null when previous or its header is missing. The status is recorded
// at the site passed in, so each engine() reports its own place although the check is shared.
const KEL_Header* source_of(KEL_Manager& manager, KEL_Engine* previous, const st::Site& site) {
    const KEL_Header* source = previous != nullptr ? previous->header() : nullptr;
    if (source == nullptr) {
        site.record(manager, KEL_ERROR_INVALID_PARAM);
    }
    return source;
}

// An operation's engine(): previous itself without palette, else create(source, src, dst)
// registered with add(engine, src, dst).
template <class Create, class Register>
KEL_Engine* expansion(KEL_Manager& manager, KEL_Engine* previous, const st::Site& site,
                      Create create, Register add) {
    const KEL_Header* source = source_of(manager, previous, site);
    if (source == nullptr) {
        return nullptr;
    }
    // This return comes before a reader or a destination buffer is taken, so passing an image
    // through leaves nothing to give back.
    if (source->palette().is_empty()) {
        return previous;
    }
    KEL_SrcBuffer* src = previous->src_buffer();
    KEL_DstBuffer* dst = manager.dst_buffer();
    // create() may return null when initiation fails; add() still receives src and dst, which were
    // taken above.
    return add(create(*source, src, dst), src, dst);
}

}  // namespace

KEL_Engine* KEL_ApplyPalette::engine(KEL_Engine* previous) {
    const KEL_Header* source = source_of(manager(), previous, st::front);
    if (source == nullptr) {
        return nullptr;
    }
    // Only 1-bit indices have their own operation. Every other depth goes to the 8xN one, which
    // also turns away depths it cannot handle, such as 4 bits.
    if (source->bits == 1) {
        return KEL_ApplyPalette1Bit(manager()).engine(previous);
    }
    return KEL_ApplyPalette8xNBits(manager()).engine(previous);
}

KEL_Engine* KEL_ApplyPalette1Bit::engine(KEL_Engine* previous) {
    const auto create = [this](const KEL_Header& source, KEL_SrcBuffer* src,
                               KEL_DstBuffer* dst) -> KEL_Engine* {
        // value only carries a type: decltype turns an unsigned char into
        // KEL_ApplyPalette1BitEngine<unsigned char>, and the zero itself is not used.
        const auto make = [&](auto value) -> KEL_Engine* {
            using Engine = KEL_ApplyPalette1BitEngine<decltype(value)>;
            return build<Engine>([&](Engine& e) { return e.initiate(&source, src, dst); });
        };
        return source.palette().bits == 8 ? make(static_cast<unsigned char>(0))
                                          : make(static_cast<unsigned short>(0));
    };
    // expansion() is a free function, so build() and add_engine() reach it through lambdas that
    // capture this operation.
    return expansion(manager(), previous, st::one_bit, create,
                     [this](KEL_Engine* e, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
                         return add_engine(e, src, dst);
                     });
}

KEL_Engine* KEL_ApplyPalette8xNBits::engine(KEL_Engine* previous) {
    const auto create = [this](const KEL_Header& source, KEL_SrcBuffer* src,
                               KEL_DstBuffer* dst) -> KEL_Engine* {
        // Both arguments stand for types, first the index and then the palette value: make(U8{},
        // U16{}) builds the engine for 8-bit indices into a 16-bit palette.
        const auto make = [&](auto index, auto value) -> KEL_Engine* {
            using Engine = KEL_ApplyPalette8xNBitsEngine<decltype(index), decltype(value)>;
            return build<Engine>([&](Engine& e) { return e.initiate(&source, src, dst); });
        };
        using U8 = unsigned char;
        using U16 = unsigned short;
        const bool byte_values = source.palette().bits == 8;
        if (source.bits == 8) {
            return byte_values ? make(U8{}, U8{}) : make(U8{}, U16{});
        }
        // Any index depth but 8 arrives here, not just 16. With 4-bit indices a 16-bit engine is
        // picked, and its initiate() then refuses the header with KEL_ERROR_NOT_SUPPORTED.
        return byte_values ? make(U16{}, U8{}) : make(U16{}, U16{});
    };
    return expansion(manager(), previous, st::eight_n, create,
                     [this](KEL_Engine* e, KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
                         return add_engine(e, src, dst);
                     });
}

}  // namespace kel
