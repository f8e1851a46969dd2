// The PPD API is what the dialog hands plug-ins, deprecated or not.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeInterface.h"

#include <cups/ppd.h>
#include <syslog.h>

#include <algorithm>
#include <array>
#include <map>

#include "VRT-CocoaPDE/DirectFaxPDE/FaxSettingController.h"
#include "VRT-CocoaPDE/DirectFaxPDE/FaxSettingLayout.h"
#include "VRT-CocoaPDE/DirectFaxPDE/MainPanelLayout.h"
#include "VRT-CocoaPDE/DirectFaxPDE/TargetDevice.h"
#include "VRT-CocoaPDE/common/FaxUtilities.h"
#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/bundle/BundleResources.h"
#include "platform/spawn/ChildProcess.h"
#include "platform/syslog/SystemLog.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"
#include "platform/workspace/Workspace.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

using platform::print::PDEError;

constexpr char kFaxKeyPrefix[] = "com.korvalen.nd.o.print.printsettings.";
constexpr char kCoverPageMode[] = "ZRFaxCoverPageMode";
constexpr char kSenderMode[] = "ZRFaxSenderMode";
constexpr std::uint64_t kSenderNameMaxLength = 30;
constexpr double kBonjourTimeout = 5.0;
constexpr std::size_t kHostBufferSize = 4096;

void logLine(const std::string& text) { platform::systemLog().send(LOG_NOTICE, text); }

// Runs a step of the dialog's protocol; nothing is thrown back into the dialog.
template <class Call, class Result>
Result guarded(Call&& call, Result failed) {
    try {
        return call();
    } catch (...) {
        return failed;
    }
}

}  // namespace

// The prefix already ends in a dot, so the name is appended as it is. Save and restore both build
// their key here and must pass the same name, or a saved value is not found again.
std::string faxPrintSettingsKey(const std::string& name) { return kFaxKeyPrefix + name; }

DirectFaxPdeInterface::DirectFaxPdeInterface(platform::print::PDEPluginCallback* callback,
                                             const platform::BundleInfo& bundle)
    : BasicPdeInterface(callback, bundle) {
    // The plug-in's property list decides which options the panel handles. Its array order becomes
    // the order of ppdFeatures, and so the order of the summary. A missing key or a value that is
    // no array leaves the list empty, and entries that are not strings are skipped.
    if (const auto keys = infoDictionaryValue(pluginBundle, "ZRPPDKeysSupported");
        keys && keys->asArray() != nullptr) {
        for (const platform::PlistValue& key : *keys->asArray()) {
            if (key.asString() != nullptr) ppdFeatures.emplace_back(ppd, *key.asString());
        }
    }
    // Outside a sandbox the device is looked up at once; inside one, panelView does it after the
    // panel has loaded.
    if (UtilityService::isSandboxed() == 0) resolveTargetDevice();
    // The old help cache has to go before the help book is registered below.
    if (getOSMinorVersion() == 6)
        UtilityService::removeHelpCacheForBundleID(pluginBundle.identifier);
    RegisterHelpBook(&pluginBundle);
}

DirectFaxPdeInterface::~DirectFaxPdeInterface() {
    // The delegate is a member of this object, so a field that outlives the panel must not keep
    // pointing to it. The QPointer is null if the field is already gone.
    if (senderNameTextField) senderNameTextField->setDelegate(nullptr);
    releaseService();
}

// Turns the printer's device URI into printerAddress_ by one of three routes. Bonjour answers
// later through the delegate methods, a host name is looked up before returning, and USB is
// recorded at once as an empty string. With no callback object, no readable URI or another kind of
// target, the address stays as it was.
void DirectFaxPdeInterface::resolveTargetDevice() {
    if (pdePluginCallbackObject == nullptr) return;
    std::string uri;
    if (platform::print::PMPrinterCopyDeviceURI(pdePluginCallbackObject->PMPrinter(), &uri) != 0) {
        return;
    }
    const DeviceTarget target = targetOfDeviceURI(uri);
    if (const auto* bonjour = std::get_if<BonjourTarget>(&target)) {
        resolveBonjourService(bonjour->name, bonjour->type, bonjour->domain);
    } else if (const auto* host = std::get_if<HostTarget>(&target)) {
        resolveHost(host->host);
    } else if (std::holds_alternative<UsbTarget>(target)) {
        printerAddress_ = std::string();
    }
}

