/*
 * Turns a raw image header and a vector of channel values into an engine that emits rows of one
 * colour. The caller's value type selects the overload, and the bit depth then picks the engine
 * class and its sample type. Unsigned depths of 2 to 16 bits and signed depths of 8 and 16 go
 * through make_narrowed, which checks and converts the values first. Accepted requests end in
 * make, which builds the engine on the manager's destination buffer and hands it to add_engine.
 */
#include "kel/src/core/constantcolor/public/kel_constantcolorraw.h"

#include "kel/src/core/constantcolor/public/kel_constantcolorraw1engine_templ.h"
#include "kel/src/core/constantcolor/public/kel_constantcolorraw2xnbitsengine_templ.h"
#include "kel/src/core/constantcolor/public/kel_constantcolorraw8xnbitsengine_templ.h"
#include "kel/src/core/constantcolor/source/kel_constantcolorstatus.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

namespace ks = constantcolor_status;

KEL_ConstantColorRaw* KEL_ConstantColorRaw::create(KEL_Manager& manager) {
    return kel_construct<KEL_ConstantColorRaw>(manager);
}

template <class E, class T>
KEL_Engine* KEL_ConstantColorRaw::make(const KEL_Header& header, const KEL_Vector<T>& color) {
    KEL_DstBuffer* dst = manager().dst_buffer();
    E* engine = build<E>([&](E& e) { return e.initiate(&header, dst, color); });
    // The pixels come from color alone, so there is no source buffer to pass.
    return add_engine(engine, nullptr, dst);
}

template <class U, class E, class T>
KEL_Engine* KEL_ConstantColorRaw::make_narrowed(const KEL_Header& header,
                                                const KEL_Vector<T>& color, long low, long high,
                                                unsigned int line) {
    for (std::size_t k = 0; k < color.size(); ++k) {
        // Where long has 32 bits, an unsigned 4294967295 turns into -1 here and is still refused,
        // because the unsigned callers pass 0 as low.
        const long v = static_cast<long>(color[k]);
        if (v < low || v > high) {
            ks::raw.record(manager(), KEL_ERROR_INVALID_PARAM, line);
            return nullptr;
        }
    }
    // narrow dies when this method returns. That works because the engines write the samples into
    // their own row during initiate and do not keep the vector.
    KEL_Vector<U> narrow(manager());
    for (std::size_t k = 0; k < color.size(); ++k) {
        if (!narrow.push_back(static_cast<U>(color[k]))) {
            return nullptr;
        }
    }
    return make<E>(header, narrow);
}

KEL_Engine* KEL_ConstantColorRaw::engine(const KEL_Header& header,
                                         const KEL_Vector<unsigned int>& color) {
    switch (header.bits) {
        case 1:
            // No range check is needed: the engine stores any nonzero value as a 1 bit.
            return make<KEL_ConstantColorRaw1Engine<unsigned int>>(header, color);
        case 2:
        case 4:
            // The upper limit is 3 for 2 bits and 15 for 4 bits.
            return make_narrowed<unsigned char, KEL_ConstantColorRaw2xNBitsEngine<unsigned char>>(
                header, color, 0, (1L << header.bits) - 1, ks::raw_unsigned_range);
        case 8:
            return make_narrowed<unsigned char, KEL_ConstantColorRaw8xNBitsEngine<unsigned char>>(
                header, color, 0, 255, ks::raw_unsigned_range);
        case 16:
            return make_narrowed<unsigned short, KEL_ConstantColorRaw8xNBitsEngine<unsigned short>>(
                header, color, 0, 65535, ks::raw_unsigned_range);
        // Only 32 bits matches this engine's sample size; other depths that land here are refused
        // by its initiate.
        default:
            return make<KEL_ConstantColorRaw8xNBitsEngine<unsigned int>>(header, color);
    }
}

KEL_Engine* KEL_ConstantColorRaw::engine(const KEL_Header& header, const KEL_Vector<int>& color) {
    switch (header.bits) {
        case 2:
        case 4:
            // The packed engine takes unsigned samples only, so signed 2- and 4-bit requests stop
            // here.
            ks::raw.record(manager(), KEL_ERROR_INVALID_PARAM, ks::raw_signed_range);
            return nullptr;
        case 8:
            return make_narrowed<char, KEL_ConstantColorRaw8xNBitsEngine<char>>(
                header, color, -128, 127, ks::raw_signed_range);
        case 16:
            return make_narrowed<short, KEL_ConstantColorRaw8xNBitsEngine<short>>(
                header, color, -32768, 32767, ks::raw_signed_range);
        default:
            return make<KEL_ConstantColorRaw8xNBitsEngine<int>>(header, color);
    }
}

KEL_Engine* KEL_ConstantColorRaw::engine(const KEL_Header& header, const KEL_Vector<float>& color) {
    return make<KEL_ConstantColorRaw8xNBitsEngine<float>>(header, color);
}

KEL_Engine* KEL_ConstantColorRaw::engine(const KEL_Header& header,
                                         const KEL_Vector<double>& color) {
    return make<KEL_ConstantColorRaw8xNBitsEngine<double>>(header, color);
}

}  // namespace kel
