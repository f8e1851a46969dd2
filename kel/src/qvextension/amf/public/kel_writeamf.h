#pragma once

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/qvextension/amf/public/kel_writeamfoption.h"
#include "kel/src/qvextension/mltimage/public/kel_mltdata.h"

namespace kel {

class KEL_Engine;
class KEL_MLTImage;
class KEL_OutputStorage;

// Appends the stream writer to a job.
class KEL_WriteAMF : public KEL_EngineCreator {
public:
    explicit KEL_WriteAMF(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteAMF() override = default;
    static KEL_WriteAMF* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteAMF>(manager);
    }

    // One image as the only layer of a white page of width x height.
    virtual KEL_Engine* engine(KEL_Engine* image, KEL_OutputStorage* storage, unsigned long width,
                               unsigned long height, const KEL_MLTData::Region& region,
                               const KEL_WriteAMFOption& option);
    // The returned engine owns image; on failure it stays the caller's.
    virtual KEL_Engine* engine(KEL_MLTImage* image, KEL_OutputStorage* storage,
                               const KEL_WriteAMFOption& option);
};

}  // namespace kel