void DirectFaxPdeInterface::resolveBonjourService(const std::string& name, const std::string& type,
                                                  const std::string& domain) {
    // A resolve still under way is dropped first, so at most one service reports to this object.
    releaseService();
    resolvingService_ = platform::bonjour::makeService(name, type, domain);
    if (!resolvingService_) return;
    // The delegate is set and the pump is running before the resolve begins, since the answer
    // arrives through the run loop. Either outcome ends in releaseService, which stops the pump
    // again.
    resolvingService_->setDelegate(this);
    resolvePump_.start();
    resolvingService_->resolveWithTimeout(kBonjourTimeout);
}

void DirectFaxPdeInterface::resolveHost(const std::string& host) {
    // The look-up takes at most what its buffer holds, less the terminating zero.
    std::array<char, kHostBufferSize> name{};
    // At most 4095 characters are copied into the 4096-byte buffer. The array starts zeroed, so
    // the last byte stays zero and the name is terminated even when the host is longer.
    std::copy_n(host.begin(), std::min(host.size(), name.size() - 1), name.begin());
    std::array<char, kHostBufferSize> address{};
    // A failed look-up leaves the earlier address in place.
    if (CopyResolvedIPAddress(name.data(), address.data(), address.size()) != 0) return;
    std::string text(address.data());
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    printerAddress_ = ascii ? text : std::string();
}

void DirectFaxPdeInterface::netServiceDidResolveAddress(platform::bonjour::Service& service) {
    // When none of the service's addresses is usable, printerAddress_ is left alone; the resolve
    // is finished in both cases.
    if (auto address = addressOfResolvedService(service.addresses())) {
        printerAddress_ = std::move(*address);
    }
    releaseService();
}

void DirectFaxPdeInterface::netService_didNotResolve(platform::bonjour::Service& service, int) {
    // The name is read before releaseService, which can drop the last reference to the service.
    logLine("Failed to resolve the Bonjour service " + service.name());
    releaseService();
}

// Ends a resolve and may be called at any time, also when none is running. The member is emptied
// first and the delegate is cleared before stop, so stopping cannot call back into this object;
// the local pointer keeps the service alive until both calls are done.
void DirectFaxPdeInterface::releaseService() {
    resolvePump_.stop();
    if (!resolvingService_) return;
    auto service = std::move(resolvingService_);
    service->setDelegate(nullptr);
    service->stop();
}

// Returns a pointer into ppdFeatures, or null for an unknown keyword. It stays valid because the
// vector is filled only in the constructor; adding features later could move them.
PpdFeature* DirectFaxPdeInterface::featureWithKeyword(const std::string& keyword) {
    for (PpdFeature& feature : ppdFeatures) {
        if (feature.keyword() == keyword) return &feature;
    }
    return nullptr;
}

void DirectFaxPdeInterface::setDefaultValue() {
    for (PpdFeature& feature : ppdFeatures) {
        feature.setDefault();
        // The dialog is told of each default, so that its own state follows the panel's. A feature
        // without a choice has nothing to report.
        if (const auto choice = feature.curChoice(); choice && pdePluginCallbackObject != nullptr) {
            pdePluginCallbackObject->willChangePPDOptionKeyValue_ppdChoice(feature.keyword(),
                                                                           *choice);
        }
    }
    senderName_ = std::string();
}

