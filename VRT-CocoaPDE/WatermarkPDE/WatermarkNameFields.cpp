/*
 * Runs the controls that name a watermark and supply its text or its picture. The text field keeps
 * a committed copy apart from what is being typed: its formatter passes the text to OnRawKeyUp,
 * which stores the copy, raises the control event and refreshes the data block. The chooser button
 * keeps the picture path, which the picture name field reads to show a file name and to validate
 * the file. The radio index of the parent window decides whether the text or the picture is
 * required.
 */
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkNameFields.h"

#include <QDir>
#include <QImage>
#include <cstring>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditPanel.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/ModalResponse.h"

namespace trav::watermark {
namespace {

constexpr std::size_t kTextLimit = kTextBlockSize - 1;

// The localised text of a key in the plug-in's default table.
std::string LocalizedDefault(const BaseControlTRAVWatermark& control, const std::string& key) {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    if (panel == nullptr || !panel->GetPDEBundleRef()) return kNoTranslation;
    return platform::localizedStringForKey_value_table(*panel->GetPDEBundleRef(), key,
                                                       kNoTranslation, "");
}

// Copies at most 254 bytes, always terminated.
void CopyTerminated(char (&buffer)[kWMPathBufferSize], std::string_view text) {
    // Clearing the whole buffer first supplies the terminator and removes the tail of a longer
    // earlier text.
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
}

bool LoadsAsImage(const char* path) {
    // QImage is null when the file is missing or cannot be decoded, so this reads the file on each
    // call.
    return path[0] != '\0' && !QImage(QString::fromUtf8(path)).isNull();
}

// Finds the button through the parent window; the result is null when the control sits in another
// kind of panel or in none.
WMEditWndChooseFileButTRAV* Chooser(const BaseControlTRAVWatermark& control) {
    auto* window = dynamic_cast<WatermarkEditPanelTRAV*>(control.GetParentPanel());
    return window != nullptr
               ? dynamic_cast<WMEditWndChooseFileButTRAV*>(window->getChooseFileButPtr())
               : nullptr;
}

}  // namespace

// Index 0 makes the text field demand a text, and index 1 makes the picture name field demand a
// loadable picture. A missing parent, host or group gives -1, which demands neither.
std::int32_t WMTextPictureIndex(const BaseControlTRAVWatermark& control) {
    const auto* host = dynamic_cast<const WMPreviewHost*>(control.GetParentPanel());
    const RadioGroupTRAVWatermark* group = host ? host->getWMTextPictGroupPtr() : nullptr;
    return group != nullptr ? group->GetcurRadio() : -1;
}

// ---- name field ----

void WMNameTextEditCtrlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_defaultMacro(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::string defaultMacro) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(field, ini, constrain, info,
                                                                     std::move(user), filter);
    defaultText = std::move(defaultMacro);
}

bool WMNameTextEditCtrlTRAV::InvalidateData() {
    if (GetDataBlkSize() == 0) {
        ShowErrMsg();
        return false;
    }
    return TextEditCtrlTRAVWatermark::InvalidateData();
}

bool WMNameTextEditCtrlTRAV::SetDefaultValueToUI() {
    const std::string shown = LocalizedDefault(*this, defaultText);
    SetExternalValueToUI_size(shown.c_str(), shown.size());
    return true;
}

// ---- text field ----

bool WMStrTextEditFormatterTRAV::getObjectValue_forString_errorDescription(std::string* value,
                                                                           const std::string& text,
                                                                           std::string*) const {
    if (BrotherContrl == nullptr) return false;
    if (value != nullptr) *value = text;
    // OnRawKeyUp takes a non-const pointer, so it gets a copy of the const text; the copy only has
    // to live through the call, because the field stores its own.
    std::string committed = text;
    BrotherContrl->OnRawKeyUp(committed.data());
    return true;
}

void WMStrTextEditCtrlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo_defaultMacro(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::string summaryKey, std::string defaultMacro) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(field, ini, constrain, info,
                                                                     std::move(user), filter);
    std::memset(currentStr, 0, sizeof currentStr);
    summarytextRef = std::move(summaryKey);
    defaultText = std::move(defaultMacro);
}

bool WMStrTextEditCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                   ppd_file_s* ppd) {
    const bool done = TextEditCtrlTRAVWatermark::InitializeCtrl_withPPD(bundle, ppd);
    // The formatter is installed whatever the base class returned; the caller still gets the base
    // result.
    InitializeCtrlFormat();
    return done;
}

bool WMStrTextEditCtrlTRAV::ReInitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                     ppd_file_s* ppd) {
    const bool done = TextEditCtrlTRAVWatermark::ReInitializeCtrl_withPPD(bundle, ppd);
    InitializeCtrlFormat();
    return done;
}

