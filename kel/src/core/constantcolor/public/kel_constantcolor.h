/*
 * Declares the operation that builds a one-colour image source, with one engine() overload for
 * each element type the colour may have.
 */
#pragma once

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// The one-colour source: hands the request to the raw-row operation.
class KEL_ConstantColor : public KEL_EngineCreator {
public:
    explicit KEL_ConstantColor(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConstantColor() override = default;

    static KEL_ConstantColor* create(KEL_Manager& manager);

    // The element type matters beyond storage: int and unsigned int colours are checked against
    // different ranges, and int is refused for 1-bit samples.
    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<int>& color);
    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<unsigned int>& color);
    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<float>& color);
    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<double>& color);
};

}  // namespace kel
