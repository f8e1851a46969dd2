// The framework's test panel plug-in, built as two modules under two framework builds
// (TRAV_BUILD_SUFFIX Account and ImageOptions) that the print dialog loads together. Its panel
// has a plain text control (tag 101), a scrambled one (102) and an Options button (103) that
// runs the child window "Test Options" (a text control 201 and its OK button 202) modally, and
// one control of each further kind: a check box (104) whose state 1 disables the label (105)
// and shows the version text (111), a pop-up (106), two radio buttons of a group (107, 108) in
// a group box (112), a stepper (109) and a text field limited to three ASCII characters (110).
// On
// save it writes both texts, the child's text and the bundle this module keeps into the print
// settings, and the plain text per printer into the print settings store; every key is named
// by the build, so the two modules' values stay apart.
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/TextTestControl.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/controls/ButtonState.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

// Two steps are needed because # does not expand its argument. With the suffix Account, the outer
// macro expands it first and gives "Account"; the inner one alone would give "TRAV_BUILD_SUFFIX".
#define TRAV_TEST_STRING_OF(x) #x
#define TRAV_TEST_STRING(x) TRAV_TEST_STRING_OF(x)

namespace trav::TRAV_BUILD::testing {
namespace {

using platform::print::PDEError;
using platform::print::PDEPluginCallback;

constexpr char kSuffix[] = TRAV_TEST_STRING(TRAV_BUILD_SUFFIX);
constexpr char kPanelLayout[] = "TestPanel";
constexpr char kOptionsLayout[] = "TestPanelOptions";
constexpr int kNameTag = 101, kPasswordTag = 102, kOptionsTag = 103, kOptionTag = 201, kOkTag = 202;
// These tags are named objects and not just numbers because the lists below store their addresses.
constexpr std::int32_t kCheckTag = 104, kLabelTag = 105, kPopupTag = 106, kFirstRadioTag = 107,
                       kSecondRadioTag = 108, kStepperTag = 109, kShortTextTag = 110,
                       kVersionTag = 111, kGroupTag = 112;

// Each list holds pointers to tags and ends with a null pointer, which must stay last.
const std::int32_t* const kLabelList[] = {&kLabelTag, nullptr};
const std::int32_t* const kVersionList[] = {&kVersionTag, nullptr};
const std::int32_t* const kFirstRadioList[] = {&kFirstRadioTag, nullptr};
const std::int32_t* const kSecondRadioList[] = {&kSecondRadioTag, nullptr};
// Checked, the box disables the label; unchecked, it hides nothing, so checking it shows the
// version text.
const ControlIdList kCheckDisables[] = {nullptr, kLabelList};
// The index is the state of the box: entry 0 is for unchecked, entry 1 for checked, and a null
// entry affects no control.
const ControlIdList kCheckHides[] = {kVersionList, nullptr};
// The slots in use are the disable lists first, the hide lists second and, for the radio buttons
// below, the update lists third. Unused slots stay empty.
const ConstrainArray kCheckTables = {kCheckDisables, kCheckHides, {}, {}};
const ControlIdList kUpdatesSecondRadio[] = {kSecondRadioList};
const ControlIdList kUpdatesFirstRadio[] = {kFirstRadioList};
// Each radio button names the other one in its update slot, so the two tables have to be kept
// crosswise.
const ConstrainArray kFirstRadioTables = {{}, {}, kUpdatesSecondRadio, {}};
const ConstrainArray kSecondRadioTables = {{}, {}, kUpdatesFirstRadio, {}};

// The inner braces hold the number head: its second value is the default and its third the initial
// value. The box thus starts at 0, the stepper below at 10, and of the radio buttons the first
// starts at 1 and the second at 0.
constexpr CheckBoxIniData kCheckIni = {{0, 0, 0}, "Test Check Title"};
// The item list carries no count, so the closing null pointer marks its end.
const char* const kPopupItems[] = {"Test Item One", "Test Item Two", "Test Item Three", nullptr};
constexpr ListCtrlIniData kPopupIni = {{0, 1, 1}, kPopupItems};
constexpr RadioButtonIniData kFirstRadioIni = {{0, 1, 1}, "Test Radio One", nullptr};
constexpr RadioButtonIniData kSecondRadioIni = {{0, 0, 0}, "Test Radio Two", nullptr};
constexpr LittleArrayIniData kStepperIni = {{0, 10, 10}, 0, 100, 0};
constexpr TextEditIniData kShortTextIni = {"", "", 1, 3};
// The single range runs from 0x20, the space, to 0x7E, the tilde, which is printable ASCII.
const TextEditFilterData kShortTextFilter = {{}, {1, {{0x20, 0x7E}}}, "Test Width Error"};

// Puts the build suffix between the common prefix and the name: with the suffix Account,
// "NameTicket" gives a key that ends in "TestPanelAccountNameTicket".
std::string keyNamed(const char* name) {
    return std::string("com.korvalen.nd.kqm.printsettings.TestPanel") + kSuffix + name;
}

// The process-wide bundle of this module, kept by the principal class.
std::optional<platform::BundleInfo>& keptBundle() {
    // Made on the first call and empty until initWithBundle fills it, so callers have to test it
    // before they use it.
    static std::optional<platform::BundleInfo> bundle;
    return bundle;
}

// The AccessInfo members keep raw pointers into the key strings. The strings must therefore be
// declared before them, since members are initialised in declaration order, and the object must
// not be copied or moved, because the copy's pointers would still lead to the first object's
// strings.
struct Keys {
    std::string nameTicket = keyNamed("NameTicket"), nameReference = keyNamed("NameReference");
    std::string passwordTicket = keyNamed("PasswordTicket");
    std::string optionTicket = keyNamed("OptionTicket"), bundle = keyNamed("Bundle");
    std::string check = keyNamed("Check"), popup = keyNamed("Popup"), stepper = keyNamed("Stepper");
    std::string firstRadio = keyNamed("RadioOne"), secondRadio = keyNamed("RadioTwo");
    std::string shortText = keyNamed("ShortText");
    AccessInfo name{kAccessKindText, kAccessKindText, nameTicket.c_str(), nameReference.c_str()};
    // Only the name control has a second key; for the others that pointer is null.
    AccessInfo password{kAccessKindPassword, kAccessKindPassword, passwordTicket.c_str(), nullptr};
    AccessInfo option{kAccessKindText, kAccessKindText, optionTicket.c_str(), nullptr};
    AccessInfo checkInfo = number(check), popupInfo = number(popup), stepperInfo = number(stepper);
    AccessInfo firstRadioInfo = number(firstRadio), secondRadioInfo = number(secondRadio);
    AccessInfo shortTextInfo{kAccessKindText, kAccessKindText, shortText.c_str(), nullptr};

