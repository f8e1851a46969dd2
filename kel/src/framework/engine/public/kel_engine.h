#pragma once

#include "kel/src/framework/base/public/kel_object.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

class KEL_Header;
class KEL_SrcBuffer;

// One step of an image-processing chain. Engines never call each other: each writes one
// output stream and reads its inputs through readers of the previous engines' buffers.
class KEL_Engine : public KEL_Object {
public:
    explicit KEL_Engine(KEL_Manager& manager) : KEL_Object(manager) {}

    // A registered (created) engine leaves the engine table first, then the object release.
    bool destroy() override;
    ~KEL_Engine() override = default;
    bool terminate() override { return true; }

    // One step: true while there is more to do, false when finished or failed.
    virtual bool execute() = 0;
    // Advances one step without producing output.
    virtual bool skip() = 0;
    virtual const KEL_Header* header() const = 0;
    // A new reader on the output; the output hands out readers only once.
    virtual KEL_SrcBuffer* src_buffer() = 0;
    // n pass-through engines over the output, for fan-out.
    virtual KEL_Vector<KEL_Engine*> branch(unsigned long n) = 0;
    // The gate of every initiation: no engine is built once an error is recorded.
    virtual bool initiate();
};

}  // namespace kel
