// The framework's test panel plug-in, built as two modules under two framework builds
// (TRAV_BUILD_SUFFIX Account and ImageOptions) that the print dialog loads together. Its panel
// has a plain text control (tag 101), a scrambled one (102) and an Options button (103) that
// runs the child window "Test Options" (a text control 201 and its OK button 202) modally. On
// save it writes both texts, the child's text and the bundle this module keeps into the print
// settings, and the plain text per printer into the print settings store; every key is named
// by the build, so the two modules' values stay apart.
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/TextTestControl.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Layout.h"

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

std::string keyNamed(const char* name) {
    return std::string("com.korvalen.nd.kqm.printsettings.TestPanel") + kSuffix + name;
}

// The process-wide bundle of this module, kept by the principal class.
std::optional<platform::BundleInfo>& keptBundle() {
    static std::optional<platform::BundleInfo> bundle;
    return bundle;
}

struct Keys {
    std::string nameTicket = keyNamed("NameTicket"), nameReference = keyNamed("NameReference");
    std::string passwordTicket = keyNamed("PasswordTicket");
    std::string optionTicket = keyNamed("OptionTicket"), bundle = keyNamed("Bundle");
    AccessInfo name{kAccessKindText, kAccessKindText, nameTicket.c_str(), nameReference.c_str()};
    AccessInfo password{kAccessKindPassword, kAccessKindPassword, passwordTicket.c_str(), nullptr};
    AccessInfo option{kAccessKindText, kAccessKindText, optionTicket.c_str(), nullptr};
};

const Keys& keys() {
    static const Keys made;
    return made;
}

QLineEdit* taggedField(QLineEdit* field, int tag) {
    platform::ui::setTag(*field, tag);
    return field;
}

[[maybe_unused]] const bool kLayoutsRegistered = [] {
    platform::ui::registerLayout(kPanelLayout, [](platform::ui::Layout& layout) {
        auto view = std::make_unique<QWidget>();
        auto* form = new QFormLayout(view.get());
        form->addRow("Name", layout.addOutlet("name", taggedField(new QLineEdit, kNameTag)));
        form->addRow(
            "Password",
            layout.addOutlet(
                "password", taggedField(new platform::ui::TextField(nullptr, true), kPasswordTag)));
        auto* options = layout.addOutlet("options", new QPushButton("Options..."));
        platform::ui::setTag(*options, kOptionsTag);
        form->addRow(options);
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
        loadNibNamed_owner(kOptionsLayout, nullptr);
        QWidget* window = topLevelObjects()->window.get();
        PopupWinInPanel_theWinTitleStr(window, "Test Options Title");
        RunTimeAddNewControl(std::make_unique<TextTestControl>(
            window->findChild<QLineEdit*>("option"), &keys().option, "none"));
        platform::ui::setTargetAndAction(*window->findChild<QPushButton*>("ok"), [this](QWidget&) {
            SycValueFromUI();
            SetValueFromUIToControl();
            DeactivateWindow();
        });
    }
};

class TestPrintPanel final : public BasePrintPanelTRAVWatermark, public platform::ui::NibOwner {
public:
    using BasePrintPanelTRAVWatermark::BasePrintPanelTRAVWatermark;

    void connectOutlet(const std::string& name, QObject& object) override {
        if (name == "name") nameField_ = qobject_cast<QLineEdit*>(&object);
        if (name == "password") passwordField_ = qobject_cast<QLineEdit*>(&object);
        if (name == "options") optionsButton_ = qobject_cast<QPushButton*>(&object);
    }

    // The controls, the child window and the initialisation, on first need.
    void make() {
        if (made_) return;
        made_ = true;
        loadNibNamed_owner(kPanelLayout, this);
        CreatePanel(topLevelObjects()->window.get());
        RunTimeAddNewControl(std::make_unique<TextTestControl>(nameField_, &keys().name));
        RunTimeAddNewControl(std::make_unique<TextTestControl>(passwordField_, &keys().password));
        auto options = std::make_unique<OptionsWindow>();
        OptionsWindow* window = options.get();
        RunTimeAddNewWindow(std::move(options));
        platform::ui::setTargetAndAction(*optionsButton_,
                                         [window](QWidget&) { window->ActivateWindow(); });
        takeHostsValues();
        const platform::BundleInfo* bundle = keptBundle() ? &*keptBundle() : nullptr;
        InitializeUserPane_withPPD(bundle, GetCurrentPPD());
        SetUIDataToIniData();
    }

    void takeHostsValues() {
        PDEPluginCallback* host = GetCurrentPDECallbackObj();
        SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
            host->printSettings(), host->ppdFile(), host, host->printSession());
    }

    void restore() {
        make();
        takeHostsValues();
        GetValueFromPreferenceWithPrinterSettings();
        SetCurrentValueToUI();
    }

    void save() {
        make();
        SetValueFromUIToControl();
        SetValueToPreferenceWithPrinterSettings();
        const std::vector<QWidget*> scrambled = {passwordField_};
        SetValueToTicket_withParam_encryptArray(GetCurrentPMPrintSettings(), false, &scrambled);
        PMPrintSettingsSetValue(GetCurrentPMPrintSettings(), keys().bundle,
                                keptBundle() ? keptBundle()->identifier : "none", false);
    }

    QWidget* view() {
        make();
        return GetPanelControlPtr();
    }

private:
    bool made_ = false;
    QLineEdit* nameField_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    QPushButton* optionsButton_ = nullptr;
};

// What the print dialog calls: nothing is thrown back into the host.
class TestPanel final : public platform::print::PDEPanel {
public:
    explicit TestPanel(PDEPluginCallback* host) : panel_(host) {}
    ~TestPanel() override { panel_.terminate(); }

    QWidget* panelView() override {
        return guarded([&] { return panel_.view(); }, static_cast<QWidget*>(nullptr));
    }
    std::string panelName() override { return std::string("Test Panel ") + kSuffix; }
    std::string panelKind() override { return "com.korvalen.nd.test.TRAVTestPanelKind"; }
    bool restoreValuesAndReturnError(PDEError*) override {
        return guarded([&] { return panel_.restore(), true; }, false);
    }
    bool saveValuesAndReturnError(PDEError*) override {
        return guarded([&] { return panel_.save(), true; }, false);
    }

private:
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
    bool initWithBundle(const platform::BundleInfo& bundle) override {
        keptBundle() = bundle;
        return true;
    }
    std::optional<std::vector<std::unique_ptr<platform::print::PDEPanel>>>
    PDEPanelsForType_withHostInfo(const std::string& type, PDEPluginCallback* host) override {
        if (type != platform::print::kPDEDialogType) return std::nullopt;
        std::vector<std::unique_ptr<platform::print::PDEPanel>> panels;
        panels.push_back(std::make_unique<TestPanel>(host));
        return panels;
    }
};

}  // namespace
}  // namespace trav::TRAV_BUILD::testing

MFP_PDE_PLUGIN_FACTORY(TRAVTestPanelPlugIn, trav::TRAV_BUILD::testing::TestPanelPlugIn)
