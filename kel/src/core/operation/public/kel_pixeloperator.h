#pragma once

namespace kel {

// The operators that lay an operand image onto a base image. Each tag picks its engines at
// compile time; a is the base sample, b the operand sample, the result replaces a.
struct KEL_PixelOperator {
    // a + b held to the sample range; 1 bit: a OR b.
    struct Add {};
    // a - b held to the sample range; 1 bit: a AND NOT b.
    struct Sub {};
    // a x b held to the sample range; 1 bit: a AND b.
    struct Multiply {};
    // a x b over the type's maximum, rounded down; unsigned multi-bit samples only.
    struct MultiplyWithNormalization {};
    struct And {};
    struct Or {};
    struct Xor {};
    // b; with a mask, b where the mask is set and a elsewhere.
    struct Overwrite {};
};

}  // namespace kel