    // Stores a pointer into the string it is given, so the argument must be a member string that
    // lives as long as the result, not a temporary.
    static AccessInfo number(const std::string& key) {
        return {kAccessKindNumber, kAccessKindNumber, key.c_str(), nullptr};
    }
};

// One object is shared by all panels and lasts until the process ends, which keeps the pointers
// handed to the controls valid.
const Keys& keys() {
    static const Keys made;
    return made;
}

// Returns the widget it was given, with its type, so that the call can be nested inside addOutlet.
template <class Widget>
Widget* tagged(Widget* widget, int tag) {
    platform::ui::setTag(*widget, tag);
    return widget;
}

// The parameter type turns a TextField into a plain QLineEdit pointer before the template deduces
// its type, so both text outlets are registered alike.
QLineEdit* taggedField(QLineEdit* field, int tag) { return tagged(field, tag); }

// The kinds' widgets, each an outlet named as the control.
void addKinds(platform::ui::Layout& layout, QFormLayout& form) {
    form.addRow(layout.addOutlet("check", tagged(new QCheckBox, kCheckTag)));
    form.addRow(layout.addOutlet("label", tagged(new QLabel, kLabelTag)));
    form.addRow("Kind",
                layout.addOutlet("popup", tagged(new platform::ui::PopUpButton, kPopupTag)));
    auto* group = layout.addOutlet("group", tagged(new QGroupBox, kGroupTag));
    // Constructed with the group box as parent, the layout makes the radio buttons children of the
    // box, and they go wherever it goes.
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(
        layout.addOutlet("radioOne", tagged(new platform::ui::RadioButton, kFirstRadioTag)));
    radios->addWidget(
        layout.addOutlet("radioTwo", tagged(new platform::ui::RadioButton, kSecondRadioTag)));
    form.addRow(group);
    form.addRow("Steps",
                layout.addOutlet("stepper", tagged(new platform::ui::Stepper, kStepperTag)));
    form.addRow("Short",
                layout.addOutlet("shortText", tagged(new platform::ui::TextField, kShortTextTag)));
    // The panel keeps its size whether the version text is shown or not.
    auto* versionRow = new QWidget;
    auto* version = layout.addOutlet("version", tagged(new QLabel("Ver."), kVersionTag));
    (new QVBoxLayout(versionRow))->addWidget(version);
    // The height is measured after the label is in the row and while it still counts as visible;
    // taken later, with the label hidden, the hint would leave out its height. The text "Ver."
    // gives the label a line to measure.
    versionRow->setMinimumHeight(versionRow->sizeHint().height());
    form.addRow(versionRow);
}

// The lambda runs while the module's static objects are initialised, so both layouts are
// registered before a panel loads them by name. The constant exists just to trigger this.
[[maybe_unused]] const bool kLayoutsRegistered = [] {
    platform::ui::registerLayout(kPanelLayout, [](platform::ui::Layout& layout) {
        auto view = std::make_unique<QWidget>();
        auto* form = new QFormLayout(view.get());
        form->addRow("Name", layout.addOutlet("name", taggedField(new QLineEdit, kNameTag)));
        form->addRow(
            "Password",
            layout.addOutlet(
                "password", taggedField(new platform::ui::TextField(nullptr, true), kPasswordTag)));
        auto* options = layout.addOutlet("options", new QPushButton);
        platform::ui::setTag(*options, kOptionsTag);
        form->addRow(options);
        addKinds(layout, *form);
        // Ownership of the whole widget tree passes to the layout here, so the view must be
        // complete by now and the local pointer is empty afterwards.
        layout.setWindow(std::move(view));
    });
    platform::ui::registerLayout(kOptionsLayout, [](platform::ui::Layout& layout) {
        auto window = std::make_unique<QWidget>();
        auto* form = new QFormLayout(window.get());
        form->addRow("Option", layout.addOutlet("option", taggedField(new QLineEdit, kOptionTag)));
        auto* ok = layout.addOutlet("ok", new QPushButton("OK"));
        platform::ui::setTag(*ok, kOkTag);
        form->addRow(ok);
        layout.setWindow(std::move(window));
    });
    return true;
}();

class OptionsWindow final : public PopupWinInPanelTRAVWatermark {
public:
    OptionsWindow() {
        // No owner is passed, so there is no connectOutlet call to collect the widgets. They are
        // looked up by object name below, and those names have to match the outlet names in the
        // layout.
        loadNibNamed_owner(kOptionsLayout, nullptr);
        QWidget* window = topLevelObjects()->window.get();
        PopupWinInPanel_theWinTitleStr(window, "Test Options Title");
        RunTimeAddNewControl(std::make_unique<TextTestControl>(
            window->findChild<QLineEdit*>("option"), &keys().option, "none"));
        // The edited text is taken from the UI and committed to the control before the window is
        // deactivated, so the panel finds the new value once the window is gone. The action
        // captures this object, which must outlive the button.
        platform::ui::setTargetAndAction(*window->findChild<QPushButton*>("ok"), [this](QWidget&) {
            SycValueFromUI();
            SetValueFromUIToControl();
            DeactivateWindow();
        });
    }
};

// Runs its child window when clicked.
class OptionsButton final : public BaseButtonTRAVWatermark {
public:
    OptionsButton(QWidget* button, PopupWinInPanelTRAVWatermark* window) : window_(window) {
        CreateControl_withTitle(button, "Test Options Button");
    }
    // The comma operator drops the result of ActivateWindow, so the click counts as handled
    // whatever the activation returns.
    bool UIEventHandler() override { return window_->ActivateWindow(), true; }

private:
    // Not owned: the panel receives the window through RunTimeAddNewWindow, and the button merely
    // points to it.
    PopupWinInPanelTRAVWatermark* window_;
};

class TestPrintPanel final : public BasePrintPanelTRAVWatermark, public platform::ui::NibOwner {
public:
    using BasePrintPanelTRAVWatermark::BasePrintPanelTRAVWatermark;

