// The print dialog's plug-in interface. A plug-in is a bundle folder:
//
//   <Name>.plugin/Contents/Info.plist         CFBundleIdentifier, CFBundleExecutable,
//                                             NSPrincipalClass
//   <Name>.plugin/Contents/MacOS/<executable>  the module
//   <Name>.plugin/Contents/Resources/          string tables, layouts, help pages
//
// The module exports one C symbol, named as NSPrincipalClass, `PDEPlugInFactory`: it makes the
// principal class. The dialog then sends `initWithBundle` and asks for panels of its dialog
// type; everything runs on the dialog's main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"
#include "platform/print/PrintCore.h"

class QWidget;

namespace platform::print {

// The dialog type the host asks plug-ins for.
inline constexpr std::string_view kPDEDialogType = "BDB091F4-E57F-11D3-B5CC-0050E4603277";
// The summary dictionary's key of the array that orders its entries.
inline constexpr std::string_view kSummaryDisplayOrder = "Summary Display Order";

struct PDEError {
    OSStatus code = 0;
    std::string description;
};

// What the dialog gives each plug-in: the current printer's PPD (may be absent), the job's print
// settings, the session, the page format and the printer, and the gate of PPD choice changes.
class PDEPluginCallback {
public:
    virtual ~PDEPluginCallback() = default;
    virtual ppd_file_s* ppdFile() = 0;
    virtual PMPrintSettings printSettings() = 0;
    virtual PMPrintSession printSession() = 0;
    virtual PMPageFormat pageFormat() = 0;
    virtual print::PMPrinter PMPrinter() = 0;
    // Marks the choice in the PPD; false when the dialog refuses it.
    virtual bool willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                                       const std::string& choice) = 0;
};

// One panel of the dialog. The panel owns its view; the host shows it inside the dialog window
// and gives it back (without a parent) before the panel goes.
class PDEPanel {
public:
    virtual ~PDEPanel() = default;
    virtual QWidget* panelView() { return nullptr; }
    virtual std::string panelName() = 0;
    virtual std::string panelKind() = 0;
    virtual std::optional<std::vector<std::string>> supportedPPDOptionKeys() {
        return std::nullopt;
    }
    virtual void willShow() {}
    // False keeps the panel shown.
    virtual bool shouldHide() { return true; }
    // False cancels the print.
    virtual bool shouldPrint() { return true; }
    // False: the panel showed its help itself.
    virtual bool shouldShowHelp() { return true; }
    // Another panel changed a PPD choice.
    virtual void PPDOptionKeyValueDidChange_ppdChoice(const std::string& option,
                                                      const std::string& choice) {
        (void)option, (void)choice;
    }
    virtual bool restoreValuesAndReturnError(PDEError* error) {
        (void)error;
        return true;
    }
    virtual bool saveValuesAndReturnError(PDEError* error) {
        (void)error;
        return true;
    }
    // Title -> text entries and their order under kSummaryDisplayOrder; none for no summary.
    virtual std::optional<PlistValue::Dictionary> summaryInfo() { return std::nullopt; }
};

// The principal class of a plug-in.
class PDEPlugIn {
public:
    virtual ~PDEPlugIn() = default;
    virtual bool initWithBundle(const BundleInfo& bundle) = 0;
    // The panels for the dialog type; none (or an empty list) when the plug-in offers none.
    virtual std::optional<std::vector<std::unique_ptr<PDEPanel>>> PDEPanelsForType_withHostInfo(
        const std::string& type, PDEPluginCallback* host) = 0;
};

// The exported factory: a new principal-class object, owned by the caller; nullptr on failure.
using PDEPlugInFactory = PDEPlugIn* (*)();

}  // namespace platform::print

// A plug-in module defines its factory with this, once, at global scope: `symbol` is the
// module's NSPrincipalClass, `principalClass` the PDEPlugIn it makes (often of the same name).
#define MFP_PDE_PLUGIN_FACTORY(symbol, principalClass)                                    \
    namespace {                                                                           \
    platform::print::PDEPlugIn* mfpMakePrincipalObject() { return new principalClass(); } \
    }                                                                                     \
    extern "C" __attribute__((visibility("default"))) platform::print::PDEPlugIn*         \
    symbol() noexcept {                                                                   \
        try {                                                                             \
            return mfpMakePrincipalObject();                                              \
        } catch (...) {                                                                   \
            return nullptr;                                                               \
        }                                                                                 \
    }