void WMStrTextEditCtrlTRAV::InitializeCtrlFormat() {
    auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr());
    if (textEditFilterDataPtr == nullptr || textEditIniDataPtr == nullptr || field == nullptr) {
        return;
    }
    auto made = std::make_unique<WMStrTextEditFormatterTRAV>(textEditFilterDataPtr, 64, this);
    // The field switches to the new formatter before the assignment below destroys the old one. In
    // the other order it would point at a destroyed formatter for a moment.
    field->setFormatter(made.get());
    strFormatter_ = std::move(made);
}

bool WMStrTextEditCtrlTRAV::InvalidateData() {
    // The size comes from the last GetValueFromUI, not from the widget, so the value has to be
    // read before validating. In picture mode an empty text passes this check and goes on to the
    // base validation.
    if (WMTextPictureIndex(*this) == 0 && GetDataBlkSize() == 0) {
        ShowErrMsg();
        return false;
    }
    return TextEditCtrlTRAVWatermark::InvalidateData();
}

void WMStrTextEditCtrlTRAV::SetCurrentStr(std::string_view text) {
    CopyTerminated(currentStr, text);
}

int WMStrTextEditCtrlTRAV::OnRawKeyUp(void* text) {
    const char* typed = static_cast<const char*>(text);
    // The scan stops at kTextLimit bytes even without a terminator. A null pointer commits an
    // empty text.
    SetCurrentStr(typed != nullptr ? std::string_view(typed, ::strnlen(typed, kTextLimit))
                                   : std::string_view());
    // The new text is stored before the event goes out, so a handler that asks for getCurrentStr
    // sees it. The data block is refreshed only afterwards.
    BaseControlTRAVWatermark::UIEventHandler();
    GetValueFromUI();
    return 0;
}

std::uint8_t* WMStrTextEditCtrlTRAV::GetValueFromUI() {
    std::uint8_t* ui = GetValueFromUIDataBlk();
    if (GetControlPtr() == nullptr || ui == nullptr || accessInfo() == nullptr) return ui;
    const std::string text(currentStr);
    const int width = GetStringLength(text);
    // The block is zeroed first, so a shorter text leaves no old bytes behind and stays
    // terminated. With "DRAFT" committed and "DRAFTX" in the field, the block receives "DRAFT" and
    // the size 5.
    std::memset(ui, 0, kTextBlockSize);
    if (width > 0) std::memcpy(ui, text.data(), std::min(text.size(), kTextBlockSize - 1));
    setDataBlkSize(static_cast<std::uint32_t>(width));
    return ui;
}

bool WMStrTextEditCtrlTRAV::SetDefaultValueToUI() {
    const std::string shown = LocalizedDefault(*this, defaultText);
    SetExternalValueToUI_size(shown.c_str(), shown.size());
    return true;
}

bool WMStrTextEditCtrlTRAV::SetControlValueToUI() {
    const bool shown = TextEditCtrlTRAVWatermark::SetControlValueToUI();
    // Without this copy, the next GetValueFromUI would overwrite the block with the previously
    // committed text.
    if (const std::uint8_t* block = GetControlBlkPtr()) SetCurrentStr(BlockText(block));
    return shown;
}

bool WMStrTextEditCtrlTRAV::SetExternalValueToUI_size(const void* value, std::size_t size) {
    const bool shown = TextEditCtrlTRAVWatermark::SetExternalValueToUI_size(value, size);
    // A value the base class refuses leaves the committed text as it was.
    if (shown) {
        const auto* chars = static_cast<const char*>(value);
        SetCurrentStr(std::string_view(chars, ::strnlen(chars, kTextLimit)));
    }
    return shown;
}

int WMStrTextEditCtrlTRAV::Update() {
    // An empty committed text leaves the field alone. Otherwise the field goes back to the
    // committed text: after "DRAFT" is committed and an X typed, it shows "DRAFT" again.
    if (currentStr[0] == '\0') return 0;
    const std::uint8_t* ui = GetValueFromUI();
    if (auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr()); field && ui) {
        field->setText(QString::fromUtf8(reinterpret_cast<const char*>(ui)));
    }
    return 0;
}

void WMStrTextEditCtrlTRAV::RequestControlAction(QWidget*) {
    // The result is dropped on purpose: asking for the object value is what runs the formatter,
    // and the formatter commits the text.
    if (auto* field = dynamic_cast<platform::ui::TextField*>(GetControlPtr())) field->objectValue();
}

// ---- picture name field ----

std::string WMPictureDisplayName(std::string_view path) {
    std::string name;
    // Each slash discards what was gathered, so only the last component remains and long folder
    // names do not use up the limit. "/home/u/a:b.jpg" passes through "home" and "u" and ends as
    // "a/b.jpg"; "/dir/" ends empty.
    for (const char c : path) {
        if (c == '/') {
            name.clear();
        } else if (name.size() < kTextLimit) {
            name.push_back(c == ':' ? '/' : c);
        }
    }
    return name;
}

