#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/io/public/kel_inputstoragedecorator.h"
#include "kel/src/framework/io/public/kel_inputstreamdecorator.h"
#include "kel/src/framework/io/public/kel_movableinputstreamdecorator.h"

namespace kel {

// Entry b is b with its bit order reversed.
struct KEL_BitReverseTable {
    static const unsigned char table_[256];
};

// Reverses the bit order of every byte read through it (data stored least significant bit
// first). Skipped bytes are not looked at; everything else passes through.
template <class T>
class KEL_BitReverseInput : public KEL_Decorator<KEL_Pointer<T>> {
    using Base = KEL_Decorator<KEL_Pointer<T>>;

public:
    using Base::Base;
    static KEL_BitReverseInput* create(KEL_Manager& manager, KEL_Pointer<T> inner) {
        return KEL_ObjectCreator<KEL_BitReverseInput>::create(manager, inner);
    }
    int get() override {
        const int b = Base::get();
        return b < 0 ? b : KEL_BitReverseTable::table_[b];
    }
    long read(unsigned char* buffer, long n) override {
        const long got = Base::read(buffer, n);
        for (long i = 0; i < got; ++i) {
            buffer[i] = KEL_BitReverseTable::table_[buffer[i]];
        }
        return got;
    }
};

// The operation that puts a bit-reversing engine behind another engine.
class KEL_BitReverse : public KEL_EngineCreator {
public:
    explicit KEL_BitReverse(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_BitReverse() override = default;
    static KEL_BitReverse* create(KEL_Manager& manager) {
        return kel_construct<KEL_BitReverse>(manager);
    }
    virtual KEL_Engine* engine(KEL_Engine* previous);
};

}  // namespace kel
