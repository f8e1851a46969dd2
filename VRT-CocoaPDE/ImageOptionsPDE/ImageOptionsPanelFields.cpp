/*
 * Holds the constant tables that tell the panel's controls how they start and what a change in one
 * does to others. A constraint record takes its tables in the order disable, hide, update, with
 * the fourth place left empty here. Each table has one entry per value of the control, and an
 * entry is null or points to a list of control tags. The same target lists are shared between
 * several tables, so editing one changes every control that uses it.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsPanelFields.h"

namespace imageoptions {
namespace {

// The entries are addresses of the tags rather than their numbers, so that a null pointer can end
// the list. Code walking such a list stops only there, so the terminator must stay last.
const std::int32_t* const kBlackDisables[] = {&kBasicRadioTag,          &kAdvancedRadioTag,
                                              &kImageTypeListTag,       &kRGBCorrectionListTag,
                                              &kCMYKCorrectionListTag,  &kImageTypeTitleTag,
                                              &kRGBCorrectionTitleTag,  &kCMYKCorrectionTitleTag,
                                              &kImageSettingsButtonTag, nullptr};
const std::int32_t* const kScreenList[] = {&kScreenListTag, nullptr};

// Values count from 1 and entries from 0: colour mode 1 finds the null entry and disables nothing,
// colour mode 2 finds kBlackDisables.
const trav::ControlIdList kColorModeDisable[] = {nullptr, kBlackDisables};
const trav::ControlIdList kColorModeUpdate[] = {kScreenList, kScreenList};
const trav::ControlIdList kImageTypeUpdate[] = {
    kScreenList, kScreenList, kScreenList, kScreenList, kScreenList, kScreenList, kScreenList,
    kScreenList, kScreenList, kScreenList, kScreenList, kScreenList, kScreenList};
const trav::ControlIdList kFourScreenUpdates[] = {kScreenList, kScreenList, kScreenList,
                                                  kScreenList};

// A radio button's tables hold a single entry, where a list's tables hold one per choice.
const std::int32_t* const kImageTypeHides[] = {&kImageTypeTitleTag, &kImageTypeListTag, nullptr};
const std::int32_t* const kAdvancedList[] = {&kAdvancedRadioTag, nullptr};
const trav::ControlIdList kBasicHide[] = {kImageTypeHides};
const trav::ControlIdList kBasicUpdate[] = {kAdvancedList};

// These tags belong to the adjustment windows, not to the panel itself. The gamma title and list
// are left out, so this table does not touch them.
const std::int32_t* const kAdjustmentDisables[] = {&kIARGBCorrectionTitleTag,
                                                   &kIARGBCorrectionListTag,
                                                   &kIARGBInputProfileTitleTag,
                                                   &kIARGBInputProfileListTag,
                                                   &kIAColorTemperatureTitleTag,
                                                   &kIAColorTemperatureListTag,
                                                   &kIACMYKCorrectionTitleTag,
                                                   &kIACMYKCorrectionListTag,
                                                   &kIATargetPaperTitleTag,
                                                   &kIATargetPaperListTag,
                                                   nullptr};
const std::int32_t* const kCorrectionHides[] = {&kRGBCorrectionTitleTag, &kRGBCorrectionListTag,
                                                &kCMYKCorrectionTitleTag, &kCMYKCorrectionListTag,
                                                nullptr};
const std::int32_t* const kBasicList[] = {&kBasicRadioTag, nullptr};
const trav::ControlIdList kAdvancedDisable[] = {kAdjustmentDisables};
const trav::ControlIdList kAdvancedHide[] = {kCorrectionHides};
const trav::ControlIdList kAdvancedUpdate[] = {kBasicList};

const std::int32_t* const kTargetPaperHides[] = {&kIATargetPaperTitleTag, &kIATargetPaperListTag,
                                                 nullptr};
// The fourth entry goes with the fourth name in kPluginTypeItems, "Type02": 4 - 1 = 3. Reordering
// either table breaks that match.
const trav::ControlIdList kWindowPluginTypeHide[] = {nullptr, nullptr, nullptr, kTargetPaperHides};

}  // namespace

// Items count from 1, so an initial value of 0 matches no item and the first comparison sees a
// change. The header's extern declarations are what make this and the following constants visible
// to other sources.
const trav::ListCtrlIniData kWindowListIni = {{0, 1, 0}, nullptr};
const trav::ConstrainArray kWindowPluginTypeConstraints = {{}, kWindowPluginTypeHide, {}, {}};
const trav::CheckBoxIniData kColorProfileCheckBoxIni = {{0, 0, 0},
                                                        "Invalidate Color Profile Print Text"};
const trav::ListCtrlIniData kFirstItemListIni = {{0, 1, 1}, nullptr};
const trav::ConstrainArray kColorModeConstraints = {kColorModeDisable, {}, kColorModeUpdate, {}};
const trav::ConstrainArray kImageTypeConstraints = {{}, {}, kImageTypeUpdate, {}};
const trav::ConstrainArray kOutputModeConstraints = {{}, {}, kFourScreenUpdates, {}};
// Shares its table with the output mode. The RGB correction list reads only the first entry, which
// works because all four are the same.
const trav::ConstrainArray kRGBCorrectionConstraints = {{}, {}, kFourScreenUpdates, {}};

const trav::SliderBarIniData kBrightnessSliderIni = {{0, 0, 0}, -5, 5};
// Exactly one of the two radio buttons starts checked; change the numbers here and in
// kAdvancedRadioIni together.
const trav::RadioButtonIniData kBasicRadioIni = {{0, 1, 1}, "Basic Setting Radio Button", nullptr};
const trav::RadioButtonIniData kAdvancedRadioIni = {
    {0, 0, 0}, "Advanced Setting Radio Button", nullptr};
// Each button has a ticket key of its own, so one choice between the two is kept as two entries.
const trav::AccessInfo kBasicRadioAccess = {
    0, 0, "com.korvalen.nd.kqm.printsettings.BasicSettingRadioBtnTicketKey", nullptr};
const trav::AccessInfo kAdvancedRadioAccess = {
    0, 0, "com.korvalen.nd.kqm.printsettings.AdvancedSettingRadioBtnTicketKey", nullptr};
// The two records name each other's button in their update tables, so a change on either side
// reaches the other.
const trav::ConstrainArray kBasicRadioConstraints = {{}, kBasicHide, kBasicUpdate, {}};
const trav::ConstrainArray kAdvancedRadioConstraints = {
    kAdvancedDisable, kAdvancedHide, kAdvancedUpdate, {}};
// The order is part of the meaning, since constraints go by position; the null pointer ends the
// list.
const char* const kPluginTypeItems[] = {"Type00-1", "Type00-2", "Type01",
                                        "Type02",   "Type03",   nullptr};

}  // namespace imageoptions
