#pragma once

#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Fans one engine's output out to n consumers, each reading the whole stream on its own.
class KEL_Branch : public KEL_EngineCreator {
public:
    explicit KEL_Branch(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_Branch() override = default;
    static KEL_Branch* create(KEL_Manager& manager) { return kel_construct<KEL_Branch>(manager); }

    // n engines over previous's output, or an empty vector.
    KEL_Vector<KEL_Engine*> engine(KEL_Engine* previous, unsigned long n);
};

}  // namespace kel
