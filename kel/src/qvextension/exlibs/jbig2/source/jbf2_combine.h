#pragma once

#include <cstdint>

#include "kel/src/qvextension/exlibs/jbig2/public/jbf2_bitmap.h"

// The combination operators on bytes or words of pixels: d the destination, s the source.
struct JBF2Or {
    template <class T>
    static T apply(T d, T s) {
        return d | s;
    }
};
struct JBF2And {
    template <class T>
    static T apply(T d, T s) {
        return d & s;
    }
};
struct JBF2Xor {
    template <class T>
    static T apply(T d, T s) {
        return d ^ s;
    }
};
struct JBF2Xnor {
    template <class T>
    static T apply(T d, T s) {
        return static_cast<T>(~(d ^ s));
    }
};
struct JBF2Replace {
    template <class T>
    static T apply(T, T s) {
        return s;
    }
};
// What an operator above 4 does: nothing.
struct JBF2Keep {
    template <class T>
    static T apply(T d, T) {
        return d;
    }
};

// Calls work.template operator()<Op>() with the operator's type.
template <class Work>
void jbf2_with_operator(std::int32_t op, Work&& work) {
    switch (op) {
        case JBF2_OP_OR:
            return work.template operator()<JBF2Or>();
        case JBF2_OP_AND:
            return work.template operator()<JBF2And>();
        case JBF2_OP_XOR:
            return work.template operator()<JBF2Xor>();
        case JBF2_OP_XNOR:
            return work.template operator()<JBF2Xnor>();
        case JBF2_OP_REPLACE:
            return work.template operator()<JBF2Replace>();
        default:
            return work.template operator()<JBF2Keep>();
    }
}
