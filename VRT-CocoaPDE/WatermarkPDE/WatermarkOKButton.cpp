// The OK button of the watermark edit window.
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkArrays.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditButtons.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditIds.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFontList.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNameFields.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkWindowControls.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/Alert.h"

namespace trav::watermark {
namespace {

// A picture watermark's values that its window does not show.
constexpr float kPictureFontSize = 72;
constexpr std::int32_t kPictureAngle = 45;
constexpr std::int32_t kPictureDensity = 25;
// A text watermark is not scaled.
constexpr std::int32_t kTextScale = 100;

// Null when the control has no parent panel or sits in another kind of panel.
WatermarkEditPanelTRAV* editWindow(const BaseControlTRAVWatermark& control) {
    return dynamic_cast<WatermarkEditPanelTRAV*>(control.GetParentPanel());
}

// The control's read number; none without the control or its value.
std::optional<std::int32_t> numberOf(BaseControlTRAVWatermark* control) {
    const std::uint8_t* value = control != nullptr ? control->GetValueFromUI() : nullptr;
    if (value == nullptr) return std::nullopt;
    return BlockNumber(value);
}

// The tag is taken by value because GetPanelControl wants the address of an id. The fallback
// covers a missing control as well as a missing value.
std::int32_t stepperOf(WatermarkEditPanelTRAV& window, std::int32_t tag, std::int32_t fallback) {
    return numberOf(window.GetPanelControl(&tag)).value_or(fallback);
}

// QColor gives its components as fractions from 0 to 1, and the record keeps them in that form.
void fillColor(WatermarkRecord& record, const QColor& color) {
    record.red = color.redF();
    record.green = color.greenF();
    record.blue = color.blueF();
    record.alpha = color.alphaF();
}

// A control that is missing leaves its record member at the default, except for the stepper
// numbers, which become 0.
void fillText(WatermarkEditPanelTRAV& window, WatermarkRecord& record) {
    if (auto* str = dynamic_cast<WMStrTextEditCtrlTRAV*>(window.getWMEditWndTextEditCtrlPtr())) {
        record.text = str->getCurrentStr();
    }
    std::int32_t tag = wmEditWndColorSelectID;
    if (auto* well = dynamic_cast<WMColorSource*>(window.GetPanelControl(&tag))) {
        fillColor(record, well->previewColor());
    }
    if (WMFontListCtrlTRAV* fonts = window.getWMEditWndFontListCtrlPtr()) {
        const std::vector<std::string>& names = fonts->getFontListArray();
        const std::int32_t chosen = numberOf(fonts).value_or(0);
        // The list's number counts from 1, so 3 selects names[2]. With 0, or a number beyond the
        // array, the record keeps its default font name.
        if (chosen >= 1 && static_cast<std::size_t>(chosen) <= names.size()) {
            record.fontName = names[static_cast<std::size_t>(chosen - 1)];
        }
    }
    if (const auto size = numberOf(window.getWMEditWndFontSizeCtrlPtr())) {
        record.fontSize = static_cast<float>(*size);
    }
    record.angle = stepperOf(window, wmEditWndAngleLittleArrowID, 0);
    record.density = stepperOf(window, wmEditWndDensityLittleArrowID, 0);
    record.scale = kTextScale;
    if (RadioGroupTRAVWatermark* units = window.getWMInchMmGroupPtr()) {
        // A negative radio means that nothing is chosen, and the default unit stays.
        if (units->GetcurRadio() >= 0) record.sizeRadio = units->GetcurRadio();
    }
    // The offsets of both unit groups are stored, whichever unit is chosen.
    record.hOffset = stepperOf(window, wmEditWndHorizontalLittleArrowID, 0);
    record.vOffset = stepperOf(window, wmEditWndVirticalLittleArrowID, 0);
    record.hMMOffset = stepperOf(window, wmEditWndMHorizontalLittleArrowID, 0);
    record.vMMOffset = stepperOf(window, wmEditWndMVirticalLittleArrowID, 0);
}

// The picture's name goes into the same member as a text watermark's text. The offsets and the
// unit are not filled here and keep the record's defaults.
void fillPicture(WatermarkEditPanelTRAV& window, WatermarkRecord& record) {
    if (BaseControlTRAVWatermark* name = window.getWMEditWndPictureNameEditCtrlPtr()) {
        record.text = std::string(UIText(*name));
    }
    if (BaseControlTRAVWatermark* chooser = window.getChooseFileButPtr()) {
        record.imagePath = std::string(UIText(*chooser));
    }
    record.type = 1;
    fillColor(record, WMSystemBlueColor());
    record.fontSize = kPictureFontSize;
    record.angle = kPictureAngle;
    record.density = kPictureDensity;
    record.scale = stepperOf(window, wmEditWndScaleLittleArrowID, 0);
}

// Every control of the window, in its order, checks its value; the first refusal has shown
// its message.
bool everyControlValidates(WatermarkEditPanelTRAV& window) {
    for (const auto& control : window.getCtrlGroupArrayRef()) {
        if (!control->InvalidateData()) return false;
    }
    return true;
}

// The sign is tested before the cast, since a negative index would turn into a huge unsigned
// number.
bool isStoreIndex(const WatermarkRSLWTRAVPDEmrdak15& panel, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < panel.getWaterMarkNameArrayRef().size();
}

}  // namespace

// Returns false and leaves the record untouched when there is no window, no kind group or no
// chosen kind. Otherwise everything the record held before is discarded.
bool WMEditWndOKButTRAV::GetWMDataFromUIItems(WatermarkRecord* record) {
    WatermarkEditPanelTRAV* window = editWindow(*this);
    RadioGroupTRAVWatermark* kinds = window != nullptr ? window->getWMTextPictGroupPtr() : nullptr;
    if (record == nullptr || kinds == nullptr || kinds->GetcurRadio() < 0) return false;
    *record = WatermarkRecord{};
    // The alpha starts at 0 and is raised only by a colour, so a text watermark without a colour
    // control stays fully transparent.
    record->alpha = 0;
    if (BaseControlTRAVWatermark* name = window->getWMEditWndNameTextEditCtrlPtr()) {
        record->name = std::string(UIText(*name));
    }
    // Radio 0 is the text kind; any higher one is handled as a picture.
    if (kinds->GetcurRadio() == 0) {
        fillText(*window, *record);
    } else {
        fillPicture(*window, *record);
    }
    return true;
}

// Returns the store index of the first other watermark with this name, whichever button is
// pressed. The answer itself travels through the window's new-watermark status: 1 to go on, 0 to
// stop. The control must already sit in an edit window, as that is not checked here.
std::optional<std::size_t> WMEditWndOKButTRAV::FindDuplicate(WatermarkRSLWTRAVPDEmrdak15& panel,
                                                             const std::string& name,
                                                             std::int32_t edited) {
    WatermarkEditPanelTRAV* window = editWindow(*this);
    const StringArray& names = panel.getWaterMarkNameArrayRef();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With status 0 every match counts. With status 1 the edited watermark may keep its own
        // name: when index 2 is edited, a match at 2 is passed over but one at 0 is reported.
        const bool other = window->getDlgStatus() == 0 ||
                           (window->getDlgStatus() == 1 && static_cast<std::int32_t>(i) != edited);
        if (names[i] != name || !other) continue;
        const std::optional<platform::BundleInfo>& bundle = window->GetPDEBundleRef();
        const auto text = [&](const char* key) {
            // Without a bundle the key itself is shown as the text.
            return bundle ? LocalizedControlText(*bundle, key, "") : std::string(key);
        };
        platform::ui::Alert alert;
        alert.addButtonWithTitle(text("Alert OK Btn"));
        alert.addButtonWithTitle(text("Alert Cancel Btn"));
        alert.setMessageText("");
        alert.setInformativeText(text("Message112"));
        if (bundle) alert.setIconPath(bundle->path + "/Contents/Resources/AlertIcon.png");
        alert.setAlertStyle(platform::ui::AlertStyle::Warning);
        if (alert.runModal() == platform::ui::AlertFirstButtonReturn) {
            window->setNewWMStatus(1);
        } else {
            // Anything but the first button counts as a cancel, and the name field gets the focus
            // so that another name can be typed.
            window->setNewWMStatus(0);
            BaseControlTRAVWatermark* field = window->getWMEditWndNameTextEditCtrlPtr();
            if (field != nullptr && field->GetControlPtr() != nullptr) {
                platform::ui::makeFirstResponder(*field->GetControlPtr());
            }
        }
        // Leaves at the first match, so the question is asked at most once per press.
        return i;
    }
    return std::nullopt;
}

