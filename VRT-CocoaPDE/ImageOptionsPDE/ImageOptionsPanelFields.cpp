#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"

namespace imageoptions {
namespace {

const std::int32_t* const kBlackDisables[] = {&kBasicRadioTag,          &kAdvancedRadioTag,
                                              &kImageTypeListTag,       &kRGBCorrectionListTag,
                                              &kCMYKCorrectionListTag,  &kImageTypeTitleTag,
                                              &kRGBCorrectionTitleTag,  &kCMYKCorrectionTitleTag,
                                              &kImageSettingsButtonTag, nullptr};
const std::int32_t* const kScreenList[] = {&kScreenListTag, nullptr};

const trav::ControlIdList kColorModeDisable[] = {nullptr, kBlackDisables};
const trav::ControlIdList kColorModeUpdate[] = {kScreenList, kScreenList};
const trav::ControlIdList kImageTypeUpdate[] = {
    kScreenList, kScreenList, kScreenList, kScreenList, kScreenList, kScreenList, kScreenList,
    kScreenList, kScreenList, kScreenList, kScreenList, kScreenList, kScreenList};

}  // namespace

const trav::ListCtrlIniData kFirstItemListIni = {{0, 1, 1}, nullptr};
const trav::ConstrainArray kColorModeConstraints = {kColorModeDisable, {}, kColorModeUpdate, {}};
const trav::ConstrainArray kImageTypeConstraints = {{}, {}, kImageTypeUpdate, {}};

}  // namespace imageoptions
