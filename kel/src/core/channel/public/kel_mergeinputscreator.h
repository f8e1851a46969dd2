#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Header;

// Base of the merge operations: the header and a new reader of every input, a destination,
// the engine make(headers, readers, dst) builds (null when it makes none), registered.
// Whatever fails, the readers and the destination go again.
class KEL_MergeInputsCreator : public KEL_EngineCreator {
public:
    explicit KEL_MergeInputsCreator(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_MergeInputsCreator() override = default;

protected:
    static bool any_null(const KEL_Vector<KEL_Engine*>& inputs);

    // The inputs must all be there (any_null() false).
    template <class Make>
    KEL_Engine* merge_inputs(const KEL_Vector<KEL_Engine*>& inputs, Make&& make) {
        KEL_Vector<const KEL_Header*> headers(manager());
        KEL_Vector<KEL_SrcBuffer*> readers(manager());
        if (!take_inputs(inputs, headers, readers)) {
            return nullptr;
        }
        KEL_DstBuffer* dst = manager().dst_buffer();
        return add_engine(make(headers, readers, dst), readers, dst);
    }

private:
    // On a missing header or reader, or a vector that cannot grow, every reader taken is
    // destroyed and false is returned.
    static bool take_inputs(const KEL_Vector<KEL_Engine*>& inputs,
                            KEL_Vector<const KEL_Header*>& headers,
                            KEL_Vector<KEL_SrcBuffer*>& readers);
};

}  // namespace kel
