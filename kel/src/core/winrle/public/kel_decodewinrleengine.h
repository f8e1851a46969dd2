/*
 * Turns coded BMP runs into raw palette rows: initiate() checks the header and builds provider_
 * and decoder_, each execute() emits one row until bytes_done_ reaches total_bytes_, and
 * terminate() frees both helpers.
 */
#pragma once

#include <cstdint>

#include "kel/src/core/winrlecodec/public/WinRLEDecoder.h"
#include "kel/src/framework/engine/public/kel_processengine.h"
#include "kel/src/framework/utility/public/kel_sourcedataprovider.h"

namespace kel {

// One row of 8-bit palette indices per step from BMP RLE8 or RLE4 data.
class KEL_DecodeWinRLEEngine : public KEL_ProcessEngine {
public:
    explicit KEL_DecodeWinRLEEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_DecodeWinRLEEngine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    // Holds a plain pointer to provider_, so it must be destroyed first.
    WinRLEDecoder* decoder_ = nullptr;
    KEL_SourceDataProvider* provider_ = nullptr;
    std::uint64_t total_bytes_ = 0;
    std::uint64_t bytes_done_ = 0;
};

}  // namespace kel
