#pragma once

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace kel::tiff_test {

// Test only: an engine that only describes a stream, with a header no real stream could have
// (12-bit samples, say); it produces nothing and hands out no reader. Made on the stack.
class DescribedEngine : public KEL_Engine {
public:
    explicit DescribedEngine(KEL_Manager& manager) : KEL_Engine(manager), header_(manager) {}

    KEL_Header& described() { return header_; }

    bool execute() override { return false; }
    bool skip() override { return false; }
    const KEL_Header* header() const override { return &header_; }
    KEL_SrcBuffer* src_buffer() override { return nullptr; }
    KEL_Vector<KEL_Engine*> branch(unsigned long) override {
        return KEL_Vector<KEL_Engine*>(manager());
    }

private:
    KEL_Header header_;
};

}  // namespace kel::tiff_test
