// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/PTPanelControls.h"

#include <cups/ppd.h>

#include <algorithm>
#include <cstring>

#include "VRT-CocoaPDE/AccountPDE/PlugInBundle.h"
#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

// Shared by the list of all job types and the test in InitializeMenu_withPPD, which must agree on
// the spelling because items are compared by exact text.
constexpr char kMailBoxItem[] = "Job Type MBN";
constexpr char kHelpViewerTitleKey[] = "Help Viewer Title for Job Accounting";

// The list is built on the first call. The tables below hold the function instead of the list, so
// they do not depend on the order in which static objects are initialised.
const std::vector<std::string>& allJobTypes() {
    static const std::vector<std::string> all = {"Job Type None", "Job Type Secure",
                                                 "Job Type Sample", "Job Type Time", kMailBoxItem};
    return all;
}
const std::vector<std::string>& noneOnly() {
    static const std::vector<std::string> none = {"Job Type None"};
    return none;
}

// One row of a storage table: the PPD choice and the function that gives the job types left
// enabled for it.
struct Availability {
    const char* key;
    const std::vector<std::string>& (*items)();
};
// Searched in this order: the external memory of a boolean option, then the storage device.
const Availability External_Memory_ConstrainInfoArray[] = {{"True", allJobTypes},
                                                           {"False", noneOnly}};
const Availability Storage_Device_ConstrainInfoArray[] = {
    {"None", noneOnly}, {"HardDisk", allJobTypes}, {"RAMDisk", allJobTypes}};

// Finds the row whose key equals the choice exactly, case included. A choice without a row gives
// no list, which means no restriction and not an empty menu: "None" leaves only "Job Type None"
// enabled, whereas an unlisted choice leaves every item enabled.
template <std::size_t N>
std::optional<std::vector<std::string>> lookUp(const Availability (&table)[N], const char* choice) {
    for (const Availability& entry : table) {
        if (std::strcmp(entry.key, choice) == 0) return entry.items();
    }
    return std::nullopt;
}

platform::ui::PopUpButton* popUpOf(QWidget* control) {
    return dynamic_cast<platform::ui::PopUpButton*>(control);
}

// Job types here are the 1-based values, not list indexes. False means that there is no panel or
// no window for the type, and the callers then treat the request as not carried out.
bool openSetupWindow(PTPanelState* panel, std::int32_t jobType) {
    PopupWinInPanelTRAVWatermark* window =
        panel != nullptr ? panel->getSetupWndPtr(jobType) : nullptr;
    if (window == nullptr) return false;
    window->ActivateWindow();
    return true;
}

}  // namespace

void AddPopupSummary(QWidget* control, const char* summaryKey,
                     platform::PlistValue::Dictionary& summary,
                     platform::PlistValue::Array& order) {
    platform::ui::PopUpButton* popup = popUpOf(control);
    if (popup == nullptr || summaryKey == nullptr) return;
    // The item's key is read, not its shown title, so the value is localised from the same key
    // whatever text the menu displays.
    const auto key = popup->representedObjectAtIndex(popup->currentIndex());
    if (!key) return;
    const std::string title = PTLocalized(summaryKey);
    SetSummaryEntry(summary, title, platform::PlistValue::string(PTLocalized(key->c_str())));
    // The order array must hold exactly the title used as the dictionary key, or the entry could
    // not be matched to its place.
    order.push_back(platform::PlistValue::string(title));
}

bool ShowPanelDefaults(PTPanelState* panel, ControlIdList list) {
    if (panel == nullptr || list == nullptr) return false;
    // The list holds pointers to tags and ends with a null pointer. Each default is shown before
    // the control's event is simulated, so the handler works on the new value. A failure part way
    // leaves the earlier controls at their defaults.
    for (ControlIdList id = list; *id != nullptr; ++id) {
        BaseControlTRAVWatermark* control = panel->printTypePanel().GetPanelControl(*id);
        if (control == nullptr || !control->SetDefaultValueToUI()) return false;
        control->SimulationUIEventHandler();
    }
    return true;
}

std::string PTLocalized(const char* key) {
    const platform::BundleInfo* bundle = ::account::pluginBundlePtr();
    if (bundle == nullptr || key == nullptr) return key != nullptr ? key : "";
    std::string text = LocalizedControlText(*bundle, key, "");
    // LocalizedControlText reports a missing translation with a marker text, which must not reach
    // the user, so the key is returned in its place.
    return text == kNoTranslation ? std::string(key) : text;
}

