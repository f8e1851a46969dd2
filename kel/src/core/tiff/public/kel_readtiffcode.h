#pragma once

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_InputStorage;

// The strips of a page as they are stored: one source engine per strip, each delivering the
// strip's coded bytes under a header that describes the strip. The caller destroys the vector;
// the engines belong to the manager.
class KEL_ReadTIFFCode : public KEL_EngineCreator {
public:
    explicit KEL_ReadTIFFCode(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_ReadTIFFCode() override = default;
    static KEL_ReadTIFFCode* create(KEL_Manager& manager) {
        return kel_construct<KEL_ReadTIFFCode>(manager);
    }

    virtual KEL_Vector<KEL_Engine*>* engine(KEL_InputStorage* storage, unsigned int page);
    virtual KEL_Vector<KEL_Engine*>* engine(KEL_InputStorage* storage, const KEL_TIFFInfo& info);

private:
    bool accepts(const KEL_TIFFInfo& info);
    KEL_Engine* strip_engine(const KEL_TIFFInfo& info, KEL_InputStorage* shared,
                             const KEL_Header& header, long long position, long size);
};

}  // namespace kel