    // Collects the panel's widgets under their outlet names while the layout is loaded. Objects
    // that are not widgets are skipped.
    void connectOutlet(const std::string& name, QObject& object) override {
        if (auto* widget = qobject_cast<QWidget*>(&object)) outlets_.emplace_back(name, widget);
    }

    // The controls, the child window and the initialisation, on first need.
    void make() {
        if (made_) return;
        // Set before the work starts, so a nested call during the set-up returns at once and does
        // not add the controls twice.
        made_ = true;
        // Loading has to come first: it fills outlets_, from which the controls below take their
        // widgets.
        loadNibNamed_owner(kPanelLayout, this);
        CreatePanel(topLevelObjects()->window.get());
        RunTimeAddNewControl(std::make_unique<TextTestControl>(
            static_cast<QLineEdit*>(outlet("name")), &keys().name));
        RunTimeAddNewControl(std::make_unique<TextTestControl>(
            static_cast<QLineEdit*>(outlet("password")), &keys().password));
        auto options = std::make_unique<OptionsWindow>();
        // Taken before the move, which leaves the unique pointer empty, because the button needs
        // the window's address.
        OptionsWindow* window = options.get();
        RunTimeAddNewWindow(std::move(options));
        RunTimeAddNewControl(std::make_unique<OptionsButton>(outlet("options"), window));
        addKinds();
        // The host's values must be in place before the initialisation, which is given the current
        // PPD.
        takeHostsValues();
        // The pointer stays null when initWithBundle has not stored a bundle.
        const platform::BundleInfo* bundle = keptBundle() ? &*keptBundle() : nullptr;
        InitializeUserPane_withPPD(bundle, GetCurrentPPD());
        // The group box is a member and is not added to the panel's controls, so its title is
        // initialised separately.
        if (bundle != nullptr) group_.InitializeTitle(bundle);
        // The version text has its text once re-initialised.
        ReInitializeUserPaneControl_withPPD(bundle, GetCurrentPPD());
        SetUIDataToIniData();
    }

