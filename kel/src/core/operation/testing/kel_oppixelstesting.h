#pragma once

// Test only: a base, an operand and an optional mask as sources of one job, laid together by
// an operation and read to the end; and a reader that refuses every block size.

#include <cstdint>
#include <functional>

#include "kel/src/core/crop/testing/kel_croptestchain.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel::oppixels_test {

using crop_test::Job;
using crop_test::Output;
using crop_test::Picture;

// The operation under test: base, operand, mask (null when none), x, y.
using Place = std::function<KEL_Engine*(KEL_Manager&, KEL_Engine*, KEL_Engine*, KEL_Engine*,
                                        std::int64_t, std::int64_t)>;

// The unmasked operator Op (a mask given is handed on through the five-argument engine).
template <class Op>
Place unmasked();
// KEL_Overwrite with the mask, or without one when none is given.
Place overwrite();

// base, operand and mask as sources of a fresh job, place, then the result read to its end.
Output lay(const Picture& base, const Picture& operand, const Picture* mask, std::int64_t x,
           std::int64_t y, const Place& place);

// Every block size is refused with KEL_ERROR_INVALID_PARAM; nothing else is ever asked.
class RefusingReader : public KEL_SrcBuffer {
public:
    explicit RefusingReader(KEL_Manager& manager) : KEL_SrcBuffer(manager) {}
    bool terminate() override { return true; }
    bool block_bytes(unsigned long n) override;
    unsigned long block_bytes() const override { return 0; }
    const unsigned char* get(unsigned long*) override { return nullptr; }
    bool get(unsigned char*, unsigned long*) override { return false; }
    bool skip() override { return false; }
    bool release() override { return false; }
};

// An engine that only shows a header (any header, valid or not) and never runs.
class HeaderOnlyEngine : public KEL_Engine {
public:
    HeaderOnlyEngine(KEL_Manager& manager, const KEL_Header& header);
    bool terminate() override { return true; }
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

}  // namespace kel::oppixels_test

#include "kel/src/core/operation/public/kel_oppixels_templ.h"

namespace kel::oppixels_test {

template <class Op>
Place unmasked() {
    return [](KEL_Manager& m, KEL_Engine* base, KEL_Engine* operand, KEL_Engine* mask,
              std::int64_t x, std::int64_t y) {
        return KEL_OpPixelsUnMasked<Op>(m).engine(base, operand, mask, x, y);
    };
}

}  // namespace kel::oppixels_test
