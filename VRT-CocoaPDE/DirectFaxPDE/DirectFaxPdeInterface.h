// The fax panel: the four fax options as PPD choices marked through the dialog, the cover
// sender name in the print settings, the target device from the printer's device URI, the
// print gate of the fax settings sheet and the start of the address-book editor.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeView.h"
#include "VRT-CocoaPDE/DirectFaxPDE/PpdFeature.h"
#include "VRT-CocoaPDE/common/BasicPdeInterface.h"
#include "VRT-CocoaPDE/common/InputStringChecker.h"
#include "platform/bonjour/Bonjour.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/Application.h"
#include "platform/ui/window/HostedLoopPump.h"
#include "platform/ui/window/NibLoading.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

class FaxSettingController;

// The print-settings key of a fax job value: the prefix followed by the name.
std::string faxPrintSettingsKey(const std::string& name);

class DirectFaxPdeInterface : public BasicPdeInterface,
                              public platform::ui::NibOwner,
                              public platform::bonjour::ServiceDelegate {
public:
    DirectFaxPdeInterface(platform::print::PDEPluginCallback* callback,
                          const platform::BundleInfo& bundle);
    ~DirectFaxPdeInterface() override;

    // Sets the target device from the printer's device URI.
    void resolveTargetDevice();
    // The PPD default of every fax option and an empty sender name.
    void setDefaultValue();

    std::string panelName() override;
    QWidget* panelView() override;
    std::optional<std::vector<std::string>> supportedPPDOptionKeys() override;
    void updateUI();
    void willShow() override;
    bool restoreValuesAndReturnError(platform::print::PDEError* error) override;
    void uiValueDidChange(QWidget& sender);
    bool saveValuesAndReturnError(platform::print::PDEError* error) override;
    bool shouldPrint() override;
    bool shouldShowHelp() override;
    std::optional<platform::PlistValue::Dictionary> summaryInfo() override;
    void launchAddressBook();
    void setDefaults();

    void netServiceDidResolveAddress(platform::bonjour::Service& service) override;
    void netService_didNotResolve(platform::bonjour::Service& service, int error) override;
    void netServiceDidStop(platform::bonjour::Service&) override {}

    const std::optional<std::string>& senderName() const { return senderName_; }
    void setSenderName(std::optional<std::string> name) { senderName_ = std::move(name); }
    // The target device: none until resolved, empty for USB, else the numeric address.
    const std::optional<std::string>& printerAddress() const { return printerAddress_; }
    const std::vector<PpdFeature>& features() const { return ppdFeatures; }

    void connectOutlet(const std::string& name, QObject& object) override;

private:
    void resolveBonjourService(const std::string& name, const std::string& type,
                               const std::string& domain);
    void resolveHost(const std::string& host);
    void wireActions();
    void takeSenderNameFromField();
    PpdFeature* featureWithKeyword(const std::string& keyword);
    void showContavelNotFound() const;
    void releaseService();
    // The seam of the fax settings sheet: it asks for the recipients and writes the job.
    bool runFaxSettingSheet();

    // A typed character the sender name cannot keep is refused with a beep, not dropped
    // unheard.
    struct RefusedInputBeeps final : platform::ui::TextFieldDelegate {
        void control_didFailToValidatePartialString_errorDescription(platform::ui::TextField&,
                                                                     const std::string&,
                                                                     const std::string&) override {
            platform::ui::beep();
        }
    } refusedInputBeeps_;

    QPointer<DirectFaxPdeView> directFaxView;
    QPointer<platform::ui::TextField> senderNameTextField;
    QPointer<QPushButton> addressBookButton;
    QPointer<QPushButton> defaultsButton;
    std::vector<QPointer<QComboBox>> popups_;
    std::vector<PpdFeature> ppdFeatures;
    std::unique_ptr<InputStringChecker> senderNameFieldFormatter;
    std::optional<std::string> contavelPath;
    std::optional<std::string> printerAddress_;
    std::optional<std::string> senderName_;
    platform::ui::TopLevelObjects mainPanelTopLevelObjs;
    bool mainPanelLoaded_ = false;
    // Loaded on the first print to the printer and kept for later prints.
    platform::ui::TopLevelObjects faxSettingTopLevelObjs;
    FaxSettingController* detailedFaxSettingContoller = nullptr;
    bool faxSettingLoaded_ = false;
    std::shared_ptr<platform::bonjour::Service> resolvingService_;
    // Inside the print dialog this module's run loop is served only while a resolve runs.
    platform::ui::HostedLoopPump resolvePump_;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
