// Buttons, radio buttons and the user-ID source pop-up of the job-accounting windows, and the
// help button the panel and the windows share.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/AccountPDE/AccountWindowButton.h"
#include "VRT-CocoaPDE/AccountPDE/JBAState.h"

namespace trav::TRAV_BUILD {

// OK button of both settings windows, bound to the widget at tag base + 1, so 2001 or 3001. The
// inherited constructors take the widget, a name and the window the button acts in.
class JBAWndOKButtonTRAV final : public AccountWindowButtonTRAV {
public:
    using AccountWindowButtonTRAV::AccountWindowButtonTRAV;
    bool UIEventHandler() override;
};

class JBAWndCancelButtonTRAV final : public AccountWindowButtonTRAV {
public:
    using AccountWindowButtonTRAV::AccountWindowButtonTRAV;
    bool UIEventHandler() override;
};

// Added only by the two settings windows, at tag base + 3. The input window has no such button.
class JBAWndRestoreButtonTRAV final : public AccountWindowButtonTRAV {
public:
    using AccountWindowButtonTRAV::AccountWindowButtonTRAV;
    bool UIEventHandler() override;
};

// The input window has its own OK and Cancel classes because it takes its tags from the 4001 range
// and holds none of the radios or the pop-up of the settings windows.
class JBAInputWndOKButtonTRAV final : public AccountWindowButtonTRAV {
public:
    using AccountWindowButtonTRAV::AccountWindowButtonTRAV;
    bool UIEventHandler() override;
};

class JBAInputWndCancelButtonTRAV final : public AccountWindowButtonTRAV {
public:
    using AccountWindowButtonTRAV::AccountWindowButtonTRAV;
    bool UIEventHandler() override;
};

// Opens a help page whose name follows the PPD's "ZRXAccountingSettings" help part.
class JBAWndHelpButtonTRAV final : public BaseButtonTRAVWatermark {
public:
    // Takes no window, unlike the other buttons here, so the same class serves a panel as well as
    // a window. The windows pass page names such as "DetailedUS.htm" and "EnterUD.htm".
    JBAWndHelpButtonTRAV(QWidget* button, std::string helpFileName);
    bool InitializeCtrl_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    bool UIEventHandler() override;
    // Holds no value in a fresh button, so test it before dereferencing.
    const std::optional<std::string>& pageName() const { return realHelpfilename; }

private:
    std::string helpfilename;
    std::optional<std::string> realHelpfilename;
};

class JBAWndRadioButtonTRAV final : public RadioButtonTRAVWatermark {
public:
    // The validate list may be null: the settings windows pass none for the common radio, and the
    // user ID and password tags for the input radio.
    void JBAWndRadioButton_IniData_Constrain_AccessInfo_usernamein_Validate(
        QWidget* button, const RadioButtonIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, std::optional<std::string> user, ControlIdList validate);
    bool UIEventHandler() override;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;

private:
    bool Validates();
    // Borrowed, and null in a fresh object. The settings windows pass constants and static tables,
    // which outlive the control.
    const RadioButtonIniData* ini_ = nullptr;
    ControlIdList validateControlArray = nullptr;
};

class JBAWndListCtrlTRAV final : public PopupControlTRAVWatermark {
public:
    // Validate comes before clear, and both have the same type, so swapped arguments would still
    // compile. The settings windows pass null for validate and the password tag list for clear.
    void JBAWndListCtrl_IniData_ConstrainArray_AccessInfo_ValidateArray_ClearArray_usernamein(
        QWidget* popup, const ListCtrlIniData* ini, const ConstrainArray* constrain,
        const AccessInfo* info, ControlIdList validate, ControlIdList clear,
        std::optional<std::string> user);
    bool UIEventHandler() override;
    bool SimulationUIEventHandler() override;
    int GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                  platform::PlistValue::Array& order) override;

private:
    const ListCtrlIniData* ini_ = nullptr;
    ControlIdList clearControlArray = nullptr;
};

// The localised text of a key in the bundle of a control's panel; empty without one.
std::string JBALocalized(const BaseControlTRAVWatermark& control, const char* key);

}  // namespace trav::TRAV_BUILD
