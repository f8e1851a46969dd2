// The print dialog without its window: one printer's session, print settings, page format and
// PPD, the plug-ins the PPD names and their panels, driven in one order:
//
//   opening a printer  the printer's remembered settings, then restoreValuesAndReturnError to
//                      every panel in order
//   showing a panel    panelView (the first time), willShow
//   leaving it         shouldHide (false keeps it shown), saveValuesAndReturnError
//   Print              shouldPrint of every panel in order (the first false cancels: no job, no
//                      dump), saveValuesAndReturnError of every panel, then the job
//   closing            shouldHide to the shown panel
//
// A PPD choice a panel asks for is marked and answered yes, unless the PPD lacks the option or
// choice or the refusing policy is on; each other panel then hears of it once.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/CupsPrinter.h"
#include "platform/print/JobOptions.h"
#include "platform/print/PDEPlugIn.h"
#include "platform/print/PlugInLoader.h"

namespace platform::print {

struct PrintRequest {
    std::string document;    // the PDF to print
    std::string title;       // the job's name
    std::string outputPath;  // the file destination's copy
    std::string dumpPath;    // when set, the job's options are written there
};

struct PrintResult {
    enum class Outcome { Cancelled, Done, Failed } outcome = Outcome::Cancelled;
    int jobId = 0;  // the scheduler's job, for a queue
    std::vector<JobOption> options;
    std::string error;
};

struct SummaryLine {
    std::string panel;
    std::string title;
    std::string value;
};

class PrintDialog {
public:
    PrintDialog();
    ~PrintDialog();
    PrintDialog(const PrintDialog&) = delete;
    PrintDialog& operator=(const PrintDialog&) = delete;

    // Opens the printer, loads the plug-ins of its PPD, makes their panels and restores them.
    // False with the reason when the PPD cannot be opened (the dialog then has no printer).
    bool openPrinter(const PrinterSource& source, std::string* error);
    const PrinterSource& printer() const { return source_; }

    std::size_t panelCount() const { return panels_.size(); }
    PDEPanel& panel(std::size_t index) { return *panels_.at(index).panel; }
    std::string panelName(std::size_t index);
    // The shown panel's view; nullptr when the panel stays hidden (the shown one refused to
    // hide) or has no view. Showing the shown panel again does nothing.
    QWidget* showPanel(std::size_t index);
    std::optional<std::size_t> shownPanel() const { return shown_; }
    // Leaves the shown panel (shouldHide, then saving); false when it refused.
    bool leaveShownPanel();
    // The panel's own help: false when it showed help itself.
    bool showHelp(std::size_t index);
    // Every panel's summary, in panel order and each panel's display order.
    std::vector<SummaryLine> summary();

    PrintResult print(const PrintRequest& request);
    // shouldHide to the shown panel; the panels stay until the dialog goes.
    void close();

    // Page set-up: the paper (a PageSize choice or "Custom.<w>x<h>") and the orientation 1-4.
    bool choosePaper(const std::string& paper);
    bool setOrientation(int orientation);
    void setDestination(PMDestinationType type) { session_.setDestinationType(type); }
    // Test policy: every PPD change a panel asks for is refused.
    void setRefusingMarks(bool refusing) { refusingMarks_ = refusing; }

    PrintSession& session() { return session_; }
    PrintSettings& settings() { return settings_; }
    PageFormat& pageFormat() { return pageFormat_; }
    ppd_file_s* ppd() const { return ppd_ ? ppd_->ppd() : nullptr; }

    // Called by the plug-ins' host objects.
    bool willChangePPDOptionKeyValue_ppdChoice(const std::string& option,
                                               const std::string& choice);

private:
    class Host;
    struct PanelEntry {
        std::unique_ptr<PDEPanel> panel;
        QWidget* view = nullptr;
        bool viewLoaded = false;
    };
    struct PlugInEntry {
        std::unique_ptr<Host> host;
        std::unique_ptr<PDEPlugIn> principal;
    };
    class Calling;

    void makePanels(const std::vector<const LoadedPlugIn*>& plugIns);
    bool panelsAgreeToPrint();
    bool panelsSaved(std::string* error);
    PrintResult runJob(const PrintRequest& request);
    void releasePanels();

    PrinterSource source_;
    std::unique_ptr<OpenedPPD> ppd_;
    PrintSession session_;
    PrintSettings settings_;
    PageFormat pageFormat_;
    std::vector<PlugInEntry> plugIns_;
    std::vector<PanelEntry> panels_;
    std::optional<std::size_t> shown_;
    // The panel the dialog is calling, or the shown one: the asker of a PPD change.
    std::optional<std::size_t> calling_;
    bool refusingMarks_ = false;
    bool notifying_ = false;
};

}  // namespace platform::print
