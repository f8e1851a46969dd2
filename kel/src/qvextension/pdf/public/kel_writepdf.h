#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

namespace kel {

class KEL_Engine;
class KEL_Header;
class KEL_WritePDFStorage;

// One PDF page from a raw source: checks the layout, encodes it (with the option's encoder or
// one chosen for the source) and appends the sink over the storage.
class KEL_WritePDF : public KEL_EngineCreator {
public:
    explicit KEL_WritePDF(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WritePDF() override = default;
    static KEL_WritePDF* create(KEL_Manager& manager) {
        return kel_construct<KEL_WritePDF>(manager);
    }

    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_WritePDFStorage* storage);
    virtual KEL_Engine* engine(KEL_Engine* upstream, KEL_WritePDFStorage* storage,
                               const KEL_WritePDFOption& option);

    bool check_src_condition(const KEL_Header& header, const KEL_WritePDFOption& option) const;

private:
    // The encoder for a source without one in the option; null when there is none.
    KEL_Encode* default_encoder(const KEL_Header& header);
};

}  // namespace kel
