// One processing step of the scan road: appends its image-library engines to the chain being
// built. No pixel moves while the chain is built, except through a debug dump, which pulls the
// chain so far into a TIFF file and keeps a copy for the rest of the chain.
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

    // Whether the table maps every index to itself, compared byte by byte: a table of more
    // than 256 entries never does, one of 0 entries always does.
    static bool isLinear_withChannelNumber_withEntries(const std::vector<std::uint8_t>& data,
                                                       std::uint16_t channels,
                                                       std::uint16_t entries);

    // Empty: no debug dump.
    MRV_PROPERTY(std::string, dumpFilePathPrefix, DumpFilePathPrefix, {})

protected:
    // The chain from engine on: with a prefix, the image so far also goes into the TIFF file
    // "<prefix><suffix>".
    kel::KEL_Engine* dump(kel::KEL_Engine* engine, kel::KEL_Manager& manager,
                          const char* suffix) const;
};

class MRVLIPEngineExposure : public MRVLIPEngineAction {
public:
    kel::KEL_Engine* registerEngine_Manager(kel::KEL_Engine* engine,
                                            kel::KEL_Manager* manager) override;

    MRV_PROPERTY(std::uint16_t, bitsPerChannel, BitsPerChannel, {})
    MRV_PROPERTY(std::uint16_t, channelNumber, ChannelNumber, {})
    MRV_PROPERTY(std::uint16_t, entries, Entries, {})
    MRV_PROPERTY(std::int32_t, imageType, ImageType, {})
    MRV_PROPERTY(std::vector<std::uint8_t>, exposureLutTableData, ExposureLutTableData, {})
};

class MRVLIPEngineLUT : public MRVLIPEngineAction {
public:
    kel::KEL_Engine* registerEngine_Manager(kel::KEL_Engine* engine,
                                            kel::KEL_Manager* manager) override;

    MRV_PROPERTY(std::uint16_t, bitsPerChannel, BitsPerChannel, {})
    MRV_PROPERTY(std::uint16_t, channelNumber, ChannelNumber, {})
    MRV_PROPERTY(std::uint16_t, entries, Entries, {})
    MRV_PROPERTY(std::vector<std::uint8_t>, lutTableData, LutTableData, {})
};

class MRVLIPEngineSharp : public MRVLIPEngineAction {
public:
    kel::KEL_Engine* registerEngine_Manager(kel::KEL_Engine* engine,
                                            kel::KEL_Manager* manager) override;

    MRV_PROPERTY(std::uint32_t, sharpnessFilterWidth, SharpnessFilterWidth, {})
    MRV_PROPERTY(std::uint32_t, sharpnessFilterHeight, SharpnessFilterHeight, {})
    MRV_PROPERTY(std::uint32_t, sharpnessFilterCenterX, SharpnessFilterCenterX, {})
    MRV_PROPERTY(std::uint32_t, sharpnessFilterCenterY, SharpnessFilterCenterY, {})
    MRV_PROPERTY(std::vector<double>, sharpnessTable, SharpnessTable, {})
};

class MRVLIPEngineScale : public MRVLIPEngineAction {
public:
    kel::KEL_Engine* registerEngine_Manager(kel::KEL_Engine* engine,
                                            kel::KEL_Manager* manager) override;

    MRV_PROPERTY(std::uint64_t, outWidth, OutWidth, {})
    MRV_PROPERTY(std::uint64_t, outHeight, OutHeight, {})
};

class MRVLIPEngineEraseFrame : public MRVLIPEngineAction {
public:
    kel::KEL_Engine* registerEngine_Manager(kel::KEL_Engine* engine,
                                            kel::KEL_Manager* manager) override;

    MRV_PROPERTY(std::uint32_t, marginH, MarginH, {})
    MRV_PROPERTY(std::uint32_t, marginV, MarginV, {})
};

class MRVLIPEngineEraseFrameAndLines : public MRVLIPEngineAction {
public:
    kel::KEL_Engine* registerEngine_Manager(kel::KEL_Engine* engine,
                                            kel::KEL_Manager* manager) override;

    MRV_PROPERTY(std::uint32_t, marginH, MarginH, {})
    MRV_PROPERTY(std::uint32_t, marginV, MarginV, {})
    MRV_PROPERTY(std::uint32_t, innerMargin, InnerMargin, {})
};
