#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/qvextension/amf/public/kel_writeamfoption.h"

namespace kel {

class KEL_Engine;
class KEL_MLTImage;

// Writes a layered page into memory and gives an engine that delivers the stream, labelled
// "qv_mrcs". The page is taken over in every case.
class KEL_MLTImageToAMF : public KEL_EngineCreator {
public:
    explicit KEL_MLTImageToAMF(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_MLTImageToAMF() override = default;
    static KEL_MLTImageToAMF* create(KEL_Manager& manager) {
        return kel_construct<KEL_MLTImageToAMF>(manager);
    }

    virtual KEL_Engine* engine(KEL_MLTImage* image, const KEL_WriteAMFOption& option);
};

}  // namespace kel