// No list means that nothing is restricted, and that is the answer in each unclear case: no PPD,
// no disk option, no marked choice or an unlisted choice. A secure-print default of "True" is
// tested first and lifts the restriction whatever the storage options say.
std::optional<std::vector<std::string>> PrintTypeAvailableItems(ppd_file_s* ppd) {
    if (ppd == nullptr) return std::nullopt;
    if (const ppd_attr_s* secure = ppdFindAttr_ALT(ppd, "ZRPTSecurePrintDefault", nullptr);
        secure != nullptr && secure->value != nullptr && std::strcmp(secure->value, "True") == 0)
        return std::nullopt;
    ppd_option_s* disk = ppdFindOption(ppd, "ZRHardDisk");
    // libcups only finds a choice here once the PPD's defaults or options have been marked, so
    // marking has to come before this call.
    const ppd_choice_s* marked = ppdFindMarkedChoice(ppd, "ZRHardDisk");
    if (disk == nullptr || marked == nullptr) return std::nullopt;
    if (disk->ui == PPD_UI_PICKONE)
        return lookUp(Storage_Device_ConstrainInfoArray, marked->choice);
    // A boolean disk set to "False" hands the decision to the RAM disk, and a missing RAM disk
    // choice counts as "False". Disk "False" with RAM disk "True" therefore enables all five job
    // types, and with "False" only "Job Type None". A boolean disk set to anything else falls
    // through to no restriction.
    if (disk->ui == PPD_UI_BOOLEAN && std::strcmp(marked->choice, "False") == 0) {
        const ppd_choice_s* ram = ppdFindMarkedChoice(ppd, "ZRRAMDisk");
        return lookUp(External_Memory_ConstrainInfoArray, ram != nullptr ? ram->choice : "False");
    }
    return std::nullopt;
}

void PTListCtrlTRAV::
    CreateControl_mailboxKey_IniData_ConstrainArray_AccessInfo_usernamein_validation_SummaryInfo_TitleInfo(
        QWidget* popup, const char* mailboxKey, const ListCtrlIniData* ini,
        const ConstrainArray* constrain, const AccessInfo* info, std::optional<std::string> user,
        ControlIdList validation, const char* summaryKey, const char* titleKey) {
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(popup, ini, constrain, info,
                                                               std::move(user));
    // These pointers are stored without copying the text, so the strings and the validation list
    // must outlive the control.
    kPPDMainKey = mailboxKey;
    validateControlArray = validation;
    summarytextRef = summaryKey;
    titleTextRef = titleKey;
    // The mail box item stays out of the menu until InitializeMenu_withPPD finds the printer's
    // attribute.
    isMailBoxPPDKey = false;
}

// Rebuilds the menu from the item keys. Without item data there is nothing to build and the call
// succeeds; a control that is not a pop-up fails.
bool PTListCtrlTRAV::InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    if (listctrlIniDataPtr == nullptr) return true;
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (popup == nullptr) return false;
    popup->clear();
    if (ppd != nullptr && kPPDMainKey != nullptr && ppdFindAttr_ALT(ppd, kPPDMainKey, nullptr))
        isMailBoxPPDKey = true;
    const auto available = PrintTypeAvailableItems(ppd);
    for (const char* const* key = listctrlIniDataPtr->itemKeys; key != nullptr && *key != nullptr;
         ++key) {
        // The mail box item is left out, not greyed. Elsewhere the index plus one is taken as the
        // job type, so this is only possible because the item comes last; skipping an earlier one
        // would shift the types after it.
        if (!isMailBoxPPDKey && std::strcmp(*key, kMailBoxItem) == 0) continue;
        std::string title = *key;
        if (bundle != nullptr) {
            title = LocalizedControlText(*bundle, *key, LocalizeTableName.value_or(""));
            if (title == kNoTranslation) title = *key;
        }
        // The key travels with the item as its represented object, so the summary can identify the
        // choice without relying on the translated title.
        popup->addItemWithTitle_representedObject(title, *key);
        // The item just added is the last one, at count minus 1. Without an availability list it
        // stays enabled.
        if (available && std::find(available->begin(), available->end(), *key) == available->end())
            popup->setItemEnabled_atIndex(false, popup->count() - 1);
    }
    return true;
}

// Stored values count from 1 and list indexes from 0, so a stored 3 selects index 2. The constant
// false lets UIEventHandler return this call directly.
bool PTListCtrlTRAV::Reselect() {
    SelectIndex(BlockNumber(GetValueFromUIDataBlk()) - 1);
    return false;
}

