#pragma once

#include "kel/src/core/jpeg/public/kel_decodejpegoption.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_InputStorage;
class KEL_JPEGInfo;

// Decodes a JPEG stream held in an input storage. The storage stays the caller's and must not
// be moved or read by anyone else while the chain runs.
class KEL_ReadJPEG : public KEL_EngineCreator {
public:
    using ScaleRatio = KEL_DecodeJPEGOption::ScaleRatio;

    explicit KEL_ReadJPEG(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReadJPEG() override = default;
    static KEL_ReadJPEG* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReadJPEG>(manager);
    }

    // Reads the header at the storage's position, then decodes.
    virtual KEL_Engine* engine(KEL_InputStorage* storage, ScaleRatio ratio);
    // Decodes from where info's load left the storage.
    virtual KEL_Engine* engine(KEL_InputStorage* storage, const KEL_JPEGInfo& info,
                               ScaleRatio ratio);
};

}  // namespace kel
