/*
 * Chooses the engine type for images of whole-byte samples from the colour type and the bit depth.
 * Integer colours go through by_bits, which maps 8, 16 or 32 bits to a sample type, while float
 * and double go straight to typed with a fixed one. typed attaches KEL_PaintFrame8xNBitsEngine,
 * whose initiate then checks that the image really holds that sample type.
 */
#include "kel/src/core/paintframe/public/kel_paintframe8xnbits.h"

#include "kel/src/core/paintframe/public/kel_paintframe8xnbitsengine_templ.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"

namespace kel {

namespace {

const char* const engine_name = "KEL_PaintFrame8xNBits::engine()";

}  // namespace

template <class V, class P>
KEL_Engine* KEL_PaintFrame8xNBits::typed(KEL_Engine* input, unsigned long top, unsigned long bottom,
                                         unsigned long left, unsigned long right,
                                         const KEL_Vector<V>& color) {
    // Needed here as well as in by_bits, because the float and double overloads call typed
    // directly.
    if (input == nullptr || input->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, engine_name, __FILE__, __LINE__);
        return nullptr;
    }
    return attach<KEL_PaintFrame8xNBitsEngine<V, P>>(input, top, bottom, left, right, color);
}

template <class V, class P8, class P16, class P32>
KEL_Engine* KEL_PaintFrame8xNBits::by_bits(KEL_Engine* input, unsigned long top,
                                           unsigned long bottom, unsigned long left,
                                           unsigned long right, const KEL_Vector<V>& color) {
    if (input == nullptr || input->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, engine_name, __FILE__, __LINE__);
        return nullptr;
    }
    // Only the size is decided here. Whether the samples are signed, unsigned or floating is left
    // to the engine, so an int colour on unsigned 8-bit samples passes this switch and is refused
    // in initiate.
    switch (input->header()->bits) {
        case 8:
            return typed<V, P8>(input, top, bottom, left, right, color);
        case 16:
            return typed<V, P16>(input, top, bottom, left, right, color);
        case 32:
            return typed<V, P32>(input, top, bottom, left, right, color);
        // Depths such as 1 and 4 end here, before any engine is made, so the status carries this
        // class's name and not the engine's.
        default:
            manager().status(KEL_ERROR_NOT_SUPPORTED, engine_name, __FILE__, __LINE__);
            return nullptr;
    }
}

KEL_Engine* KEL_PaintFrame8xNBits::engine(KEL_Engine* input, unsigned long top,
                                          unsigned long bottom, unsigned long left,
                                          unsigned long right, const KEL_Vector<int>& color) {
    // Each pair of colour and sample type named here must also be in KEL_PAINTFRAME_TYPES, because
    // the engine's template bodies are compiled in their own source file.
    return by_bits<int, char, short, int>(input, top, bottom, left, right, color);
}

KEL_Engine* KEL_PaintFrame8xNBits::engine(KEL_Engine* input, unsigned long top,
                                          unsigned long bottom, unsigned long left,
                                          unsigned long right,
                                          const KEL_Vector<unsigned int>& color) {
    return by_bits<unsigned int, unsigned char, unsigned short, unsigned int>(input, top, bottom,
                                                                              left, right, color);
}

KEL_Engine* KEL_PaintFrame8xNBits::engine(KEL_Engine* input, unsigned long top,
                                          unsigned long bottom, unsigned long left,
                                          unsigned long right, const KEL_Vector<float>& color) {
    // The sample type equals the colour type, so 32-bit floating samples are the only ones this
    // overload can serve.
    return typed<float, float>(input, top, bottom, left, right, color);
}

KEL_Engine* KEL_PaintFrame8xNBits::engine(KEL_Engine* input, unsigned long top,
                                          unsigned long bottom, unsigned long left,
                                          unsigned long right, const KEL_Vector<double>& color) {
    return typed<double, double>(input, top, bottom, left, right, color);
}

}  // namespace kel
