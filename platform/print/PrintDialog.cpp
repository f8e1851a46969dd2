/*
 * Runs a print dialog for one printer at a time. Opening a printer loads its PPD, restores its
 * settings and paper, and builds panels from the plug-ins the PPD names; printing asks the panels,
 * saves their values and then carries out the job. Each plug-in reaches the dialog's shared PPD,
 * settings, session and page format through its own host object. Calls into panels are bracketed
 * by a record of which panel is running, so that when a panel changes a PPD option the others are
 * told and the one that asked is not.
 */
#include "platform/print/PrintDialog.h"

#include <cstdio>
#include <filesystem>

#include "platform/print/PpdChoices.h"
#include "platform/print/PrinterMemory.h"
#include "platform/workspace/Workspace.h"

namespace platform::print {
namespace {

void logLine(const std::string& line) {
    std::fprintf(stderr, "PrintDialogHost: %s\n", line.c_str());
}

}  // namespace

// What one plug-in is given: the dialog's state, and its gate of PPD changes.
class PrintDialog::Host final : public PDEPluginCallback {
public:
    explicit Host(PrintDialog& dialog) : dialog_(dialog) {}
    ppd_file_s* ppdFile() override { return dialog_.ppd(); }
    PMPrintSettings printSettings() override { return &dialog_.settings_; }
    PMPrintSession printSession() override { return &dialog_.session_; }
    PMPageFormat pageFormat() override { return &dialog_.pageFormat_; }
    // The type is qualified because the method's own name hides it inside the class.
    print::PMPrinter PMPrinter() override { return dialog_.session_.currentPrinter(); }
    // Called from a plug-in's module: nothing is thrown back into it.
    bool willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                               const std::string& choice) override {
        try {
            return dialog_.willChangePPDOptionKeyValue_ppdChoice(option, choice);
        } catch (...) {
            return false;
        }
    }

private:
    PrintDialog& dialog_;
};

// Marks the panel the dialog is calling for the length of the call.
class PrintDialog::Calling {
public:
    // Keeps the earlier value so that calls can nest: while panel 0 is running, a notice to panel
    // 1 sets 1, and 0 comes back when that notice ends.
    Calling(PrintDialog& dialog, std::size_t panel) : dialog_(dialog), previous_(dialog.calling_) {
        dialog_.calling_ = panel;
    }
    ~Calling() { dialog_.calling_ = previous_; }
    Calling(const Calling&) = delete;
    Calling& operator=(const Calling&) = delete;

private:
    PrintDialog& dialog_;
    std::optional<std::size_t> previous_;
};

PrintDialog::PrintDialog() = default;

// Calls releasePanels rather than leaving the order to member destruction, because the plug-in
// objects depend on one another.
PrintDialog::~PrintDialog() { releasePanels(); }

void PrintDialog::releasePanels() {
    shown_.reset();
    // Panels before the principal objects that made them, those before their host objects.
    panels_.clear();
    for (auto& plugIn : plugIns_) plugIn.principal.reset();
    plugIns_.clear();
}

bool PrintDialog::openPrinter(const PrinterSource& source, std::string* error) {
    // The panels hold host objects that hand out the PPD, so they go before the PPD is closed. If
    // the new PPD cannot be opened, no panels are left.
    releasePanels();
    ppd_.reset();
    ppd_ = OpenedPPD::open(source, error);
    if (!ppd_) return false;
    source_ = source;
    settings_.clear();
    pageFormat_ = PageFormat();
    session_.setCurrentPrinter({source.id, source.deviceURI});
    // The same handle that ppdFile() answers, for plug-ins that look it up in the session.
    session_.setData(std::string(kPMPPDReference), ppd());
    restorePrinterMemory(source.id, settings_);
    // Comes after the settings are restored, because a custom paper's size is read from them.
    applyMarkedPaper(ppd(), pageFormat_, settings_);
    makePanels(loadPlugInsOfPPD(ppd()));
    // Restoring starts once all panels exist, so a panel that changes an option while restoring
    // can notify the others. A failed restore is logged and the panel stays.
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        Calling calling(*this, i);
        PDEError restoreError;
        if (!panels_[i].panel->restoreValuesAndReturnError(&restoreError)) {
            logLine("panel " + std::to_string(i) + " did not restore its values (" +
                    std::to_string(restoreError.code) + ")");
        }
    }
    return true;
}