// Changes the list and the store in pairs so that they stay aligned. A list item's index is one
// more than its store index: store index 2 is list item 3.
void WMEditWndOKButTRAV::StoreRecord(WatermarkRSLWTRAVPDEmrdak15& panel, WMOptionListCtrlTRAV& list,
                                     const WatermarkRecord& record, const std::string& name,
                                     std::optional<std::size_t> duplicate, std::int32_t edited) {
    // An Edit whose watermark is no longer listed adds it, as New does.
    const bool replacing = editWindow(*this)->getDlgStatus() == 1 && isStoreIndex(panel, edited);
    if (duplicate) {
        list.replaceItem_atIndex(name, static_cast<int>(*duplicate) + 1);
        // The duplicate is overwritten before the edited entry is removed, because a removal
        // shifts the entries behind it. With edited 1 and duplicate 3, removing first would move
        // the duplicate to 2 and the record would land in the wrong place.
        panel.updateWMArrayFromData_atIndex(record, *duplicate);
        if (replacing) {
            list.deleteItemByIndex(edited + 1);
            panel.removeWMRecord(static_cast<std::size_t>(edited));
        }
    } else if (replacing) {
        list.replaceItem_atIndex(name, edited + 1);
        panel.updateWMArrayFromData_atIndex(record, static_cast<std::size_t>(edited));
    } else {
        list.addItem(name);
        panel.setWMArrayFromData(record);
    }
}

