// The action list of a run: one configured engine action per code, in the order listed.
#include <new>

#include "FWKImageProcess/MRVScnImgPrcs.h"

namespace {

// An action for the code with its parameters, or null with the refusal message.
std::unique_ptr<MRVLIPEngineAction> makeAction(std::uint32_t code, const MRVLIPParams& p,
                                               std::string& refusal) {
    // Each code that builds an action copies in only the parameters that action needs. Code 3 has
    // no action and falls to the default. Wherever null is returned, the refusal text has been
    // set.
    switch (code) {
        case 0: {
            if (p.sharpnessTable().empty()) {
                refusal = "\n ERROR imageInfor.sharpnessTable empty";
                return nullptr;
            }
            auto a = std::make_unique<MRVLIPEngineSharp>();
            a->setSharpnessFilterWidth(p.sharpnessFilterWidth());
            a->setSharpnessFilterHeight(p.sharpnessFilterHeight());
            a->setSharpnessFilterCenterX(p.sharpnessFilterCenterX());
            a->setSharpnessFilterCenterY(p.sharpnessFilterCenterY());
            a->setSharpnessTable(p.sharpnessTable());
            return a;
        }
        case 1: {
            // A missing table is refused before the action is created, as in cases 0 and 6, so no
            // engine is set up without its table.
            if (p.exposureLutTable().empty()) {
                refusal = "\n ERROR imageInfor.exposureLutTable empty";
                return nullptr;
            }
            auto a = std::make_unique<MRVLIPEngineExposure>();
            a->setBitsPerChannel(p.bitsPerChannel());
            a->setChannelNumber(p.channelNumber());
            a->setEntries(p.exposureEntries());
            a->setImageType(p.imageType());
            a->setExposureLutTableData(p.exposureLutTable());
            return a;
        }
        case 2: {
            auto a = std::make_unique<MRVLIPEngineScale>();
            a->setOutWidth(p.outWidth());
            a->setOutHeight(p.outHeight());
            return a;
        }
        case 4: {
            auto a = std::make_unique<MRVLIPEngineEraseFrame>();
            a->setMarginH(p.eraseFrameMarginH());
            a->setMarginV(p.eraseFrameMarginV());
            return a;
        }
        // Has margins of its own, separate from those of case 4, so one list can hold both with
        // different values.
        case 5: {
            auto a = std::make_unique<MRVLIPEngineEraseFrameAndLines>();
            a->setMarginH(p.eraseFrameLinesMarginH());
            a->setMarginV(p.eraseFrameLinesMarginV());
            a->setInnerMargin(p.eraseFrameLinesInnerMargin());
            return a;
        }
        // Set up like case 1, but with its own table and entry count and without an image type.
        case 6: {
            if (p.brigthnessContrastLutTable().empty()) {
                refusal = "\n ERROR imageInfor.brigthnessContrastLutTable empty";
                return nullptr;
            }
            auto a = std::make_unique<MRVLIPEngineLUT>();
            a->setBitsPerChannel(p.bitsPerChannel());
            a->setChannelNumber(p.channelNumber());
            a->setEntries(p.brigthnessContrastEntries());
            a->setLutTableData(p.brigthnessContrastLutTable());
            return a;
        }
        default:
            // Printed as signed, so a listed -1 appears as -1 and not as 4294967295.
            refusal = "\n ERROR engine action type (" +
                      std::to_string(static_cast<std::int32_t>(code)) + ") invalid";
            return nullptr;
    }
}

}  // namespace

// All or nothing: one refused entry drops the actions already built. An empty list gives an empty
// vector, not nullopt, and the caller treats only nullopt as a failure. A code listed twice gives
// two separate actions with the same parameters.
std::optional<MRVEngineActionList>
MRVScnImgPrcs::createEngineActionArrayWithImageInfor_withProcessActionList(
    const MRVLIPParams* imageInfo, const std::vector<std::int64_t>& actionList) {
    if (imageInfo == nullptr) {
        logError("\n ERROR imageInfor == nil (invalid)");
        return std::nullopt;
    }
    MRVEngineActionList actions;
    for (const std::int64_t entry : actionList) {
        std::string refusal;
        std::unique_ptr<MRVLIPEngineAction> action;
        try {
            // Only the low 32 bits of an entry select the action: 4294967298, which is 2^32 + 2,
            // selects code 2.
            action = makeAction(static_cast<std::uint32_t>(entry), *imageInfo, refusal);
        } catch (const std::bad_alloc&) {
            // Running out of memory while building an action becomes an ordinary refusal. Other
            // exceptions pass through to the handlers of the run.
            refusal = "\n ERROR alloc fail";
        }
        if (!action) {
            logError(refusal);
            return std::nullopt;
        }
        actions.push_back(std::move(action));
    }
    return actions;
}