    // Searches in the order of connection and returns null for an unknown name; names here must
    // match those used in the layout.
    QWidget* outlet(const std::string& name) const {
        for (const auto& [named, widget] : outlets_) {
            if (named == name) return widget;
        }
        return nullptr;
    }

    // Each control is first set up with its widget, data, constraint tables and access keys and
    // then handed to the panel, which takes ownership. The label and the version text are given no
    // access keys, as they hold no setting.
    void addKinds() {
        auto check = std::make_unique<CheckBoxTRAVWatermark>();
        check->CheckBox_IniData_Constrain_AccessInfo_usernamein(
            outlet("check"), &kCheckIni, &kCheckTables, &keys().checkInfo, std::nullopt);
        RunTimeAddNewControl(std::move(check));
        auto label = std::make_unique<StaticTextEditControlTRAVWatermark>();
        label->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
            outlet("label"), nullptr, nullptr, nullptr, std::nullopt, nullptr, "Test Label");
        RunTimeAddNewControl(std::move(label));
        auto popup = std::make_unique<PopupControlTRAVWatermark>();
        popup->CreateControl_IniData_ConstrainArray_AccessInfo_usernamein(
            outlet("popup"), &kPopupIni, nullptr, &keys().popupInfo, std::nullopt);
        RunTimeAddNewControl(std::move(popup));
        addRadio("radioOne", &kFirstRadioIni, &kFirstRadioTables, &keys().firstRadioInfo);
        addRadio("radioTwo", &kSecondRadioIni, &kSecondRadioTables, &keys().secondRadioInfo);
        group_.CreateControl_withTitle(outlet("group"), "Test Group");
        auto stepper = std::make_unique<LittleArrayTRAVWatermark>();
        stepper->LittleArrayControl_IniData_Constrain_AccessInfo_usernamein_titleStr(
            outlet("stepper"), &kStepperIni, nullptr, &keys().stepperInfo, std::nullopt,
            "Test Steps");
        RunTimeAddNewControl(std::move(stepper));
        auto shortText = std::make_unique<TextEditCtrlTRAVWatermark>();
        shortText->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData(
            outlet("shortText"), &kShortTextIni, nullptr, &keys().shortTextInfo, std::nullopt,
            &kShortTextFilter);
        RunTimeAddNewControl(std::move(shortText));
        auto version = std::make_unique<VersionStringSTextTRAVWatermark>();
        version->CreateControl_withTitle_CDFSupport(outlet("version"), std::nullopt, false);
        RunTimeAddNewControl(std::move(version));
    }

    void addRadio(const std::string& name, const RadioButtonIniData* ini,
                  const ConstrainArray* tables, const AccessInfo* info) {
        auto radio = std::make_unique<RadioButtonTRAVWatermark>();
        radio->RadioButton_IniData_Constrain_AccessInfo_usernamein(outlet(name), ini, tables, info,
                                                                   std::nullopt);
        // The group gets the raw pointer before the move empties the unique pointer. It does not
        // own the button; the panel does.
        radios_.RunTimeAddNewControl(radio.get());
        RunTimeAddNewControl(std::move(radio));
    }