bool PTListCtrlTRAV::UIEventHandler() {
    const int index = GetCurrentControlArrayNumber();
    // Picking the value already stored opens no window: with 4 stored, index 3 gives 3 + 1 = 4 and
    // goes straight to the framework's handler. A missing data block takes the same path, so
    // Reselect is not reached without one.
    if (GetValueFromUIDataBlk() == nullptr || index + 1 == BlockNumber(GetValueFromUIDataBlk()))
        return PopupControlTRAVWatermark::UIEventHandler();
    if (index == 0) return PopupControlTRAVWatermark::UIEventHandler();
    if (index < 1 || index > 4) return Reselect();
    // Index 1 secure, 2 sample, 3 delayed, 4 mailbox: job types 2 to 5.
    if (!openSetupWindow(PTPanelOf(*this), index + 1)) return Reselect();
    return PopupControlTRAVWatermark::UIEventHandler();
}

// Corrects the stored job type before the framework shows it. A value that cannot be selected is
// overwritten in the block itself, not just hidden: with four items, a stored 5 gives index 4,
// which is outside the list, and becomes kJobTypeNone. A disabled pop-up resets the value too.
bool PTListCtrlTRAV::SetControlValueToUI() {
    std::uint8_t* block = GetControlBlkPtr();
    platform::ui::PopUpButton* popup = popUpOf(GetControlPtr());
    if (block == nullptr || popup == nullptr) return false;
    const std::int32_t value = BlockNumber(block);
    const int index = value - 1;
    if (!popup->isEnabled() || index < 0 || index >= popup->count() ||
        !popup->isItemEnabledAtIndex(index) || (value == kJobTypeMailBox && !isMailBoxPPDKey))
        SetBlockNumber(block, kJobTypeNone);
    return PopupControlTRAVWatermark::SetControlValueToUI();
}

// The list adds its summary entry only while no constraint disables it and nothing hides it.
bool PTListCtrlTRAV::ToGetSummaryText() const { return constrainCount() <= 0 && hideCount() <= 0; }

int PTListCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                              platform::PlistValue::Array& order) {
    if (listctrlIniDataPtr != nullptr && ToGetSummaryText())
        AddPopupSummary(GetControlPtr(), summarytextRef, summary, order);
    return 0;
}

// Opens the window for the job type currently shown. The plain type has no settings, so it counts
// as handled without a window; a value outside the known types is refused.
bool PTSetupButtonTRAV::UIEventHandler() {
    PTPanelState* panel = PTPanelOf(*this);
    if (panel == nullptr) return false;
    const std::int32_t jobType = panel->ShownJobType();
    if (jobType == kJobTypeNone) return true;
    if (jobType < kJobTypeSecure || jobType > kJobTypeMailBox) return false;
    return openSetupWindow(panel, jobType);
}

bool PTDefaultButtonTRAV::UIEventHandler() {
    if (PTPanelState* panel = PTPanelOf(*this)) {
        // The defaults go into the widgets first and are then taken over from them; in the other
        // order the controls would take over the old widget values.
        panel->printTypePanel().SetDefaultValueToUI();
        panel->printTypePanel().SetValueFromUIToControl();
    }
    return true;
}

void PrintTypeHelpBtnTRAV::CreateControl(QWidget* button) {
    CreateControl_withTitle(button, std::nullopt);
    // While no file name is set a click opens nothing; InitializeCtrl_withPPD supplies the name.
    helpfilename.reset();
}

// Derives the help page from the printer's attribute: a resource name X gives
// "SelectJobType_X.htm". A missing PPD or attribute is no failure, it only leaves the file name as
// it was.
bool PrintTypeHelpBtnTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                  ppd_file_s* ppd) {
    BaseButtonTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    if (ppd == nullptr) return true;
    char keyword[100] = {};
    FixPPDKeywordAccordingToType(ppd, "ZRXPrintTypeSettings", keyword, sizeof keyword);
    const ppd_attr_s* attribute = ppdFindAttr_ALT(ppd, keyword, nullptr);
    if (attribute == nullptr || attribute->value == nullptr) return true;
    helpfilename = "SelectJobType_" + GetAppResourceName(attribute->value, 1) + ".htm";
    return true;
}

bool PrintTypeHelpBtnTRAV::UIEventHandler() {
    if (helpfilename)
        GotoHelpPage(::account::pluginBundlePtr(), *helpfilename, std::nullopt,
                     kHelpViewerTitleKey);
    return true;
}

void PrintTypeHelpBtnTRAV::ResetStatus() {
    // Kept as the panel has always done it: from the second opening on, help is reached
    // through the print dialog's own help request.
    if (ControlPtr && platform::ui::tagOf(*ControlPtr) == kPTHelpButtonTag) ControlPtr->hide();
}

}  // namespace trav::TRAV_BUILD