void PrintDialog::makePanels(const std::vector<const LoadedPlugIn*>& plugIns) {
    for (const LoadedPlugIn* loaded : plugIns) {
        PlugInEntry entry;
        // The host is held by pointer, so the address given to the plug-in stays valid when the
        // entry moves into plugIns_ or that vector grows.
        entry.host = std::make_unique<Host>(*this);
        entry.principal.reset(loaded->factory());
        if (!entry.principal || !entry.principal->initWithBundle(loaded->bundle.bundle)) {
            logLine("plug-in " + loaded->bundle.bundle.path + " did not start");
            continue;
        }
        auto panels = entry.principal->PDEPanelsForType_withHostInfo(std::string(kPDEDialogType),
                                                                     entry.host.get());
        if (panels) {
            for (auto& panel : *panels) {
                if (panel) panels_.push_back({std::move(panel)});
            }
        }
        // The entry is kept even when it gave no panels; otherwise the principal object would be
        // destroyed before the panels it made.
        plugIns_.push_back(std::move(entry));
    }
}

std::string PrintDialog::panelName(std::size_t index) {
    Calling calling(*this, index);
    // at() throws for an index out of range, where showPanel answers nullptr.
    return panels_.at(index).panel->panelName();
}

// Leaves the shown panel first; if that one refuses, it stays shown and the answer is nullptr.
QWidget* PrintDialog::showPanel(std::size_t index) {
    if (index >= panels_.size()) return nullptr;
    if (shown_ == index) return panels_[index].view;
    if (!leaveShownPanel()) return nullptr;
    PanelEntry& entry = panels_[index];
    Calling calling(*this, index);
    // The flag, not the pointer, records that the view was asked for, so a panel that answers a
    // null view is not asked again.
    if (!entry.viewLoaded) {
        entry.view = entry.panel->panelView();
        entry.viewLoaded = true;
    }
    entry.panel->willShow();
    shown_ = index;
    return entry.view;
}

bool PrintDialog::leaveShownPanel() {
    if (!shown_) return true;
    const std::size_t index = *shown_;
    Calling calling(*this, index);
    if (!panels_[index].panel->shouldHide()) return false;
    PDEError saveError;
    // A refusal to hide keeps the panel, but a failed save does not: it is logged and the panel is
    // left all the same.
    if (!panels_[index].panel->saveValuesAndReturnError(&saveError)) {
        logLine("panel " + std::to_string(index) + " did not save its values");
    }
    shown_.reset();
    return true;
}

bool PrintDialog::showHelp(std::size_t index) {
    Calling calling(*this, index);
    return panels_.at(index).panel->shouldShowHelp();
}

// Each panel's dictionary lists its titles in display order under one key, and each title is
// itself a key to its text. With the order "Color", "Toner" and a text for "Color" alone, one line
// results. Entries of another type are skipped.
std::vector<SummaryLine> PrintDialog::summary() {
    std::vector<SummaryLine> lines;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        Calling calling(*this, i);
        const auto info = panels_[i].panel->summaryInfo();
        if (!info) continue;
        const std::string name = panels_[i].panel->panelName();
        const auto order = info->find(kSummaryDisplayOrder);
        if (order == info->end() || order->second.asArray() == nullptr) continue;
        for (const PlistValue& title : *order->second.asArray()) {
            if (title.asString() == nullptr) continue;
            const auto value = info->find(*title.asString());
            if (value == info->end() || value->second.asString() == nullptr) continue;
            lines.push_back({name, *title.asString(), *value->second.asString()});
        }
    }
    return lines;
}

bool PrintDialog::panelsAgreeToPrint() {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        Calling calling(*this, i);
        if (!panels_[i].panel->shouldPrint()) return false;
    }
    return true;
}

// Stops at the first failure; panels before it have already saved.
bool PrintDialog::panelsSaved(std::string* error) {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        Calling calling(*this, i);
        PDEError saveError;
        if (!panels_[i].panel->saveValuesAndReturnError(&saveError)) {
            *error = "panel " + std::to_string(i) + " did not save its values";
            return false;
        }
    }
    return true;
}

PrintResult PrintDialog::print(const PrintRequest& request) {
    PrintResult result;
    if (!ppd_) {
        result.outcome = PrintResult::Outcome::Failed;
        result.error = "no printer";
        return result;
    }
    // All panels are asked before the first one saves, so a refusal leaves the settings without a
    // partial save.
    if (!panelsAgreeToPrint()) return result;
    if (!panelsSaved(&result.error)) return result;
    return runJob(request);
}