std::string DirectFaxPdeInterface::panelName() {
    return guarded(
        [&] {
            // The name is worked out once and then kept. The fixed title is stored first, so it
            // remains when there is no PPD or no group of that name; otherwise the first matching
            // group's text replaces it.
            if (thePDEName) return *thePDEName;
            thePDEName = std::string("Fax Settings");
            for (int i = 0; ppd != nullptr && i < ppd->num_groups; ++i) {
                if (std::string_view(ppd->groups[i].name) == "ZRFaxSettings") {
                    thePDEName = std::string(ppd->groups[i].text);
                    break;
                }
            }
            return *thePDEName;
        },
        std::string("Fax Settings"));
}

// The layout loader hands over each named object here. The controller is handled before the widget
// cast, so it need not be a widget. A name with an object of the wrong class leaves a null
// pointer, which later code checks for.
void DirectFaxPdeInterface::connectOutlet(const std::string& name, QObject& object) {
    if (name == "detailedFaxSettingContoller") {
        detailedFaxSettingContoller = dynamic_cast<FaxSettingController*>(&object);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(&object);
    if (widget == nullptr) return;
    if (name == "directFaxView") directFaxView = dynamic_cast<DirectFaxPdeView*>(widget);
    if (name == "senderNameTextField") {
        senderNameTextField = dynamic_cast<platform::ui::TextField*>(widget);
    }
    if (name == "addressBookButton") addressBookButton = qobject_cast<QPushButton*>(widget);
    if (name == "defaultsButton") defaultsButton = qobject_cast<QPushButton*>(widget);
    // Pop-ups are recognised by the end of their name alone, so a new one must keep that ending to
    // be wired by wireActions.
    if (name.ends_with("Popup")) {
        if (auto* popup = qobject_cast<QComboBox*>(widget)) popups_.emplace_back(popup);
    }
}

// Must run after the outlets are connected, since controls not yet set are skipped without notice.
// The handlers hold a plain pointer to this panel.
void DirectFaxPdeInterface::wireActions() {
    for (const auto& popup : popups_) {
        if (popup)
            platform::ui::setTargetAndAction(*popup, [this](QWidget& s) { uiValueDidChange(s); });
    }
    if (senderNameTextField) {
        platform::ui::setTargetAndAction(*senderNameTextField,
                                         [this](QWidget& s) { uiValueDidChange(s); });
    }
    if (addressBookButton) {
        platform::ui::setTargetAndAction(*addressBookButton, [this](QWidget&) {
            guarded([&] { return launchAddressBook(), true; }, false);
        });
    }
    if (defaultsButton) {
        platform::ui::setTargetAndAction(*defaultsButton, [this](QWidget&) {
            guarded([&] { return setDefaults(), true; }, false);
        });
    }
}

QWidget* DirectFaxPdeInterface::panelView() {
    // The failed value is cast to QWidget* so that the template deduces that type; a bare nullptr
    // would give a result type the view could not be returned as.
    return guarded(
        [&]() -> QWidget* {
            if (mainPanelLoaded_) return directFaxView.data();
            // Set before loading, so the layout is tried only once. If that fails, later calls
            // return whatever view was connected, possibly null.
            mainPanelLoaded_ = true;
            registerMainPanelLayout();
            if (platform::ui::loadNibNamed_owner_topLevelObjects(kMainPanelLayout, this,
                                                                 &mainPanelTopLevelObjs) &&
                directFaxView) {
                // The view needs its bundle for the translations and its PPD for the pop-ups
                // before initializeControls fills them.
                directFaxView->setBundle(pluginBundle);
                directFaxView->setPPD(ppd);
                directFaxView->initializeControls();
                senderNameFieldFormatter = std::make_unique<InputStringChecker>();
                senderNameFieldFormatter->setMaxLength(kSenderNameMaxLength);
                senderNameFieldFormatter->setAcceptableCodeRange(kSenderNameAcceptableRange);
                senderNameFieldFormatter->setAcceptsPrintableLatin1(true);
                if (senderNameTextField) {
                    // The formatter is passed as a raw pointer and stays owned by this panel.
                    senderNameTextField->setFormatter(senderNameFieldFormatter.get());
                    senderNameTextField->setDelegate(&refusedInputBeeps_);
                }
                wireActions();
                if (UtilityService::isSandboxed() == 1) resolveTargetDevice();
            }
            return directFaxView.data();
        },
        static_cast<QWidget*>(nullptr));
}

std::optional<std::vector<std::string>> DirectFaxPdeInterface::supportedPPDOptionKeys() {
    std::vector<std::string> keys;
    for (const PpdFeature& feature : ppdFeatures) keys.push_back(feature.keyword());
    return keys;
}

// Copies the features and the sender name into the controls. It overwrites the text field with
// senderName_, so typed text must be taken over before this is called.
void DirectFaxPdeInterface::updateUI() {
    if (!directFaxView) return;
    std::map<std::string, std::string> current;
    for (const PpdFeature& feature : ppdFeatures) {
        // A keyword the printer lacks has no choice to show.
        const auto value = feature.curValue();
        const auto choice = feature.curChoice();
        if (!value || !choice) continue;
        directFaxView->setValue_forPPDKeyword(*value, feature.keyword());
        current[feature.keyword()] = *choice;
    }
    if (!ppdFeatures.empty()) {
        // With the cover page at "None", both the sender mode and the name field are disabled.
        // With another cover choice the mode is enabled if it has a value, and the field only if
        // that value is "EnterName".
        const bool noCover = current[kCoverPageMode] == "None";
        // Counted before the subscript below, which would insert an empty entry and make a missing
        // sender mode look present.
        const bool senderModeShown = current.count(kSenderMode) != 0;
        directFaxView->setEnabled_forPPDKeyword(!noCover && senderModeShown, kSenderMode);
        if (senderNameTextField) {
            senderNameTextField->setEnabled(!noCover && current[kSenderMode] == "EnterName");
        }
    }
    if (senderNameTextField) senderNameTextField->setStringValue(senderName_.value_or(""));
    if (addressBookButton && getOSMinorVersion() >= 7) addressBookButton->setHidden(true);
}

void DirectFaxPdeInterface::willShow() {
    guarded([&] { return updateUI(), true; }, false);
}

bool DirectFaxPdeInterface::restoreValuesAndReturnError(PDEError*) {
    return guarded(
        [&] {
            for (PpdFeature& feature : ppdFeatures) {
                if (ppd == nullptr) break;
                // The marks in the PPD are the source of truth on restore; a keyword with no
                // marked choice keeps the choice the feature already has.
                if (ppd_choice_t* marked = ppdFindMarkedChoice(ppd, feature.keyword().c_str())) {
                    feature.setCurChoice(marked);
                }
            }
            if (pdePluginCallbackObject != nullptr) {
                if (auto* settings = pdePluginCallbackObject->printSettings()) {
                    std::string name;
                    const bool found =
                        platform::print::PMPrintSettingsGetValue(
                            settings, faxPrintSettingsKey("DFaxCoverSenderName"), &name) == 0;
                    // A settings object without the key clears the name, so one left from before
                    // does not carry over.
                    senderName_ = found ? name : std::string();
                }
            }
            updateUI();
            return true;
        },
        true);
}

// Puts the last accepted name back when the field's text is refused, then reads the field again,
// so senderName_ never takes the refused text.
void DirectFaxPdeInterface::takeSenderNameFromField() {
    if (!senderNameTextField) return;
    if (!senderNameFieldFormatter->accepts(senderNameTextField->stringValue())) {
        senderNameTextField->setStringValue(senderName_.value_or(""));
    }
    senderName_ = senderNameTextField->stringValue();
}

void DirectFaxPdeInterface::uiValueDidChange(QWidget& sender) {
    guarded(
        [&] {
            if (auto* popup = qobject_cast<QComboBox*>(&sender)) {
                const auto keyword =
                    directFaxView ? directFaxView->ppdKeywordForObject(*popup) : std::nullopt;
                const std::string choice = popup->currentData().toString().toStdString();
                // Without a keyword, a choice or a dialog to tell, the change is ignored.
                if (!keyword || choice.empty() || pdePluginCallbackObject == nullptr) return true;
                // The dialog decides first. Only after it agrees is the marked choice read back
                // from the PPD, so the feature follows the mark and not the pop-up.
                if (!pdePluginCallbackObject->willChangePPDOptionKeyValue_ppdChoice(*keyword,
                                                                                    choice)) {
                    return true;
                }
                if (PpdFeature* feature = featureWithKeyword(*keyword); feature && ppd) {
                    feature->setCurChoice(ppdFindMarkedChoice(ppd, keyword->c_str()));
                }
                // Has to come before updateUI, which would otherwise replace a name being typed
                // with the old one.
                takeSenderNameFromField();
                updateUI();
            } else if (auto* field = dynamic_cast<platform::ui::TextField*>(&sender)) {
                const auto* checker = dynamic_cast<const InputStringChecker*>(field->formatter());
                if (checker != nullptr && !checker->accepts(field->stringValue())) {
                    field->setStringValue(senderName_.value_or(""));
                }
            }
            return true;
        },
        false);
}

bool DirectFaxPdeInterface::saveValuesAndReturnError(PDEError*) {
    return guarded(
        [&] {
            if (!senderNameTextField) return true;
            const std::string typed = senderNameTextField->stringValue();
            // A refused name is put back to the last good one and the save reports false, with
            // nothing written to the print settings.
            if (!senderNameFieldFormatter->accepts(typed)) {
                senderNameTextField->setStringValue(senderName_.value_or(""));
                return false;
            }
            senderName_ = typed;
            if (pdePluginCallbackObject != nullptr) {
                if (auto* settings = pdePluginCallbackObject->printSettings()) {
                    platform::print::PMPrintSettingsSetValue(
                        settings, faxPrintSettingsKey("DFaxCoverSenderName"), typed, false);
                }
            }
            return true;
        },
        false);
}

bool DirectFaxPdeInterface::shouldPrint() {
    return guarded(
        [&] {
            if (senderNameTextField &&
                !senderNameFieldFormatter->accepts(senderNameTextField->stringValue())) {
                senderNameTextField->setStringValue(senderName_.value_or(""));
                return false;
            }
            if (pdePluginCallbackObject == nullptr) return false;
            auto* session = pdePluginCallbackObject->printSession();
            auto* settings = pdePluginCallbackObject->printSettings();
            platform::print::PMDestinationType type{};
            // Only a job for the printer needs recipients, so other destinations go ahead without
            // the sheet. If the destination cannot be read, the sheet is shown.
            if (session != nullptr && settings != nullptr &&
                platform::print::PMSessionGetDestinationType(session, settings, &type) == 0 &&
                type != platform::print::kPMDestinationPrinter) {
                return true;
            }
            return runFaxSettingSheet();
        },
        false);
}

bool DirectFaxPdeInterface::runFaxSettingSheet() {
    if (!faxSettingLoaded_) {
        registerFaxSettingLayout();
        // Loading connects detailedFaxSettingContoller through connectOutlet. The flag is set only
        // on success, so a failed load is tried again at the next print.
        faxSettingLoaded_ = platform::ui::loadNibNamed_owner_topLevelObjects(
            kFaxSettingLayout, this, &faxSettingTopLevelObjs);
    }
    if (detailedFaxSettingContoller == nullptr) return false;
    FaxSettingController& sheet = *detailedFaxSettingContoller;
    sheet.setBundle(pluginBundle);
    sheet.setPPD(ppd);
    // Passed on as it stands at this moment, so it may still be unset while a Bonjour resolve is
    // running.
    sheet.setIPAddress(printerAddress_);
    sheet.createDialog();
    if (!sheet.isSending()) return false;
    auto* settings = pdePluginCallbackObject->printSettings();
    if (settings == nullptr || sheet.setPrintSettings(settings)) return true;
    // A job without its recipients or passcode must not go out as if it were whole.
    platform::ui::Alert alert;
    alert.setMessageText(localizedString("The fax job could not be written; the fax is not sent."));
    alert.addButtonWithTitle(localizedString("OK"));
    alert.runModal();
    return false;
}

bool DirectFaxPdeInterface::shouldShowHelp() {
    guarded([&] { return GotoHelpPage(&pluginBundle, "FaxSettings.htm", std::nullopt), true; },
            false);
    // The answer is false whether or not the help page opened.
    return false;
}

std::optional<platform::PlistValue::Dictionary> DirectFaxPdeInterface::summaryInfo() {
    return guarded(
        [&]() -> std::optional<platform::PlistValue::Dictionary> {
            platform::PlistValue::Dictionary summary;
            platform::PlistValue::Array order;
            // Each feature adds its own entry and its place in the order; the sender name follows
            // last, and the finished order is stored in the same dictionary under the dialog's
            // key.
            for (const PpdFeature& feature : ppdFeatures)
                feature.setSummaryInfo_andOrder(summary, order);
            const std::string sender = localizedString("Sender Name");
            summary[sender] = platform::PlistValue::string(senderName_.value_or(""));
            order.push_back(platform::PlistValue::string(sender));
            summary[std::string(platform::print::kSummaryDisplayOrder)] =
                platform::PlistValue::array(std::move(order));
            return summary;
        },
        std::optional<platform::PlistValue::Dictionary>());
}

void DirectFaxPdeInterface::showContavelNotFound() const {
    platform::ui::Alert alert;
    alert.setMessageText(
        platform::localizedStringForKey_value_table(pluginBundle, "Contavel not found.", "", ""));
    alert.addButtonWithTitle(
        platform::localizedStringForKey_value_table(pluginBundle, "OK", "", ""));
    alert.runModal();
}

void DirectFaxPdeInterface::launchAddressBook() {
    const auto identifier =
        platform::infoDictionaryText(pluginBundle, "AddressBookBundleIdentifier");
    if (!identifier || identifier->empty()) return showContavelNotFound();
    const auto& workspace = platform::workspace::Workspace::sharedWorkspace();
    const auto running = workspace.runningApplicationIdentifiers();
    if (std::find(running.begin(), running.end(), *identifier) != running.end()) {
        workspace.launchApplicationWithBundleIdentifier(*identifier, {});
        return;
    }
    // The path is kept only once found, so a failed search is repeated on the next press.
    if (!contavelPath) {
        const auto bundle =
            platform::workspace::Workspace::applicationPathForBundleIdentifier(*identifier);
        auto executable = bundle
                              ? platform::workspace::Workspace::executablePathOfApplication(*bundle)
                              : std::nullopt;
        if (!executable || executable->empty()) return showContavelNotFound();
        contavelPath = std::move(executable);
    }
    std::vector<std::string> args;
    // An unset address differs from an empty one: the device is unknown, so the editor is opened
    // without connection arguments.
    if (!printerAddress_) {
        logLine("Failed to resolve the current printer URI!");
        if (!workspace.launchApplicationWithBundleIdentifier(*identifier, {}))
            showContavelNotFound();
        return;
    }
    if (printerAddress_->empty()) {
        args = {"-DFAXConnectionType", "USB"};
    } else {
        args = {"-DFAXConnectionType", "NET", "-DFAXAddress", *printerAddress_};
    }
    if (!platform::spawn::startWithoutWaiting(*contavelPath, args).started) showContavelNotFound();
}

void DirectFaxPdeInterface::setDefaults() {
    // The values are reset first, because updateUI only shows what the features and senderName_
    // hold.
    setDefaultValue();
    updateUI();
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
