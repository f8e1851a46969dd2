/*
 * Runs the print dialog inside the test process on the test PPD and checks which calls its panels
 * get, in what order, and what becomes of marks, settings and documents. The recording plug-in
 * writes its calls to a journal file, and the tests compare that file with the calls they expect.
 * Environment variables name the journal and script the plug-in's answers, so they are set before
 * a dialog is opened. Reading the journal empties it, which lets a test drop the calls of its
 * preparation and look only at the step it is about.
 */
#include "platform/print/PrintDialog.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/print/testing/PrintTestSupport.h"
#include "platform/ui/window/Layout.h"
#include "platform/workspace/Workspace.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace platform::print {
namespace {

// The recording plug-in's panels A and B on the test PPD, with their journal.
class PrintDialogTest : public ::testing::Test {
protected:
    // library_ is already built when SetUp runs, so its folder exists. The other two variables are
    // cleared so that a value from outside cannot change the panels or their answers.
    void SetUp() override {
        journal_ = library_.folder() + "/journal";
        ::setenv("MFP_RECORDING_JOURNAL", journal_.c_str(), 1);
        ::unsetenv("MFP_RECORDING_SCRIPT");
        ::unsetenv("MFP_RECORDING_PANELS");
    }
    void TearDown() override {
        ::unsetenv("MFP_RECORDING_JOURNAL");
        ::unsetenv("MFP_RECORDING_SCRIPT");
    }
    void open(PrintDialog& dialog) {
        std::string why;
        ASSERT_TRUE(dialog.openPrinter(printerFromFixture(testsupport::basicPPD(), "", "T"), &why))
            << why;
        ASSERT_EQ(dialog.panelCount(), 2u);
    }
    // Removing the file after reading makes each call return only what was recorded since the one
    // before. A missing file gives an empty list, which is how a test sees that no panel was
    // called.
    std::vector<std::string> journal() {
        std::vector<std::string> lines;
        std::ifstream in(journal_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::filesystem::remove(journal_);
        return lines;
    }
    // click() runs the button's handlers before it returns, so their effects can be checked on the
    // next line.
    static void press(QWidget* view, int tag) {
        ASSERT_NE(view, nullptr);
        auto* button = qobject_cast<QPushButton*>(ui::findViewWithTag(*view, tag));
        ASSERT_NE(button, nullptr);
        button->click();
    }

    testsupport::TemporaryUserLibrary library_;
    std::string journal_;
};

TEST_F(PrintDialogTest, DrivesThePanelsInTheLifeCycleOrder) {
    using Steps = std::function<void(PrintDialog&, const std::string& folder)>;
    // `calls` is what the steps alone add to the journal; the restores made by opening are read
    // off before the steps run.
    struct Case {
        const char* name;
        const char* script;
        Steps steps;
        std::vector<std::string> calls;
    } const cases[] = {
        {"open", "", [](PrintDialog&, const std::string&) {}, {}},
        {"show",
         "",
         [](PrintDialog& d, const std::string&) { d.showPanel(0); },
         {"A panelView", "A willShow"}},
        {"switch",
         "",
         [](PrintDialog& d, const std::string&) {
             // Leaving a panel asks shouldHide and then saves, both before the next one is shown.
             // The view is asked for once per panel: on the return to A only willShow follows.
             d.showPanel(0);
             d.showPanel(1);
             d.showPanel(0);
         },
         {"A panelView", "A willShow", "A shouldHide", "A save", "B panelView", "B willShow",
          "B shouldHide", "B save", "A willShow"}},
        {"refused hide keeps the panel",
         "B.shouldHide=NO",
         [](PrintDialog& d, const std::string&) {
             // A refusal ends the switch at once: showPanel gives null, B is not saved, A gets no
             // call and B stays the shown panel.
             d.showPanel(1);
             EXPECT_EQ(d.showPanel(0), nullptr);
             EXPECT_EQ(d.shownPanel(), 1u);
         },
         {"B panelView", "B willShow", "B shouldHide"}},
        {"print",
         "",
         [](PrintDialog& d, const std::string& folder) {
             // Both panels are asked before either is saved, so a refusal by the last one still
             // finds nothing saved. Neither has to have been shown.
             PrintRequest request;
             request.dumpPath = folder + "/dump";
             EXPECT_EQ(d.print(request).outcome, PrintResult::Outcome::Done);
             EXPECT_TRUE(std::filesystem::exists(request.dumpPath));
         },
         {"A shouldPrint", "B shouldPrint", "A save", "B save"}},
        {"shouldPrint NO cancels",
         "B.shouldPrint=NO",
         [](PrintDialog& d, const std::string& folder) {
             // B's refusal comes after A has agreed, yet no save follows for either, and no dump
             // is written.
             PrintRequest request;
             request.dumpPath = folder + "/dump";
             EXPECT_EQ(d.print(request).outcome, PrintResult::Outcome::Cancelled);
             EXPECT_FALSE(std::filesystem::exists(request.dumpPath));
         },
         {"A shouldPrint", "B shouldPrint"}},
        {"cancel",
         "",
         [](PrintDialog& d, const std::string&) {
             // Closing asks the shown panel to hide but does not save it, unlike a switch to
             // another panel.
             d.showPanel(1);
             d.close();
         },
         {"B panelView", "B willShow", "B shouldHide"}},
        {"help",
         "A.shouldShowHelp=NO",
         [](PrintDialog& d, const std::string&) { EXPECT_FALSE(d.showHelp(0)); },
         {"A shouldShowHelp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("MFP_RECORDING_SCRIPT", c.script, 1);
        // The cases share one library folder, so the dump left by the "print" case would break the
        // check for its absence in the case after it.
        std::filesystem::remove(library_.folder() + "/dump");
        PrintDialog dialog;
        open(dialog);
        EXPECT_EQ(journal(), (std::vector<std::string>{"A restore", "B restore"}));
        c.steps(dialog, library_.folder());
        // The journal is read while the dialog still exists, so calls made by its destruction are
        // not part of the comparison.
        EXPECT_EQ(journal(), c.calls);
    }
}

TEST_F(PrintDialogTest, AcceptedMarkIsToldToTheOtherPanelsOnceAndRefusedOneToNobody) {
    // `mark` is the option and choice that panel A tries to set, `refusing` has the dialog turn
    // marks down, and `markedAfter` is the ZRToner choice the PPD should hold in the end.
    struct Case {
        const char* name;
        const char* mark;
        bool refusing;
        std::vector<std::string> calls;
        const char* markedAfter;
    } const cases[] = {
        {"accepted",
         "ZRToner:Save",
         false,
         {"B didChange ZRToner=Save", "A mark accepted"},
         "Save"},
        {"refused by policy", "ZRToner:Save", true, {"A mark refused"}, "Normal"},
        {"choice the PPD lacks", "ZRToner:Maybe", false, {"A mark refused"}, "Normal"},
        {"option the PPD lacks", "ZRStaple:On", false, {"A mark refused"}, "Normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("MFP_RECORDING_SCRIPT", (std::string("A.mark=") + c.mark).c_str(), 1);
        PrintDialog dialog;
        open(dialog);
        dialog.setRefusingMarks(c.refusing);
        QWidget* view = dialog.showPanel(0);
        // Drops the calls made by opening and showing, so that only those caused by the button are
        // compared.
        journal();
        press(view, 501);
        // When a mark is accepted, B hears of it before A's own attempt returns, and A is not told
        // of its own change. A refused mark reaches no other panel.
        EXPECT_EQ(journal(), c.calls);
        const ppd_choice_t* marked = ppdFindMarkedChoice(dialog.ppd(), "ZRToner");
        ASSERT_NE(marked, nullptr);
        EXPECT_STREQ(marked->choice, c.markedAfter);
    }
}

TEST_F(PrintDialogTest, SummaryFollowsEachPanelsDisplayOrder) {
    PrintDialog dialog;
    open(dialog);
    QWidget* view = dialog.showPanel(1);
    ASSERT_NE(view, nullptr);
    auto* stepper = qobject_cast<QSpinBox*>(ui::findViewWithTag(*view, 502));
    ASSERT_NE(stepper, nullptr);
    // Only B's control is changed, with no hide or save afterwards, so the 3 found in the summary
    // below has to come from the panel's present state.
    stepper->setValue(3);
    const auto lines = dialog.summary();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].panel, "Recorder A");
    EXPECT_EQ(lines[0].title, "Stepper");
    EXPECT_EQ(lines[1].title, "Text");
    EXPECT_EQ(lines[2].panel, "Recorder B");
    EXPECT_EQ(lines[2].value, "3");
}

TEST_F(PrintDialogTest, ThePrintersSettingsComeBackOnTheNextOpen) {
    ::setenv("MFP_RECORDING_SCRIPT", "A.writeValues=YES", 1);
    {
        // This dialog is gone before the next one opens, and the script is unset in between, so
        // the value found later can only have been remembered from the print.
        PrintDialog dialog;
        open(dialog);
        ASSERT_EQ(dialog.print(PrintRequest()).outcome, PrintResult::Outcome::Done);
    }
    ::unsetenv("MFP_RECORDING_SCRIPT");
    PrintDialog dialog;
    open(dialog);
    EXPECT_NE(dialog.settings().find("com.korvalen.nd.kqm.printsettings.TestComma"), nullptr);
    EXPECT_EQ(dialog.settings().find("com.korvalen.nd.o.print.printsettings.DFaxPassword"),
              nullptr);
    std::string why;
    PrintDialog other;
    // The same PPD under another printer id finds nothing, as the memory goes by id and not by
    // model.
    ASSERT_TRUE(other.openPrinter(printerFromFixture(testsupport::basicPPD(), "", "U"), &why));
    EXPECT_EQ(other.settings().find("com.korvalen.nd.kqm.printsettings.TestComma"), nullptr);
}

TEST_F(PrintDialogTest, FileAndPreviewDestinationsDoNotSubmit) {
    PrintDialog dialog;
    open(dialog);
    const std::string document = library_.folder() + "/doc.pdf";
    std::ofstream(document) << "%PDF-1.4\n";
    PrintRequest request;
    request.document = document;
    request.outputPath = library_.folder() + "/copy.pdf";
    dialog.setDestination(kPMDestinationFile);
    const PrintResult copied = dialog.print(request);
    EXPECT_EQ(copied.outcome, PrintResult::Outcome::Done);
    // Copying to a file makes no job, which shows as job number 0.
    EXPECT_EQ(copied.jobId, 0);
    EXPECT_TRUE(std::filesystem::exists(request.outputPath));

    // The folder does not exist, so the copy cannot be written. The same dialog stays usable for
    // the preview after this failure.
    request.outputPath = "/nonexistent/folder/copy.pdf";
    EXPECT_EQ(dialog.print(request).outcome, PrintResult::Outcome::Failed);

    ::setenv("MFP_FILE_OPENER", "/bin/true", 1);
    dialog.setDestination(kPMDestinationPreview);
    // outputPath still names the folder that does not exist; the preview succeeds because it does
    // not need that path.
    EXPECT_EQ(dialog.print(request).outcome, PrintResult::Outcome::Done);
    ::unsetenv("MFP_FILE_OPENER");
}

// A preview that cannot be shown says why: no document, or no program to show it.
TEST_F(PrintDialogTest, APreviewThatCannotBeShownSaysWhy) {
    PrintDialog dialog;
    open(dialog);
    // Neither way of opening can work: the program does not exist and the callback returns false.
    workspace::Workspace noOpener("/no/such/opener", [](auto&, auto&) { return false; });
    workspace::Workspace::setSharedWorkspaceForTesting(&noOpener);
    const std::string document = library_.folder() + "/doc.pdf";
    std::ofstream(document) << "%PDF-1.4\n";
    dialog.setDestination(kPMDestinationPreview);
    struct Case {
        std::string document;
        const char* says;
    };
    // The first document exists and fails for want of an opener; the second is missing and has to
    // be reported as such, not as an opener problem.
    for (const Case& c : {Case{document, "no program to show it could be started ("},
                          Case{library_.folder() + "/gone.pdf", "there is no document at "}}) {
        PrintRequest request;
        request.document = c.document;
        const PrintResult result = dialog.print(request);
        EXPECT_EQ(result.outcome, PrintResult::Outcome::Failed);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
    // The shared pointer refers to a local object, so it has to be reset before that object is
    // destroyed at the end of the test.
    workspace::Workspace::setSharedWorkspaceForTesting(nullptr);
}

}  // namespace
}  // namespace platform::print