PrintResult PrintDialog::runJob(const PrintRequest& request) {
    PrintResult result;
    // Set to failure up front, so each early return below reports one; the end of the method alone
    // sets Done.
    result.outcome = PrintResult::Outcome::Failed;
    // Needs the panels' saved values, which is why print() saves them first.
    result.options = jobOptions(settings_, ppd(), pageFormat_);
    // A dump that was asked for but cannot be written stops the job before anything is submitted
    // or copied.
    if (!request.dumpPath.empty() &&
        !writeOptionDump(request.dumpPath, result.options, &result.error)) {
        return result;
    }
    // Losing the remembered settings does not stop the job; it is only logged.
    if (!keepPrinterMemory(source_.id, settings_)) logLine("the printer's settings were not kept");
    switch (session_.destinationType()) {
        case kPMDestinationPrinter:
            // A source that is not a queue submits nothing and still ends as Done.
            if (source_.isQueue) {
                result.jobId = submitJob(source_.id, request.document, request.title,
                                         result.options, &result.error);
                if (result.jobId == 0) return result;
            }
            break;
        case kPMDestinationFile: {
            std::error_code failed;
            if (request.outputPath.empty()) {
                result.error = "no file to print to";
                return result;
            }
            // The document is copied as it is, replacing an existing file; the error code keeps a
            // failed copy from throwing.
            std::filesystem::copy_file(request.document, request.outputPath,
                                       std::filesystem::copy_options::overwrite_existing, failed);
            if (failed) {
                result.error = "cannot copy to " + request.outputPath + ": " + failed.message();
                return result;
            }
            break;
        }
        case kPMDestinationPreview:
            // Tested separately so that a missing document gets its own message, not the one about
            // the viewer.
            if (!std::filesystem::is_regular_file(request.document)) {
                result.error = "there is no document at " + request.document;
                return result;
            }
            if (!workspace::Workspace::sharedWorkspace().openFile(request.document)) {
                result.error = "no program to show it could be started (" +
                               workspace::Workspace::sharedWorkspace().opener() + ")";
                return result;
            }
            break;
        case kPMDestinationInvalid:
            result.error = "no destination";
            return result;
    }
    result.outcome = PrintResult::Outcome::Done;
    return result;
}

void PrintDialog::close() {
    if (shown_) {
        Calling calling(*this, *shown_);
        // The panel hears that it is being hidden, but its answer cannot keep the dialog open, and
        // no save follows as it does in leaveShownPanel.
        panels_[*shown_].panel->shouldHide();
    }
    shown_.reset();
}

bool PrintDialog::choosePaper(const std::string& paper) {
    // Qualified because the method of the same name hides the free function. This path sends no
    // notice to the panels.
    return print::choosePaper(ppd(), paper, pageFormat_, settings_);
}

bool PrintDialog::setOrientation(int orientation) {
    return pageFormat_.setOrientation(orientation);
}

bool PrintDialog::willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                                        const std::string& choice) {
    // While refusingMarks_ is set, the request is refused before the PPD is touched.
    if (refusingMarks_ || !markPPDChoice(ppd(), option, choice)) return false;
    // The paper is applied before the notices go out, so panels that read the page format see the
    // new size.
    if (option == "PageSize") applyMarkedPaper(ppd(), pageFormat_, settings_);
    // A panel answering a notice with a change of its own does not start another round.
    if (notifying_) return true;
    // Clears the flag on leaving the scope, also when a panel throws; left set, it would silence
    // all later notices.
    struct Notifying {
        bool& flag;
        explicit Notifying(bool& f) : flag(f) { flag = true; }
        ~Notifying() { flag = false; }
    } notifying(notifying_);
    // Taken before the loop, which changes calling_. With no call in progress, as when a control
    // in the visible view is used, the change is put down to the shown panel.
    const std::optional<std::size_t> asker = calling_ ? calling_ : shown_;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // An empty asker equals no index, so then each panel is told.
        if (asker == i) continue;
        Calling calling(*this, i);
        panels_[i].panel->PPDOptionKeyValueDidChange_ppdChoice(option, choice);
    }
    return true;
}

}  // namespace platform::print
