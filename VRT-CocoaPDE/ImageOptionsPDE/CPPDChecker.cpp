#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"

#include <algorithm>

#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionKeywords.h"

namespace imageoptions {
namespace {

// Each type's keywords in the master list's order, without those the type lacks.
const char* const kType00_1Keys[] = {kColorMode,
                                     kOutputMode,
                                     kBrightness,
                                     kRGBImageType,
                                     kEngineScreen,
                                     kRGBGammaCorrection,
                                     kColorBalanceAdjustment,
                                     kColorDensityBlackLow,
                                     kColorDensityCyanLow,
                                     kColorDensityMagentaLow,
                                     kColorDensityYellowLow,
                                     kColorDensityBlackMid,
                                     kColorDensityCyanMid,
                                     kColorDensityMagentaMid,
                                     kColorDensityYellowMid,
                                     kColorDensityBlackHigh,
                                     kColorDensityCyanHigh,
                                     kColorDensityMagentaHigh,
                                     kColorDensityYellowHigh,
                                     nullptr};
const char* const kType00_2Keys[] = {kColorMode,
                                     kOutputMode,
                                     kBrightness,
                                     kRGBImageType,
                                     kRGBCorrection,
                                     kEngineScreen,
                                     kRGBInputProfile,
                                     kRGBGammaCorrection,
                                     kColorTemperature,
                                     kColorBalanceAdjustment,
                                     kColorDensityBlackLow,
                                     kColorDensityCyanLow,
                                     kColorDensityMagentaLow,
                                     kColorDensityYellowLow,
                                     kColorDensityBlackMid,
                                     kColorDensityCyanMid,
                                     kColorDensityMagentaMid,
                                     kColorDensityYellowMid,
                                     kColorDensityBlackHigh,
                                     kColorDensityCyanHigh,
                                     kColorDensityMagentaHigh,
                                     kColorDensityYellowHigh,
                                     nullptr};
const char* const kType02Keys[] = {kColorMode,
                                   kOutputMode,
                                   kBrightness,
                                   kRGBImageType,
                                   kRGBCorrection,
                                   kCMYKCorrectionSTD,
                                   kEngineScreen,
                                   kRGBInputProfile,
                                   kRGBGammaCorrection,
                                   kColorTemperature,
                                   kColorBalanceAdjustment,
                                   kColorDensityBlackLow,
                                   kColorDensityCyanLow,
                                   kColorDensityMagentaLow,
                                   kColorDensityYellowLow,
                                   kColorDensityBlackMid,
                                   kColorDensityCyanMid,
                                   kColorDensityMagentaMid,
                                   kColorDensityYellowMid,
                                   kColorDensityBlackHigh,
                                   kColorDensityCyanHigh,
                                   kColorDensityMagentaHigh,
                                   kColorDensityYellowHigh,
                                   nullptr};
const char* const kType03Keys[] = {kColorMode,
                                   kOutputMode,
                                   kBrightness,
                                   kRGBImageType,
                                   kRGBCorrection,
                                   kCMYKCorrectionSTD,
                                   kEngineScreen,
                                   kRGBInputProfile,
                                   kRGBGammaCorrection,
                                   kColorTemperature,
                                   kCMYKCorrectionTarget,
                                   kColorBalanceAdjustment,
                                   kColorDensityBlackLow,
                                   kColorDensityCyanLow,
                                   kColorDensityMagentaLow,
                                   kColorDensityYellowLow,
                                   kColorDensityBlackMid,
                                   kColorDensityCyanMid,
                                   kColorDensityMagentaMid,
                                   kColorDensityYellowMid,
                                   kColorDensityBlackHigh,
                                   kColorDensityCyanHigh,
                                   kColorDensityMagentaHigh,
                                   kColorDensityYellowHigh,
                                   nullptr};

const ProductTypeEntry kGraphicsPTList[] = {
    {kType00_1Keys, 1}, {kType00_2Keys, 2}, {kType02Keys, 4}, {kType03Keys, 5}, {nullptr, 0}};

}  // namespace

CPPDChecker::CPPDChecker(std::span<const char* const> keywords, const ProductTypeEntry* types) {
    for (const char* keyword : keywords) {
        if (keyword != nullptr) Set(keys_, keyword, false, true);
    }
    for (const ProductTypeEntry* entry = types; entry != nullptr && entry->keywords != nullptr;
         ++entry) {
        KeyMap map = keys_;
        for (const char* const* keyword = entry->keywords; *keyword != nullptr; ++keyword) {
            Set(map, *keyword, true, true);
        }
        types_.emplace_back(entry->type, std::move(map));
    }
}

CPPDChecker& CPPDChecker::Instance() {
    static CPPDChecker checker(kProductTypeKeywords, kGraphicsPTList);
    return checker;
}

void CPPDChecker::Init() {
    result_ = -1;
    for (auto& entry : keys_) entry.second = false;
}

bool CPPDChecker::AddCheck(const std::string& keyword, bool present) {
    Set(keys_, keyword, present, false);
    return true;
}

bool CPPDChecker::RunCheck() {
    for (const auto& [type, map] : types_) {
        if (map == keys_) {
            result_ = type;
            return true;
        }
    }
    return false;
}

void CPPDChecker::Set(KeyMap& map, const std::string& keyword, bool value, bool addMissing) {
    const auto at = std::lower_bound(map.begin(), map.end(), keyword,
                                     [](const std::pair<std::string, bool>& entry,
                                        const std::string& key) { return entry.first < key; });
    if (at != map.end() && at->first == keyword) {
        at->second = value;
    } else if (addMissing) {
        map.insert(at, {keyword, value});
    }
}

}  // namespace imageoptions
