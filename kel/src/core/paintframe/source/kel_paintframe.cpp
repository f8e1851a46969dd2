/*
 * Entry point for painting a frame around an image: it checks the call, then picks the class that
 * builds the engine. All four overloads go through needs_engine, which either refuses, hands back
 * the input when there is nothing to paint, or lets the overload go on. The type of the colour
 * vector chooses the overload, and only the unsigned one looks at the bit depth, to send 1-bit
 * images to KEL_PaintFrame1. Everything else goes to KEL_PaintFrame8xNBits, which settles the
 * sample type.
 */
#include "kel/src/core/paintframe/public/kel_paintframe.h"

#include "kel/src/core/paintframe/public/kel_paintframe1.h"
#include "kel/src/core/paintframe/public/kel_paintframe8xnbits.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel {

namespace {

// The checks every overload makes first; false when the caller is to return previous
// (the input itself, or null after a refusal).
template <class V>
bool needs_engine(KEL_PaintFrame& op, KEL_Engine* input, const KEL_Vector<V>& color,
                  unsigned long top, unsigned long bottom, unsigned long left, unsigned long right,
                  KEL_Engine*& previous) {
    previous = nullptr;
    // The colour is checked before the bypass, so an empty colour is refused even when all four
    // widths are 0.
    if (input == nullptr || input->header() == nullptr || color.empty()) {
        op.manager().status(KEL_ERROR_INVALID_PARAM, "KEL_PaintFrame::engine()", __FILE__,
                            __LINE__);
        return false;
    }
    if (op.is_bypass(top, bottom, left, right)) {
        // No engine is added here: the caller gets its own input pointer back and the status stays
        // as it was.
        previous = input;
        return false;
    }
    return true;
}

}  // namespace

bool KEL_PaintFrame::is_bypass(unsigned long top, unsigned long bottom, unsigned long left,
                               unsigned long right) const {
    return top == 0 && bottom == 0 && left == 0 && right == 0;
}

KEL_Engine* KEL_PaintFrame::engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                                   unsigned long left, unsigned long right,
                                   const KEL_Vector<int>& color) {
    KEL_Engine* previous = nullptr;
    if (!needs_engine(*this, input, color, top, bottom, left, right, previous)) {
        return previous;
    }
    // A signed colour on 1-bit rows also goes this way and is refused there, since that class has
    // no 1-bit case.
    return KEL_PaintFrame8xNBits(manager()).engine(input, top, bottom, left, right, color);
}

KEL_Engine* KEL_PaintFrame::engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                                   unsigned long left, unsigned long right,
                                   const KEL_Vector<unsigned int>& color) {
    KEL_Engine* previous = nullptr;
    if (!needs_engine(*this, input, color, top, bottom, left, right, previous)) {
        return previous;
    }
    if (input->header()->bits == 1) {
        // Only the first value counts for 1-bit rows, and needs_engine has made sure that it
        // exists. The channel count is not looked at here; KEL_PaintFrame1Engine refuses anything
        // but one channel.
        return KEL_PaintFrame1(manager()).engine(input, top, bottom, left, right, color[0]);
    }
    return KEL_PaintFrame8xNBits(manager()).engine(input, top, bottom, left, right, color);
}

KEL_Engine* KEL_PaintFrame::engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                                   unsigned long left, unsigned long right,
                                   const KEL_Vector<float>& color) {
    KEL_Engine* previous = nullptr;
    if (!needs_engine(*this, input, color, top, bottom, left, right, previous)) {
        return previous;
    }
    // The bit depth is not compared with float here; a mismatch, such as 8-bit samples, is refused
    // when the engine is initiated.
    return KEL_PaintFrame8xNBits(manager()).engine(input, top, bottom, left, right, color);
}

KEL_Engine* KEL_PaintFrame::engine(KEL_Engine* input, unsigned long top, unsigned long bottom,
                                   unsigned long left, unsigned long right,
                                   const KEL_Vector<double>& color) {
    KEL_Engine* previous = nullptr;
    if (!needs_engine(*this, input, color, top, bottom, left, right, previous)) {
        return previous;
    }
    return KEL_PaintFrame8xNBits(manager()).engine(input, top, bottom, left, right, color);
}

}  // namespace kel