// Returns false only when a control refuses its value. The other early exits return true without
// storing anything.
bool WMEditWndOKButTRAV::UIEventHandler() {
    WatermarkEditPanelTRAV* window = editWindow(*this);
    if (window == nullptr) return true;
    // A field still being edited commits its text first, as reading it would.
    if (QWidget* shown = window->window()) platform::ui::endEditingFor(*shown);
    // Has to follow the end of editing, or the text still being typed would be missed, and precede
    // the validation, which judges the values synchronised here.
    window->SycValueFromUI();
    if (!everyControlValidates(*window)) return false;
    window->SetValueFromUIToControl();
    auto* panel = dynamic_cast<WatermarkRSLWTRAVPDEmrdak15*>(window->GetParentWnd());
    // Without the watermark panel the window's controls keep their new values, but no record is
    // stored.
    if (panel == nullptr) return true;
    WMOptionListCtrlTRAV* list = panel->getOptionListCtrlPtr();
    BaseControlTRAVWatermark* nameField = window->getWMEditWndNameTextEditCtrlPtr();
    std::int32_t edited = -1;
    std::optional<std::string> name;
    if (list != nullptr) {
        // The list's number is two more than the store index, so 4 means store index 2. With
        // nothing chosen, 0 gives -2, which is no store index, and StoreRecord then adds the
        // record instead of replacing one.
        edited = numberOf(list).value_or(0) - 2;
        // The name is set only when the list exists, so the later test of name also guards the use
        // of the list pointer.
        if (nameField != nullptr) name = std::string(UIText(*nameField));
    }
    std::optional<std::size_t> duplicate;
    if (nameField != nullptr) {
        duplicate = FindDuplicate(*panel, std::string(UIText(*nameField)), edited);
    }
    if (window->getNewWMStatus() == 0) {
        // Clears the cancel answer, since a status left at 0 would stop the next press as well,
        // even without a duplicate. Nothing is stored and the window is not deactivated.
        window->setNewWMStatus(1);
        return true;
    }
    WatermarkRecord record;
    GetWMDataFromUIItems(&record);
    if (!name) return true;
    StoreRecord(*panel, *list, record, *name, duplicate, edited);
    // Reached only after the record is stored; every earlier return skips it.
    window->DeactivateWindow();
    return true;
}

}  // namespace trav::watermark
