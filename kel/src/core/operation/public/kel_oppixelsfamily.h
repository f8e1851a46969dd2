#pragma once

#include "kel/src/core/channel/public/kel_mergeinputscreator.h"

namespace kel {

class KEL_DstBuffer;
class KEL_Header;
class KEL_SrcBuffer;

// What the multi-bit and 1-bit operator fronts share: the prepared engines (base, operand
// and, masked, the mask) become readers of one row per block, and the engine that
// create_engine builds is registered with them.
class KEL_OpPixelsFamily : public KEL_MergeInputsCreator {
public:
    explicit KEL_OpPixelsFamily(KEL_Manager& manager) : KEL_MergeInputsCreator(manager) {}
    ~KEL_OpPixelsFamily() override = default;

protected:
    virtual KEL_Engine* create_engine(const KEL_Vector<const KEL_Header*>& headers,
                                      const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                                      unsigned long x, unsigned long y) = 0;

    // The sources registered behind create_engine's engine; null after a status. The
    // sources must all be there.
    KEL_Engine* register_engine(const KEL_Vector<KEL_Engine*>& sources, unsigned long x,
                                unsigned long y);

    // An E initiated with the five arguments and marked created, or null.
    template <class E>
    KEL_Engine* initiated(const KEL_Vector<const KEL_Header*>& headers,
                          const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                          unsigned long x, unsigned long y) {
        return build<E>([&](E& e) { return e.initiate(headers, srcs, dst, x, y); });
    }
};

}  // namespace kel
