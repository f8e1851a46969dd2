#pragma once

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/container/public/kel_vector.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

// Picks the constant-colour engine for the descriptor's bits and narrows the colour to its sample
// type; entries beyond the channel count are checked but not written.
class KEL_ConstantColorRaw : public KEL_EngineCreator {
public:
    explicit KEL_ConstantColorRaw(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ConstantColorRaw() override = default;

    static KEL_ConstantColorRaw* create(KEL_Manager& manager);

    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<int>& color);
    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<unsigned int>& color);
    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<float>& color);
    virtual KEL_Engine* engine(const KEL_Header& header, const KEL_Vector<double>& color);

private:
    // E initiated with the descriptor and color, registered as a source.
    template <class E, class T>
    KEL_Engine* make(const KEL_Header& header, const KEL_Vector<T>& color);
    // color narrowed to U, every entry in low .. high, else the status at line.
    template <class U, class E, class T>
    KEL_Engine* make_narrowed(const KEL_Header& header, const KEL_Vector<T>& color, long low,
                              long high, unsigned int line);
};

}  // namespace kel