    // Copies the host's present print settings, PPD, callback object and session into the panel. A
    // callback object is required, since it is used without a null test.
    void takeHostsValues() {
        PDEPluginCallback* host = GetCurrentPDECallbackObj();
        SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
            host->printSettings(), host->ppdFile(), host, host->printSession());
    }

    // Fetches the host's values again even when the panel already exists, as they may have changed
    // since make(). The controls are then loaded from the settings, and only after that is the UI
    // filled from the controls.
    void restore() {
        make();
        takeHostsValues();
        GetValueFromPreferenceWithPrinterSettings();
        SetCurrentValueToUI();
    }

    // Runs the opposite way to restore(): the UI values are committed to the controls first,
    // because the store and the ticket are both written from the controls. Without that step the
    // user's last edits would be missing.
    void save() {
        make();
        SetValueFromUIToControl();
        SetValueToPreferenceWithPrinterSettings();
        // The list names widgets, not keys, and holds the password field alone, so the other
        // values are written unscrambled.
        const std::vector<QWidget*> scrambled = {outlet("password")};
        SetValueToTicket_withParam_encryptArray(GetCurrentPMPrintSettings(), false, &scrambled);
        // Writes the bundle's identifier, or "none" when no bundle is kept, so a test can read
        // from the settings which bundle this module holds.
        PMPrintSettingsSetValue(GetCurrentPMPrintSettings(), keys().bundle,
                                keptBundle() ? keptBundle()->identifier : "none", false);
    }

    QWidget* view() {
        make();
        return GetPanelControlPtr();
    }

private:
    bool made_ = false;
    // Kept in a vector: a map's insertion would leave a shared library symbol of the standard
    // library in the module's exports.
    std::vector<std::pair<std::string, QWidget*>> outlets_;
    // Holds pointers to buttons that the panel owns. As a member of the derived class it is
    // destroyed before the base class that received them.
    RadioGroupTRAVWatermark radios_;
    GroupBoxControlTRAVWatermark group_;
};

// What the print dialog calls: nothing is thrown back into the host.
class TestPanel final : public platform::print::PDEPanel {
public:
    explicit TestPanel(PDEPluginCallback* host) : panel_(host) {}
    // Runs while panel_ is still whole, since members are destroyed after the destructor's body.
    ~TestPanel() override { panel_.terminate(); }

    QWidget* panelView() override {
        // The cast gives the fallback the type QWidget*, which guarded uses as its return type; a
        // bare nullptr would deduce another type.
        return guarded([&] { return panel_.view(); }, static_cast<QWidget*>(nullptr));
    }
    std::string panelName() override { return std::string("Test Panel ") + kSuffix; }
    std::string panelKind() override { return "com.korvalen.nd.test.TRAVTestPanelKind"; }
    // True means that restore() returned, false that it threw. The error argument is left
    // untouched in both cases.
    bool restoreValuesAndReturnError(PDEError*) override {
        return guarded([&] { return panel_.restore(), true; }, false);
    }
    bool saveValuesAndReturnError(PDEError*) override {
        return guarded([&] { return panel_.save(), true; }, false);
    }

private:
    // The return type comes from the fallback value, and whatever the call throws is turned into
    // that value.
    template <class Call, class Result>
    static Result guarded(Call call, Result failed) {
        try {
            return call();
        } catch (...) {
            return failed;
        }
    }

    TestPrintPanel panel_;
};

class TestPanelPlugIn final : public platform::print::PDEPlugIn {
public:
    // Has to run before a panel's first make(), which reads the kept bundle once to initialise its
    // controls.
    bool initWithBundle(const platform::BundleInfo& bundle) override {
        keptBundle() = bundle;
        return true;
    }
    std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
    PDEPanelsForType_withHostInfo(const std::string& type, PDEPluginCallback* host) override {
        // For another dialog type the answer is an empty optional, not an empty list. For the
        // print dialog it is a list with one new panel.
        if (type != platform::print::kPDEDialogType) return std::nullopt;
        std::vector<std::unique_ptr<platform::print::PDEPanel>> panels;
        panels.push_back(std::make_unique<TestPanel>(host));
        return panels;
    }
};

}  // namespace
}  // namespace trav::TRAV_BUILD::testing

// The class sits in an unnamed namespace and can be named only within this source file, so the
// factory has to stand here.
MFP_PDE_PLUGIN_FACTORY(TRAVTestPanelPlugIn, trav::TRAV_BUILD::testing::TestPanelPlugIn)
