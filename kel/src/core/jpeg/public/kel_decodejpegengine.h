#pragma once

#include <cstdint>

#include "kel/src/core/jpeg/public/kel_decodejpegoption.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/framework/io/public/kel_sharedpointer.h"

namespace kel {

class KEL_JPEGInfo;
class KEL_JPEGInfoInternal;

// One decoded row a step, from the codec context that the information object's load left
// after the header.
class KEL_DecodeJPEGEngine : public KEL_ReadEngine {
public:
    using ScaleRatio = KEL_DecodeJPEGOption::ScaleRatio;

    explicit KEL_DecodeJPEGEngine(KEL_Manager& manager) : KEL_ReadEngine(manager) {}
    ~KEL_DecodeJPEGEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ReadEngine::initiate;
    // gray_extraction: only the first component of a YCbCr or Lab stream.
    virtual bool initiate(KEL_InputStorage* storage, const KEL_JPEGInfo& info, KEL_DstBuffer* dst,
                          ScaleRatio ratio, bool gray_extraction);

private:
    bool accepts(const KEL_JPEGInfo& info, ScaleRatio ratio, bool gray_extraction) const;
    bool start_decoding();

    KEL_SharedPointer<KEL_Object> shared_internal_;
    std::uint32_t ratio_ = KEL_DecodeJPEGOption::full;
    bool gray_extraction_ = false;
    KEL_JPEGInfoInternal* internal_ = nullptr;
    std::uint64_t rows_ = 0;
};

}  // namespace kel
