/*
 * Builds the controls of the watermark edit window from constant records, fills them, and hands
 * the window to a modal run. Creation comes first: the layout is loaded and bound, then controls
 * are made for the widgets of that window and moved into its control list. On activation the open
 * status picks the source of the values. Status 1 copies one entry of the panel's parallel string
 * arrays into the controls and then to the screen, while status 0 shows the defaults. The preview
 * is redrawn after that, so it starts from the values the user sees.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditPanel.h"

#include <cstdlib>
#include <cstring>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditButtons.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditLayout.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditRecords.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkFontList.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNameFields.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPositionControls.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkSelectors.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkWindowControls.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/ModalRun.h"

namespace trav::watermark {
namespace {

using records::kNumberAccess;
using records::kTextAccess;

// One title key per scale label, in tag order: entry i belongs to wmEditWndScaleLabel1ID + i, so
// entry 2, the 500% key, goes to the third label. The keys run from 0% to 1000% in steps of 250,
// the same span as the scale's value range.
constexpr const char* kScaleLabelKeys[] = {
    "WM Scale Graduation 0% String", "WM Scale Graduation 250% String",
    "WM Scale Graduation 500% String", "WM Scale Graduation 750% String",
    "WM Scale Graduation 1000% String"};

}  // namespace

// Both groups have to exist before the controls are created, because AddRadio is handed references
// to them.
WatermarkEditPanelTRAV::WatermarkEditPanelTRAV()
    : wmTextPictGroupPtr(std::make_unique<RadioGroupTRAVWatermark>()),
      wmInchMmGroupPtr(std::make_unique<RadioGroupTRAVWatermark>()) {}

// The radio groups go before the base releases the controls.
WatermarkEditPanelTRAV::~WatermarkEditPanelTRAV() {
    // AddRadio gave the groups raw pointers to buttons that the control list owns, so a group must
    // not outlive its buttons.
    wmTextPictGroupPtr.reset();
    wmInchMmGroupPtr.reset();
}

// Null as long as no window is bound. Otherwise the result of the tag search is passed on as it
// is, so code that dereferences it has to check first, as the colour well code does.
QWidget* WatermarkEditPanelTRAV::item(std::int32_t tag) const {
    QWidget* shown = window();
    return shown != nullptr ? platform::ui::findViewWithTag(*shown, tag) : nullptr;
}

// The lookup takes a pointer to the tag, and here that is the address of the parameter, which is
// valid only during the call.
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::control(std::int32_t tag) {
    return GetPanelControl(&tag);
}

// The cast gives null when there is no parent or the parent is of another class. Callers test for
// that and fall back to a default or do nothing.
WatermarkRSLWTRAVPDEmrdak15* WatermarkEditPanelTRAV::panel() const {
    return dynamic_cast<WatermarkRSLWTRAVPDEmrdak15*>(GetParentWnd());
}

// Without an owning panel the preview gets a value-initialised paper size, so it needs no null
// handling of its own.
PaperSize WatermarkEditPanelTRAV::previewPaperSize() {
    WatermarkRSLWTRAVPDEmrdak15* owner = panel();
    return owner != nullptr ? owner->PMGetPhysicalPaperSize() : PaperSize{};
}

// Answers 1 when there is no owning panel to ask.
std::uint16_t WatermarkEditPanelTRAV::previewOrientation() {
    WatermarkRSLWTRAVPDEmrdak15* owner = panel();
    return owner != nullptr ? owner->getOrientation() : 1;
}

// The order of steps matters. The layout must be loaded before its window can be bound, and item()
// finds nothing until then because it searches window(). Only after both can the creation steps
// match controls to widgets. A second call would add a second set of controls.
void WatermarkEditPanelTRAV::WatermarkEditPanelTRAV_theWinTitleStr(const std::string& titleKey) {
    // A failed load returns before anything is created: viewCtrl_ stays null and both status
    // fields keep their values.
    if (!loadNibNamed_owner(kWatermarkEditLayout, this) || !topLevelObjects()) return;
    PopupWinInPanel_theWinTitleStr(topLevelObjects()->window.get(), titleKey);
    // The five angle labels have consecutive tags. They get neither data nor a title key, unlike
    // the scale labels made in CreateNumberGroups.
    for (std::int32_t i = 0; i < 5; ++i) {
        auto label = std::make_unique<WMStaticTextEditControlTRAV>();
        label->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
            item(wmEditWndAngleScaleLabel1ID + i), nullptr, nullptr, nullptr, std::nullopt, nullptr,
            std::nullopt);
        // The move hands the control over to the window's control list. Code that still needs the
        // object afterwards must take a raw pointer first, as CreatePreview does.
        RunTimeAddNewControl(std::move(label));
    }
    CreateTitleAndFontControls();
    CreateNumberGroups();
    CreatePositionControls();
    CreatePreview();
    // -1 is neither Edit (1) nor New (0), so an activation without a status fills nothing from
    // either source. Since creation resets the value, setDlgStatus has to be called after this
    // method.
    openDlgStatus = -1;
    newWmStatus = -1;
}

// A title has no data record, no lists and no filter; its string key travels in the last argument,
// the summary.
void WatermarkEditPanelTRAV::AddTitle(std::int32_t tag, const char* key) {
    auto title = std::make_unique<StaticTextEditControlTRAVWatermark>();
    title->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        item(tag), nullptr, nullptr, nullptr, std::nullopt, nullptr, key);
    RunTimeAddNewControl(std::move(title));
}

// The lists are passed by address, so the record should be one with static storage, like those in
// the records namespace, and not a temporary.
void WatermarkEditPanelTRAV::AddRadio(const records::RadioRecord& record,
                                      RadioGroupTRAVWatermark& group) {
    auto radio = std::make_unique<WMRadioButtonTRAV>();
    radio->RadioButton_IniData_Constrain_AccessInfo_usernamein_validateArray(
        item(record.tag), record.ini, &record.lists, &kNumberAccess, std::nullopt, record.validate);
    // The group must get its raw pointer before the move. With the two lines swapped, radio would
    // already be empty and the group would receive null.
    group.RunTimeAddNewControl(radio.get());
    RunTimeAddNewControl(std::move(radio));
}

void WatermarkEditPanelTRAV::CreateTitleAndFontControls() {
    AddTitle(wmEditWndNameTitleID, "WM Name Title String");
    auto name = std::make_unique<WMNameTextEditCtrlTRAV>();
    // The name field gets a null list argument, so editing the name names no other control to
    // update. The text field below gets kStrTextLists, which lead to the preview.
    name->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_defaultMacro(
        item(wmEditWndNameEditCtrlID), &records::kNameText, nullptr, &kTextAccess, std::nullopt,
        &records::kNameFilter, "Default WaterMark Name for KV");
    RunTimeAddNewControl(std::move(name));
    AddTitle(wmEditWndTextTitleID, "WM String Text Title String");
    // Both buttons join the same group, Text first. getValueFromWMArray passes them in the same
    // order, with a stored type of 0 meaning text.
    AddRadio(records::kTextRadio, *wmTextPictGroupPtr);
    AddRadio(records::kPictureRadio, *wmTextPictGroupPtr);
    auto text = std::make_unique<WMStrTextEditCtrlTRAV>();
    text->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_defaultMacro(
        item(wmEditWndTextEditCtrlID), &records::kStrText, &records::kStrTextLists, &kTextAccess,
        std::nullopt, &records::kStrFilter, "WM Text Edit Text", "Default WaterMark Text for KV");
    RunTimeAddNewControl(std::move(text));
    auto pictureName = std::make_unique<WMPictureNameEditCtrlTRAV>();
    pictureName->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        item(wmEditWndPictureNameEditCtrlID), &records::kPictureNameText, nullptr, &kTextAccess,
        std::nullopt, &records::kPictureNameFilter, "WM Picture Edit Text");
    RunTimeAddNewControl(std::move(pictureName));
    auto color = std::make_unique<WMColorSelectCtrl>();
    color->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
        item(wmEditWndColorSelectID), nullptr, &records::kColorSelectLists, &kNumberAccess,
        std::nullopt);
    // The action captures the selector as a raw pointer taken before the move below. Moving a
    // unique_ptr leaves the object where it is, so the pointer stays good for as long as the
    // control list keeps the selector. If no widget has the tag, no action is connected.
    if (QWidget* well = item(wmEditWndColorSelectID)) {
        platform::ui::setTargetAndAction(
            *well, [selector = color.get()](QWidget& sender) { selector->takeColorFrom(sender); });
    }
    RunTimeAddNewControl(std::move(color));
    AddTitle(wmEditWndFontTitleID, "WM Font Title String");
    auto fonts = std::make_unique<WMFontListCtrlTRAV>();
    fonts->CreateControl_theIniDataBlock_theConstrainArray_theAccessInfo_theSummaryRef_usernamein(
        item(wmEditWndFontListCtrlID), nullptr, &records::kFontListLists, &kNumberAccess,
        "WM Font List Summary String", std::nullopt);
    RunTimeAddNewControl(std::move(fonts));
}

// The tags of a number group are consecutive, counted from its title: title, slider, field,
// stepper, or title, field, stepper where there is no slider. If the title's tag were 100, the
// field would be 102 in the first case and 101 in the second. Renumbering a single control in the
// layout therefore breaks the lookup.
void WatermarkEditPanelTRAV::CreateNumberGroups() {
    const auto addField = [this](const records::NumberGroup& group, auto field) {
        field->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_ValueRange(
            item(group.titleTag + (group.slider ? 2 : 1)), group.text, group.fieldLists,
            &kTextAccess, std::nullopt, group.filter, group.range);
        RunTimeAddNewControl(std::move(field));
    };
    // The stepper sits one tag after the field, at title + 3 or title + 2. It also receives the
    // validate list, which holds the text field of the same group.
    const auto addStepper = [this](const records::NumberGroup& group, auto stepper) {
        stepper->CreateControl_IniData_Constrain_AccessInfo_usernamein_titleStr_validateArray(
            item(group.titleTag + (group.slider ? 3 : 2)), group.stepper, group.stepperLists,
            &kNumberAccess, std::nullopt, group.summaryKey, group.validate);
        RunTimeAddNewControl(std::move(stepper));
    };
    // Font size has no slider, and its field and stepper have classes of their own, so it is built
    // here and not in the loop below.
    const records::NumberGroup& size = records::kFontSizeGroup;
    AddTitle(size.titleTag, size.titleKey);
    addField(size, std::make_unique<WMFontSizeTextEditCtrlTRAV>());
    addStepper(size, std::make_unique<WMFontSizeLittleArrayControlTRAV>());
    auto help = std::make_unique<WMHelpButtonTRAV>();
    help->CreateControl_withHelpName(item(wmEditWndHelpButID), "Watermark.htm");
    RunTimeAddNewControl(std::move(help));
    auto chooser = std::make_unique<WMEditWndChooseFileButTRAV>();
    chooser->CreateControl_ConstrainArray_whichWindow_withTitle(
        item(wmEditWndChooseFileButID), &records::kChooseFileLists, window(),
        "WM Edit Choose File Watermark Btn");
    RunTimeAddNewControl(std::move(chooser));
    for (const records::NumberGroup* group :
         {&records::kAngleGroup, &records::kDensityGroup, &records::kScaleGroup}) {
        // This compares addresses, so it holds for the kScaleGroup object itself and would fail
        // for a copy. That is why the loop runs over pointers to the records. The five scale
        // labels are added ahead of the group's title.
        if (group == &records::kScaleGroup) {
            for (std::int32_t i = 0; i < 5; ++i) {
                AddTitle(wmEditWndScaleLabel1ID + i, kScaleLabelKeys[i]);
            }
        }
        AddTitle(group->titleTag, group->titleKey);
        auto slider = std::make_unique<WMSliderBarControlTRAV>();
        slider->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
            item(group->titleTag + 1), group->slider, group->sliderLists, &kNumberAccess,
            std::nullopt);
        RunTimeAddNewControl(std::move(slider));
        addField(*group, std::make_unique<WMTextEditCtrlTRAV>());
        addStepper(*group, std::make_unique<WMLittleArrayControlTRAV>());
    }
}

// Inch and millimetre controls are both created for each axis. Which set is visible is left to the
// hide lists of the two unit buttons.
void WatermarkEditPanelTRAV::CreatePositionControls() {
    AddTitle(wmEditWndPositionTitleID, "WM Position Title String");
    AddRadio(records::kInchRadio, *wmInchMmGroupPtr);
    AddRadio(records::kMMRadio, *wmInchMmGroupPtr);
    for (const records::PositionControl& position : records::kPositionControls) {
        // An axis has an inch record and a millimetre record but one title, so the title is made
        // on the inch record. Position type 0 is horizontal and 1 is vertical. The loop thus
        // yields the horizontal title, its inch pair, its millimetre pair, and then the same for
        // the vertical axis.
        if (position.inches) {
            AddTitle(
                position.positionType == 0 ? wmEditWndHorizontalTitleID : wmEditWndVirticalTitleID,
                position.positionType == 0 ? "WM Horizontal Title String"
                                           : "WM Vertical Title String");
        }
        // Base class pointers let the two creation calls below serve both units; the choice of the
        // concrete class is all that depends on the unit.
        std::unique_ptr<WMPositionTextEditCtrlTRAV> field;
        std::unique_ptr<WMPositionLittleArrayControlTRAV> stepper;
        if (position.inches) {
            field = std::make_unique<WMInchesTextEditCtrlTRAV>();
            stepper = std::make_unique<WMInchesLittleArrayControlTRAV>();
        } else {
            field = std::make_unique<WMMMTextEditCtrlTRAV>();
            stepper = std::make_unique<WMMMLittleArrayControlTRAV>();
        }
        field->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_PositionType(
            item(position.fieldTag), position.text, position.fieldLists, &kTextAccess, std::nullopt,
            position.filter, position.positionType);
        stepper
            ->LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titlePtr_validateArray_PositionType(
                item(position.stepperTag), &records::kPositionStepper, position.stepperLists,
                &kNumberAccess, std::nullopt, position.summaryKey, position.validate,
                position.positionType);
        RunTimeAddNewControl(std::move(field));
        RunTimeAddNewControl(std::move(stepper));
    }
    auto product = std::make_unique<WMEditWndProductTypeListCtrlTRAV>();
    product->CreateControl_ConstrainArray(item(wmEditWndProductTypeListID),
                                          &records::kProductTypeLists);
    RunTimeAddNewControl(std::move(product));
    auto center = std::make_unique<WMEditWndCenterButTRAV>();
    center->CreateControl_ConstrainArray_SetDefultCtrlMap_withTitle(
        item(wmEditWndCenterButID), &records::kCenterButtonLists, records::kCenterDefaultMap,
        "WM Edit Center Watermark Btn");
    RunTimeAddNewControl(std::move(center));
    auto ok = std::make_unique<WMEditWndOKButTRAV>();
    ok->CreateControl_withTitle(item(wmEditWndOKButID), "WM OK Btn");
    RunTimeAddNewControl(std::move(ok));
    auto cancel = std::make_unique<WMEditWndCancelButTRAV>();
    cancel->CreateControl_withTitle(item(wmEditWndCancelButID), "WM CANCEL Btn");
    RunTimeAddNewControl(std::move(cancel));
    // Unlike the other controls made here, this button gets its widget from an outlet and not by
    // tag. connectOutlet must have set defaultsBut_ by now, or a null widget is passed.
    auto defaults = std::make_unique<WMDefaultButtonTRAV>();
    defaults->CreateControl_withTitle(defaultsBut_, "WM RESTORE Btn");
    RunTimeAddNewControl(std::move(defaults));
}

void WatermarkEditPanelTRAV::CreatePreview() {
    auto preview = std::make_unique<WMViewCtrlTRAV>();
    // The cast gives null when the tagged widget is missing or is not a WatermarkView, and
    // ActivateWindow therefore tests view() before redrawing.
    preview->WMViewCtrl_ControlMap_viewTag(
        dynamic_cast<WatermarkView*>(item(wmEditWndPreviewViewID)), &kWMPreviewControlMap,
        wmEditWndPreviewViewID);
    // A non-owning shortcut to the preview control, taken before the move below empties the
    // unique_ptr.
    viewCtrl_ = preview.get();
    RunTimeAddNewControl(std::move(preview));
    auto box = std::make_unique<WMGroupControlTRAV>();
    box->CreateControl_withTitle_Tag(item(wmEditWndPreviewGroupBoxID), "WM Preview Group Box",
                                     wmEditWndPreviewGroupBoxID);
    RunTimeAddNewControl(std::move(box));
}

// Outlets with other names are ignored. An object that is not a widget stores null, because
// qobject_cast fails on it.
void WatermarkEditPanelTRAV::connectOutlet(const std::string& name, QObject& object) {
    if (name == "defaultsBut") defaultsBut_ = qobject_cast<QWidget*>(&object);
}

// The result is 0 both when there is no window and after a completed modal run, so it does not
// tell a caller how the dialog ended.
int WatermarkEditPanelTRAV::ActivateWindow() {
    if (!windowRef) return 0;
    // Both calls run before either filling branch, which therefore has the last word on the
    // values.
    SetUIDataToIniData();
    ResetCurrentControlStatus();
    // For Edit, the list entry first goes into the controls' data and is then carried to the
    // widgets; in the reverse order the window would show the data from before. A status other
    // than 1 or 0 skips both branches.
    if (openDlgStatus == 1) {
        getValueFromWMArray();
        SetCurrentValueToUI();
    } else if (openDlgStatus == 0) {
        SetDefaultValueToUI();
    }
    // Cleared on each activation before the modal run, so that a status left from an earlier
    // opening is not taken for the result of this one.
    newWmStatus = -1;
    if (viewCtrl_ != nullptr) {
        viewCtrl_->Update();
        if (WatermarkView* view = viewCtrl_->view()) view->update();
    }
    if (WatermarkRSLWTRAVPDEmrdak15* owner = panel()) {
        if (QWidget* top = owner->GetPanelControlPtr()) top->update();
    }
    // The filling has to be complete by now, because the user works in the window from here on.
    // The update() calls above merely schedule repaints, which are carried out once events are
    // processed.
    platform::ui::runModalForWindowOfHost(*windowRef);
    return 0;
}

// ---- filling from the list ----

void WatermarkEditPanelTRAV::getValueFromArray_target_withIndex_valueType(
    const StringArray& array, BaseControlTRAVWatermark* target, std::size_t index, int type) {
    if (target == nullptr || index >= array.size()) return;
    const std::string& element = array[index];
    // atoi turns "45" into 45 and gives 0, without an error, for text that does not begin with a
    // number. Types other than 2 and 0 leave the target untouched.
    if (type == 2) {
        const std::int32_t value = std::atoi(element.c_str());
        target->setExternalValueToData_size_valueType(&value, kNumberBlockSize, 2);
    } else if (type == 0) {
        // The size includes the terminating zero, so a five-character element is passed as six
        // bytes.
        target->setExternalValueToData_size_valueType(element.c_str(), element.size() + 1, 0);
    }
}

void WatermarkEditPanelTRAV::getPathValueFromArray_target_withIndex(
    const StringArray& array, BaseControlTRAVWatermark* target, std::size_t index) {
    getValueFromArray_target_withIndex_valueType(array, target, index, 0);
}

void WatermarkEditPanelTRAV::getFontValueFromArray_target_withIndex(const StringArray& array,
                                                                    WMFontListCtrlTRAV* target,
                                                                    std::size_t index) {
    if (target == nullptr || index >= array.size()) return;
    // A font is stored by name, but the list control takes a one-based item number: a match at
    // names[2] sets the value 3. The comparison is exact and the first match wins.
    const std::vector<std::string>& names = target->getFontListArray();
    for (std::size_t j = 0; j < names.size(); ++j) {
        if (names[j] == array[index]) {
            const auto value = static_cast<std::int32_t>(j + 1);
            target->setExternalValueToData_size_valueType(&value, kNumberBlockSize, 2);
            return;
        }
    }
    // Reached when the stored font is not among the listed names. An index beyond the array has
    // returned earlier and leaves the control as it was.
    target->SetControlValueToDefault();
}

void WatermarkEditPanelTRAV::getWMTextValueFromArray_fromRadioArray_target0_target1_withIndex(
    const StringArray& texts, const StringArray& types, BaseControlTRAVWatermark* text,
    BaseControlTRAVWatermark* pictureName, std::size_t index) {
    if (index >= texts.size() || index >= types.size()) return;
    // The texts array serves two purposes: for type "1", a picture, the element is the picture's
    // name, and otherwise it is the watermark text. The field that is not in use is overwritten as
    // well, so nothing from a previously shown entry stays in it.
    if (types[index] == "1") {
        // Without a bundle there is nothing to look up, so kNoTranslation is shown, the same value
        // the lookup receives as its fallback.
        const std::string shown =
            pdeBundleRef ? platform::localizedStringForKey_value_table(
                               *pdeBundleRef, "Default WaterMark Text", kNoTranslation, "")
                         : std::string(kNoTranslation);
        if (text != nullptr) {
            text->setExternalValueToData_size_valueType(shown.c_str(), shown.size() + 1, 0);
        }
        getValueFromArray_target_withIndex_valueType(texts, pictureName, index, 0);
    } else {
        getValueFromArray_target_withIndex_valueType(texts, text, index, 0);
        if (pictureName != nullptr) pictureName->setExternalValueToData_size_valueType("", 1, 0);
    }
}

void WatermarkEditPanelTRAV::
    getWMColorValueFromArray_greenArray_blueArray_alphaArray_target_withIndex(
        const StringArray& red, const StringArray& green, const StringArray& blue,
        const StringArray& alpha, BaseControlTRAVWatermark* target, std::size_t index) {
    auto* selector = dynamic_cast<WMColorSource*>(target);
    // A colour needs all four components. If one array is too short, the selector keeps its
    // previous colour instead of getting a mixed one. A null target ends here too, since the cast
    // of a null pointer is null.
    if (selector == nullptr || index >= red.size() || index >= green.size() ||
        index >= blue.size() || index >= alpha.size()) {
        return;
    }
    // fromRgbF takes fractions with 1.0 as full strength, so "0.5" in the red array means half
    // red. The index check above keeps the helper's fallback of 0 from being used here.
    selector->setStrColor(
        QColor::fromRgbF(static_cast<float>(getFloatDataFromArray_atIndex(red, index)),
                         static_cast<float>(getFloatDataFromArray_atIndex(green, index)),
                         static_cast<float>(getFloatDataFromArray_atIndex(blue, index)),
                         static_cast<float>(getFloatDataFromArray_atIndex(alpha, index))));
}

void WatermarkEditPanelTRAV::getRadioValueFromArray_target0_target1_withIndex(
    const StringArray& array, BaseControlTRAVWatermark* first, BaseControlTRAVWatermark* second,
    std::size_t index) {
    if (index >= array.size()) return;
    const std::int32_t on = 1, off = 0;
    // Zero turns on the first button and another number the second: for the type array "0" is Text
    // and "1" is Picture, for the size array "0" is Inches and "1" is MM. Text that atoi cannot
    // read counts as 0 and so selects the first.
    const bool firstOn = std::atoi(array[index].c_str()) == 0;
    // Both buttons are written, not just the chosen one, so the pair ends with one on and one off
    // whatever it held before.
    if (first != nullptr) first->setExternalValueToData_size_valueType(firstOn ? &on : &off, 4, 2);
    if (second != nullptr)
        second->setExternalValueToData_size_valueType(firstOn ? &off : &on, 4, 2);
}

double WatermarkEditPanelTRAV::getFloatDataFromArray_atIndex(const StringArray& array,
                                                             std::size_t index) {
    // The 0 for an index beyond the array looks the same as a stored zero, so a caller that must
    // tell them apart checks the index itself.
    return index < array.size() ? std::atof(array[index].c_str()) : 0;
}

// The arrays run in parallel: element k of each belongs to the same watermark, so the reads below
// must share one k. ActivateWindow follows this call with SetCurrentValueToUI.
void WatermarkEditPanelTRAV::getValueFromWMArray() {
    WatermarkRSLWTRAVPDEmrdak15* owner = panel();
    WMOptionListCtrlTRAV* list = owner ? owner->getOptionListCtrlPtr() : nullptr;
    // The value the list shows, as the panel's Delete button reads it.
    const std::uint8_t* value = list != nullptr ? list->GetValueFromUI() : nullptr;
    const std::int32_t chosen = value != nullptr ? BlockNumber(value) : 0;
    // Watermarks start at list number 2, so 2 is array element 0 and 5 is element 3. A smaller
    // number means there is no entry to load, and the controls stay as they are. A missing panel
    // or list leaves chosen at 0 and returns here too, which is why owner can be dereferenced
    // below.
    if (chosen < 2) return;
    const auto k = static_cast<std::size_t>(chosen - 2);
    const WatermarkArrays& arrays = owner->watermarkArrays();
    getWMTextValueFromArray_fromRadioArray_target0_target1_withIndex(
        arrays[kTextArray], arrays[kTypeArray], getWMEditWndTextEditCtrlPtr(),
        getWMEditWndPictureNameEditCtrlPtr(), k);
    getPathValueFromArray_target_withIndex(arrays[kImagePathArray], getChooseFileButPtr(), k);
    getValueFromArray_target_withIndex_valueType(arrays[kNameArray],
                                                 getWMEditWndNameTextEditCtrlPtr(), k, 0);
    // These numbers go to the little arrow controls, not to the text fields. Inch and millimetre
    // offsets come from separate arrays, so neither is converted from the other here.
    const std::pair<WatermarkArray, std::int32_t> steppers[] = {
        {kAngelArray, wmEditWndAngleLittleArrowID},
        {kDensityArray, wmEditWndDensityLittleArrowID},
        {kScaleArray, wmEditWndScaleLittleArrowID},
        {kHOffsetArray, wmEditWndHorizontalLittleArrowID},
        {kVOffsetArray, wmEditWndVirticalLittleArrowID},
        {kHMMOffsetArray, wmEditWndMHorizontalLittleArrowID},
        {kVMMOffsetArray, wmEditWndMVirticalLittleArrowID},
    };
    for (const auto& [array, tag] : steppers) {
        getValueFromArray_target_withIndex_valueType(arrays[array], control(tag), k, 2);
    }
    // The type is read a second time: above it decided which field receives the text, here it sets
    // the radio buttons.
    getRadioValueFromArray_target0_target1_withIndex(
        arrays[kTypeArray], control(wmEditWndTextRadioID), control(wmEditWndPictureRadioID), k);
    getRadioValueFromArray_target0_target1_withIndex(
        arrays[kSizeRadioArray], control(wmEditWndInchRadioID), control(wmEditWndMMRadioID), k);
    getWMColorValueFromArray_greenArray_blueArray_alphaArray_target_withIndex(
        arrays[kRedArray], arrays[kGreenArray], arrays[kBlueArray], arrays[kAlphaArray],
        control(wmEditWndColorSelectID), k);
    getFontValueFromArray_target_withIndex(arrays[kFontNameArray], getWMEditWndFontListCtrlPtr(),
                                           k);
    // The size is written to the arrow control, because that is what this getter returns.
    getValueFromArray_target_withIndex_valueType(arrays[kSizeArray], getWMEditWndFontSizeCtrlPtr(),
                                                 k, 2);
}

// ---- getters ----

BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getChooseFileButPtr() {
    return control(wmEditWndChooseFileButID);
}
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getWMEditWndNameTextEditCtrlPtr() {
    return control(wmEditWndNameEditCtrlID);
}
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getWMEditWndPictureNameEditCtrlPtr() {
    return control(wmEditWndPictureNameEditCtrlID);
}
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getWMEditWndTextEditCtrlPtr() {
    return control(wmEditWndTextEditCtrlID);
}
// Null when the control is missing or of another class; getFontValueFromArray_target_withIndex
// accepts that and does nothing.
WMFontListCtrlTRAV* WatermarkEditPanelTRAV::getWMEditWndFontListCtrlPtr() {
    return dynamic_cast<WMFontListCtrlTRAV*>(control(wmEditWndFontListCtrlID));
}
// Returns the little arrow, which takes the size as a number. The field with the typed text has
// the separate getter below.
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getWMEditWndFontSizeCtrlPtr() {
    return control(wmEditWndFontSizeLittleArrowID);
}
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getWMEditWndFontSizeTextCtrlPtr() {
    return control(wmEditWndFontSizeTextEditID);
}
// This and the next getter return the inch arrows; the millimetre arrows have no getter here and
// are reached by tag.
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getWMEditWndHorizontalArrowPtr() {
    return control(wmEditWndHorizontalLittleArrowID);
}
BaseControlTRAVWatermark* WatermarkEditPanelTRAV::getWMEditWndVirticalArrowPtr() {
    return control(wmEditWndVirticalLittleArrowID);
}

}  // namespace trav::watermark