void WMPictureNameEditCtrlTRAV::
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        QWidget* field, const TextEditIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, const TextEditFilterData* filter,
        std::string summaryKey) {
    CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(field, ini, constrain, info,
                                                                     std::move(user), filter);
    summarytextRef = std::move(summaryKey);
}

int WMPictureNameEditCtrlTRAV::Update() {
    const WMEditWndChooseFileButTRAV* chooser = Chooser(*this);
    if (chooser == nullptr) return 0;
    const std::string name = WMPictureDisplayName(chooser->imageLocation());
    SetExternalValueToUI_size(name.c_str(), name.size());
    // Reading the field back brings the data block in line with the name just shown.
    GetValueFromUI();
    return 0;
}

bool WMPictureNameEditCtrlTRAV::InvalidateData() {
    const WMEditWndChooseFileButTRAV* chooser = Chooser(*this);
    if (chooser == nullptr || WMTextPictureIndex(*this) != 1) return true;
    // The file is loaded again at validation, so a picture deleted or damaged since it was chosen
    // is refused, as is an empty path.
    if (LoadsAsImage(chooser->imageLocation())) return true;
    ShowErrMsg();
    return false;
}

// ---- choose-file button ----

void WMEditWndChooseFileButTRAV::CreateControl_ConstrainArray_whichWindow_withTitle(
    QWidget* button, const ConstrainArray* constrain, QWidget* window,
    std::optional<std::string> titleKey) {
    CreateControl_withTitle(button, std::move(titleKey));
    setConstrainArray(constrain);
    parentWindow = window;
    std::memset(imageLocaltion, 0, sizeof imageLocaltion);
}

bool WMEditWndChooseFileButTRAV::UIEventHandler() {
    if (parentWindow == nullptr) return true;
    // The member keeps the panel alive after this method returns, for the callback that captures
    // its raw pointer. Opening another panel replaces it.
    openPanel_ = platform::ui::OpenPanel::openPanel();
    openPanel_->setDirectory(QDir::homePath().toStdString());
    openPanel_->setNameFieldStringValue("");
    openPanel_->setAllowedFileTypes({"tiff", "tif", "jpg", "jpeg", "jpe", "gif", "bmp"});
    platform::ui::OpenPanel* shown = openPanel_.get();
    shown->beginSheetModalForWindow(*parentWindow, [this, shown](platform::ui::ModalResponse code) {
        openPanelDidEnd_returnCode_contextInfo(*shown, code);
    });
    return true;
}

void WMEditWndChooseFileButTRAV::openPanelDidEnd_returnCode_contextInfo(
    const platform::ui::OpenPanel& panel, platform::ui::ModalResponse returnCode) {
    if (returnCode != platform::ui::ModalResponseOK) return;
    const std::string& path = panel.path();
    // A path over 254 bytes is refused whole, since a shortened one would name a different file.
    // The earlier choice stays.
    if (path.size() > kWMPathBufferSize - 1) return;
    CopyTerminated(imageLocaltion, path);
    // The base handler is named explicitly because this class's own UIEventHandler would open the
    // panel again.
    if (setImageByLocation()) BaseControlTRAVWatermark::UIEventHandler();
}

bool WMEditWndChooseFileButTRAV::setImageByLocation() {
    auto* window = dynamic_cast<WatermarkEditPanelTRAV*>(GetParentPanel());
    if (window == nullptr) return false;
    WMViewCtrlTRAV* preview = window->getWMViewCtrlPtr();
    WatermarkView* view = preview != nullptr ? preview->view() : nullptr;
    // A missing preview still counts as success, so the control event goes out for the new path;
    // only a missing edit window returns false.
    if (view == nullptr) return true;
    // The old picture is removed first, so an empty path leaves the preview without one.
    view->setImage({});
    if (imageLocaltion[0] != '\0') view->setImage(QImage(QString::fromUtf8(imageLocaltion)));
    return true;
}

bool WMEditWndChooseFileButTRAV::setExternalValueToData_size_valueType(const void* value,
                                                                       std::size_t size, int) {
    if (value == nullptr) return false;
    const auto* chars = static_cast<const char*>(value);
    // The scan is bounded by size, so the value needs no terminator; one that comes earlier ends
    // the path.
    CopyTerminated(imageLocaltion, std::string_view(chars, ::strnlen(chars, size)));
    return true;
}

bool WMEditWndChooseFileButTRAV::SetDefaultValueToUI() {
    std::memset(imageLocaltion, 0, sizeof imageLocaltion);
    return true;
}

int WMEditWndChooseFileButTRAV::Update() {
    // In text mode the path is kept but the preview is not given the picture.
    if (WMTextPictureIndex(*this) == 1) setImageByLocation();
    return 0;
}

}  // namespace trav::watermark
