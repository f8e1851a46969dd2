// One processing step of the scan road: appends its image-library engines to the chain being
// built. The steps' chain building lands with the engine actions; until then every action
// answers null, which fails the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FWKImageProcess/MRVProperty.h"

namespace kel {
class KEL_Engine;
class KEL_Manager;
}  // namespace kel

class MRVLIPEngineAction {
public:
    virtual ~MRVLIPEngineAction() = default;

    // The new last engine of the chain, or null when the step was not built.
    virtual kel::KEL_Engine* registerEngine_Manager(kel::KEL_Engine* engine,
                                                    kel::KEL_Manager* manager);

    // Empty: no debug dump.
    MRV_PROPERTY(std::string, dumpFilePathPrefix, DumpFilePathPrefix, {})
};

class MRVLIPEngineExposure : public MRVLIPEngineAction {
    MRV_PROPERTY(std::uint16_t, bitsPerChannel, BitsPerChannel, {})
    MRV_PROPERTY(std::uint16_t, channelNumber, ChannelNumber, {})
    MRV_PROPERTY(std::uint16_t, entries, Entries, {})
    MRV_PROPERTY(std::int32_t, imageType, ImageType, {})
    MRV_PROPERTY(std::vector<std::uint8_t>, exposureLutTableData, ExposureLutTableData, {})
};

class MRVLIPEngineLUT : public MRVLIPEngineAction {
    MRV_PROPERTY(std::uint16_t, bitsPerChannel, BitsPerChannel, {})
    MRV_PROPERTY(std::uint16_t, channelNumber, ChannelNumber, {})
    MRV_PROPERTY(std::uint16_t, entries, Entries, {})
    MRV_PROPERTY(std::vector<std::uint8_t>, lutTableData, LutTableData, {})
};

class MRVLIPEngineSharp : public MRVLIPEngineAction {
    MRV_PROPERTY(std::uint32_t, sharpnessFilterWidth, SharpnessFilterWidth, {})
    MRV_PROPERTY(std::uint32_t, sharpnessFilterHeight, SharpnessFilterHeight, {})
    MRV_PROPERTY(std::uint32_t, sharpnessFilterCenterX, SharpnessFilterCenterX, {})
    MRV_PROPERTY(std::uint32_t, sharpnessFilterCenterY, SharpnessFilterCenterY, {})
    MRV_PROPERTY(std::vector<double>, sharpnessTable, SharpnessTable, {})
};

class MRVLIPEngineScale : public MRVLIPEngineAction {
    MRV_PROPERTY(std::uint64_t, outWidth, OutWidth, {})
    MRV_PROPERTY(std::uint64_t, outHeight, OutHeight, {})
};

class MRVLIPEngineEraseFrame : public MRVLIPEngineAction {
    MRV_PROPERTY(std::uint32_t, marginH, MarginH, {})
    MRV_PROPERTY(std::uint32_t, marginV, MarginV, {})
};

class MRVLIPEngineEraseFrameAndLines : public MRVLIPEngineAction {
    MRV_PROPERTY(std::uint32_t, marginH, MarginH, {})
    MRV_PROPERTY(std::uint32_t, marginV, MarginV, {})
    MRV_PROPERTY(std::uint32_t, innerMargin, InnerMargin, {})
};
