/*
 * Runs the controls of the watermark print panel: the pop-up listing the watermarks, the
 * first-page check box and the buttons. The watermarks themselves stay in the parent panel's
 * parallel arrays, which the controls reach through GetParentPanel. One numbering ties them
 * together: a committed 1 is None, and a value v from 2 up is the watermark at index v - 2, shown
 * in pop-up row v - 1. The print ticket carries the name as hex digits instead, so a preset is
 * matched by name and turned back into a number. Changes to the pop-up and to the arrays must keep
 * the same order.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkControls.h"

#include <cups/ppd.h>

#include <QImageReader>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/HelpBook.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkText.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/window/Alert.h"

namespace trav::watermark {
namespace {

using platform::PlistValue;

// Used both to look up the localized title of the first row and as that row's represented object,
// which stays the same in every language.
constexpr char kNoneKey[] = "Watermark option None";
// addItem still adds a row at a count of 255 and refuses from 256 on.
constexpr int kMaxPopupItems = 255;
constexpr int kMaxListItems = 32;  // None and 31 watermarks: at most 32 can be stored
constexpr char kSettingsKeyword[] = "ZRXWatermarkSettings";

// Pairs a standard help page with the prefix of its settings-specific variant.
struct HelpRow {
    const char* prefix;
    const char* page;
};
constexpr HelpRow kHelpRows[] = {{"WatermarkMain_", "WatermarkMain.htm"},
                                 {"Watermark_", "Watermark.htm"}};

// Without a bundle the key itself is shown, so a control still gets some text.
std::string localized(const platform::BundleInfo* bundle, const char* key) {
    return bundle != nullptr ? LocalizedControlText(*bundle, key, "") : std::string(key);
}

// Gives null when the control has no parent panel or the parent is of another class. Callers have
// to check for both.
WatermarkRSLWTRAVPDEmrdak15* watermarkPanel(const BaseControlTRAVWatermark& control) {
    return dynamic_cast<WatermarkRSLWTRAVPDEmrdak15*>(control.GetParentPanel());
}

// canRead checks that the file can be opened and has a supported image format. It does not decode
// the whole picture.
bool isReadablePicture(const std::string& path) {
    return QImageReader(QString::fromStdString(path)).canRead();
}

}  // namespace

// The pointer leads to the bundle the panel holds, so it must not outlive the panel.
const platform::BundleInfo* panelBundle(const BaseControlTRAVWatermark& control) {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    return panel != nullptr && panel->GetPDEBundleRef() ? &*panel->GetPDEBundleRef() : nullptr;
}

// Returns 0 when there is no block. That is neither None, which is 1, nor a watermark, so callers
// can tell it apart.
std::int32_t committedNumber(const BaseControlTRAVWatermark& control) {
    const std::uint8_t* block = control.GetControlBlkPtr();
    return block != nullptr ? BlockNumber(block) : 0;
}

// The list pop-ups.

void WMListCtrlTRAV::
    WMListCtrlTRAV_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::string summaryKey, std::optional<std::string> user) {
    CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(popup, ini, constrain, info,
                                                               std::move(user));
    summarytextRef = std::move(summaryKey);
}

void WMListCtrlTRAV::AddSummaryEntry(PlistValue::Dictionary& summary, PlistValue::Array& order,
                                     const std::string& value) {
    // The dictionary maps a title to its value, and the order array records the sequence of the
    // titles. Both must get the same localized title, or the entry could not be found from the
    // order list.
    const std::string title = localized(panelBundle(*this), summarytextRef.c_str());
    summary[title] = PlistValue::string(value);
    order.push_back(PlistValue::string(title));
}

int WMListCtrlTRAV::GetSummaryText_orderArray(PlistValue::Dictionary& summary,
                                              PlistValue::Array& order) {
    // The committed value counts from 1 in a list of keys that ends with a null pointer. With four
    // keys, 3 reads itemKeys[2], while 0 and 5 add nothing. The result is 0 in each case.
    if (!ToGetSummaryText() || listctrlIniDataPtr == nullptr ||
        listctrlIniDataPtr->itemKeys == nullptr) {
        return 0;
    }
    const std::int32_t value = committedNumber(*this);
    int count = 0;
    while (listctrlIniDataPtr->itemKeys[count] != nullptr) ++count;
    if (value < 1 || value > count) return 0;
    AddSummaryEntry(summary, order,
                    localized(panelBundle(*this), listctrlIniDataPtr->itemKeys[value - 1]));
    return 0;
}

WatermarkRSLWTRAVPDEmrdak15* WMOptionListCtrlTRAV::panel() const { return watermarkPanel(*this); }

platform::ui::PopUpButton* WMOptionListCtrlTRAV::popup() const {
    return dynamic_cast<platform::ui::PopUpButton*>(GetControlPtr());
}

// Rebuilds the whole menu in the order of the panel's names, which puts watermark k in row k + 1.
// Fails only when the control is not a pop-up.
bool WMOptionListCtrlTRAV::InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s*) {
    platform::ui::PopUpButton* items = popup();
    if (items == nullptr) return false;
    items->clear();
    items->addItemWithTitle_representedObject(localized(bundle, kNoneKey), kNoneKey);
    if (const WatermarkRSLWTRAVPDEmrdak15* owner = panel()) {
        for (const std::string& name : owner->getWaterMarkNameArrayRef()) {
            items->addItemWithTitle_representedObject(name, name);
        }
    }
    // Has to come after the rows are added, because it disables them by their index.
    DoProductTypeUpdate();
    return true;
}

// For product type 0 the picture watermarks, stored as type "1", are shown but cannot be chosen. A
// picture at index 2 disables row 3, since None comes first.
void WMOptionListCtrlTRAV::DoProductTypeUpdate() {
    const WatermarkRSLWTRAVPDEmrdak15* owner = panel();
    platform::ui::PopUpButton* items = popup();
    if (owner == nullptr || items == nullptr || owner->GetProductsType() != 0) return;
    const StringArray& types = owner->getWaterMarkTypeArrayRef();
    for (std::size_t k = 0; k < types.size(); ++k) {
        if (types[k] == "1") items->setItemEnabled_atIndex(false, static_cast<int>(k) + 1);
    }
}

void WMOptionListCtrlTRAV::addItem(const std::string& title) {
    platform::ui::PopUpButton* items = popup();
    // A menu without even the None row has not been set up yet, and adding to it would shift every
    // number by one.
    if (items == nullptr || items->count() < 1 || items->count() > kMaxPopupItems) return;
    items->addItemWithTitle_representedObject(title, title);
    items->setCurrentIndex(items->count() - 1);
    // Runs after the index is set, so the handler works with the new row.
    SimulationUIEventHandler();
}

int WMOptionListCtrlTRAV::getCurrentItemCount() const {
    const platform::ui::PopUpButton* items = popup();
    return items != nullptr ? items->count() : -1;
}

void WMOptionListCtrlTRAV::deleteCurrentItem() {
    platform::ui::PopUpButton* items = popup();
    if (items == nullptr) return;
    // Counts the row from 1. With nothing selected currentIndex is -1, which makes this 0, and
    // nothing is removed.
    const int chosen = items->currentIndex() + 1;
    if (chosen < 1 || items->count() < chosen) return;
    items->removeItem(chosen - 1);
    // The deleted watermark's place goes back to None.
    items->setCurrentIndex(0);
    SimulationUIEventHandler();
}

// The index is a pop-up row, with None at 0, and not an index into the name array. Unlike
// deleteCurrentItem, it does not choose a new row itself.
void WMOptionListCtrlTRAV::deleteItemByIndex(int index) {
    platform::ui::PopUpButton* items = popup();
    if (items == nullptr || index < 0 || index >= items->count()) return;
    items->removeItem(index);
    SimulationUIEventHandler();
}

void WMOptionListCtrlTRAV::replaceItem_atIndex(const std::string& title, int index) {
    platform::ui::PopUpButton* items = popup();
    if (items == nullptr || index < 0 || index >= items->count()) return;
    // Removing and inserting at the same index renews the title and the represented object
    // together and keeps the other rows in place. The removal can move the selection, so the row
    // is selected again.
    items->removeItem(index);
    items->insertItem(index, QString::fromStdString(title), QString::fromStdString(title));
    items->setCurrentIndex(index);
    SimulationUIEventHandler();
}

bool WMOptionListCtrlTRAV::ConvertToTickectData(TextBuffer text) {
    if (GetControlBlkPtr() == nullptr) return false;
    // Clears the text first, so None, a missing panel or a value past the end of the names all
    // give an empty string with success. Only a missing control block is a failure.
    std::fill(text.begin(), text.end(), '\0');
    const std::int32_t value = committedNumber(*this);
    const WatermarkRSLWTRAVPDEmrdak15* owner = panel();
    if (value < 2 || owner == nullptr) return true;
    const StringArray& names = owner->getWaterMarkNameArrayRef();
    // Value 2 is the first watermark, at index 0.
    const auto k = static_cast<std::size_t>(value - 2);
    if (k >= names.size()) return true;
    getWMNameOuputText_source_bufferLength(text.data(), names[k].c_str(), text.size());
    return true;
}

void WMOptionListCtrlTRAV::getWMNameOuputText_source_bufferLength(char* buffer, const char* source,
                                                                  std::size_t bufferLength) const {
    if (buffer == nullptr || bufferLength == 0) return;
    std::size_t used = 0;
    for (const char* at = source; at != nullptr && *at != '\0'; ++at) {
        const std::string digits = signedByteHex(static_cast<unsigned char>(*at));
        // Writes a byte's digits completely or not at all, and always leaves room for the closing
        // null. If each byte takes two digits, a buffer of 6 has room for two bytes: a third would
        // need 4 + 2 + 1 = 7.
        if (used + digits.size() + 1 > bufferLength) break;
        std::memcpy(buffer + used, digits.data(), digits.size());
        used += digits.size();
    }
    buffer[used] = '\0';
}

// The counterpart of ConvertToTickectData: finds the committed number that belongs to the name in
// the print settings.
bool WMOptionListCtrlTRAV::GetValueToPreset() {
    WatermarkRSLWTRAVPDEmrdak15* owner = panel();
    const AccessInfo* info = accessInfo();
    if (owner == nullptr || owner->GetCurrentPMPrintSettings() == nullptr || info == nullptr ||
        info->ticketKey == nullptr || GetControlBlkPtr() == nullptr) {
        return false;
    }
    std::string stored;
    const auto status = platform::print::PMPrintSettingsGetValue(owner->GetCurrentPMPrintSettings(),
                                                                 info->ticketKey, &stored);
    // Starts as None, which also remains the answer when the stored name matches no watermark.
    std::int32_t value = 1;
    const StringArray& names = owner->getWaterMarkNameArrayRef();
    // An empty value, or a status of -30891, leaves None selected. Other failures end the method
    // and leave the block untouched.
    if (status == 0 && !stored.empty()) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            char hex[kTextBlockSize];
            // Each name is encoded the way it was written and the digits are compared, so nothing
            // has to be decoded. The first match wins.
            getWMNameOuputText_source_bufferLength(hex, names[k].c_str(), sizeof hex);
            if (stored == hex) {
                value = static_cast<std::int32_t>(k) + 2;
                break;
            }
        }
    } else if (status != 0 && status != -30891) {
        return false;
    }
    // A matched picture is checked further. Product type 0 cannot use it, so the method fails. A
    // path that can no longer be read falls back to None, while an empty path is not tested.
    if (value >= 2) {
        const auto k = static_cast<std::size_t>(value - 2);
        const bool picture = owner->getWaterMarkTypeArrayRef()[k] == "1";
        if (picture && owner->GetProductsType() == 0) return false;
        const std::string& path = owner->getWaterMarkImagePathArrayRef()[k];
        if (picture && !path.empty() && !isReadablePicture(path)) value = 1;
    }
    SetBlockNumber(GetControlBlkPtr(), value);
    return true;
}

// None, stored as 1, adds no line to the summary.
bool WMOptionListCtrlTRAV::ToGetSummaryText() { return committedNumber(*this) != 1; }

int WMOptionListCtrlTRAV::GetSummaryText_orderArray(PlistValue::Dictionary& summary,
                                                    PlistValue::Array& order) {
    if (!ToGetSummaryText()) return 0;
    const std::int32_t value = committedNumber(*this);
    const WatermarkRSLWTRAVPDEmrdak15* owner = panel();
    // Catches the 0 of a missing block, which ToGetSummaryText lets through because it is not 1.
    if (value < 2 || owner == nullptr) return 0;
    const StringArray& names = owner->getWaterMarkNameArrayRef();
    const auto k = static_cast<std::size_t>(value - 2);
    if (k < names.size()) AddSummaryEntry(summary, order, names[k]);
    return 0;
}

// The first-page check box.

bool WMCheckBoxTRAV::ToGetSummaryText() const {
    // Asks the watermark list, not the check box itself: the first-page setting has no meaning in
    // the summary while None is chosen.
    const WatermarkRSLWTRAVPDEmrdak15* owner = watermarkPanel(*this);
    const WMOptionListCtrlTRAV* list = owner ? owner->getOptionListCtrlPtr() : nullptr;
    return list != nullptr && committedNumber(*list) != 1;
}

int WMCheckBoxTRAV::GetSummaryText_orderArray(PlistValue::Dictionary& summary,
                                              PlistValue::Array& order) {
    const platform::BundleInfo* bundle = panelBundle(*this);
    if (!ToGetSummaryText() || bundle == nullptr || GetControlBlkPtr() == nullptr ||
        checkboxctrlIniDataPtr == nullptr || checkboxctrlIniDataPtr->titleKey == nullptr) {
        return 0;
    }
    const std::string title = localized(bundle, checkboxctrlIniDataPtr->titleKey);
    summary[title] = PlistValue::string(localized(bundle, committedNumber(*this) ? "On" : "Off"));
    order.push_back(PlistValue::string(title));
    return 0;
}

// The buttons.

bool WMNewButtonTRAV::UIEventHandler() {
    WatermarkRSLWTRAVPDEmrdak15* owner = watermarkPanel(*this);
    const WMOptionListCtrlTRAV* list = owner ? owner->getOptionListCtrlPtr() : nullptr;
    if (list == nullptr) return true;
    // The count includes None. At 32 rows there are 31 watermarks and one more may be made. At 33
    // rows the store is full and the message appears instead.
    if (list->getCurrentItemCount() <= kMaxListItems) {
        owner->openEditWindow(0);
    } else {
        ShowErrMsg();
    }
    if (QWidget* view = owner->GetPanelControlPtr()) view->update();
    return true;
}

void WMNewButtonTRAV::ShowErrMsg() {
    const platform::BundleInfo* bundle = panelBundle(*this);
    if (bundle == nullptr) return;
    ShowWatermarkErrorAlert(*bundle, LocalizedControlText(*bundle, "Message115", ""), ControlPtr);
}

void ShowWatermarkErrorAlert(const platform::BundleInfo& bundle, const std::string& message,
                             QWidget* responder) {
    platform::ui::Alert alert;
    alert.setMessageText("");
    // The message goes into the informative text and the main text stays empty.
    alert.setInformativeText(message);
    alert.addButtonWithTitle(LocalizedControlText(bundle, "Alert OK Btn", ""));
    alert.setIconPath(bundle.path + "/Contents/Resources/AlertIcon.png");
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.runModal();
    // Comes after runModal, so the control gets the keyboard focus back once the alert has been
    // closed.
    if (responder != nullptr) platform::ui::makeFirstResponder(*responder);
}

bool WMEditButtonTRAV::UIEventHandler() {
    if (WatermarkRSLWTRAVPDEmrdak15* owner = watermarkPanel(*this)) owner->openEditWindow(1);
    return true;
}

bool WMDeleteButtonTRAV::UIEventHandler() {
    WatermarkRSLWTRAVPDEmrdak15* owner = watermarkPanel(*this);
    WMOptionListCtrlTRAV* list = owner ? owner->getOptionListCtrlPtr() : nullptr;
    if (list == nullptr) return true;
    // The value is read before the row is removed, because deleteCurrentItem resets the pop-up to
    // None. A chosen value of 3 then removes record 1, and None removes no record.
    const std::uint8_t* value = list->GetValueFromUI();
    const std::int32_t chosen = value != nullptr ? BlockNumber(value) : 0;
    list->deleteCurrentItem();
    if (chosen >= 2) owner->removeWMRecord(static_cast<std::size_t>(chosen - 2));
    return true;
}

bool WMDefaultButtonTRAV::UIEventHandler() {
    BasePrintPanelTRAVWatermark* owner = GetParentPanel();
    if (owner == nullptr) return true;
    // The defaults are set first, so the conflict check that follows sees them. That check needs a
    // print session, a host and its PPD, and is skipped without them.
    owner->SetDefaultValueToUI();
    platform::print::PDEPluginCallback* host = owner->GetCurrentPDECallbackObj();
    if (owner->GetCurrentPrintSession() != nullptr && host != nullptr &&
        host->ppdFile() != nullptr) {
        owner->UpdateConflictsPanelControlFromPPD(host->ppdFile());
    }
    return true;
}

void WMHelpButtonTRAV::CreateControl_withHelpName(QWidget* button, const std::string& helpName) {
    CreateControl_withTitle(button, std::nullopt);
    // Sets the name only if there is none yet, so a settings-specific page is not replaced by the
    // general one.
    if (!helpfilename) helpfilename = helpName;
}

bool WMHelpButtonTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    BaseButtonTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    char keyword[64] = {};
    FixPPDKeywordAccordingToType(ppd, kSettingsKeyword, keyword, sizeof keyword);
    const ppd_attr_s* attr = ppdFindAttr_ALT(ppd, keyword, nullptr);
    // Without a usable PPD attribute the general help page stays in place, which still counts as
    // success.
    if (attr == nullptr || attr->value == nullptr || attr->value[0] == '\0' || !helpfilename) {
        return true;
    }
    const std::string part = GetAppResourceName(attr->value, 1);
    for (const HelpRow& row : kHelpRows) {
        // Only an exact standard page name is changed. With a part of "X", "Watermark.htm" becomes
        // "Watermark_X.htm". The new name matches no row, so a second initialization does not add
        // the prefix again.
        if (*helpfilename == row.page) {
            helpfilename = std::string(row.prefix) + part + ".htm";
            break;
        }
    }
    return true;
}

bool WMHelpButtonTRAV::UIEventHandler() {
    if (helpfilename) {
        GotoHelpPage(panelBundle(*this), *helpfilename, std::nullopt,
                     "Help Viewer Title for WaterMark");
    }
    return true;
}

}  // namespace trav::watermark
