// The panel-wide refresh of conflict marks after one accepted change: every PPD pop-up of a
// panel over the generated PPD (30 options of 10 choices, 2,000 UI constraints) rebuilds its
// choice rows and enables its items, beside one libcups ppdConflicts() call on the same marks.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <benchmark/benchmark.h>
#include <cups/ppd.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/FixtureDialogCallback.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"
#include "platform/ui/controls/PopUpButton.h"

namespace {

using namespace trav::imageoptions;

constexpr int kOptions = 30, kChoices = 10, kConstraints = 2000;
constexpr trav::ListCtrlIniData kListIni = {{0, 1, 1}, nullptr};

// Qt keeps a reference to argc and uses argv for the application's whole life, so all three are
// static. The platform variable must be set before the constructor reads it; offscreen lets the
// widgets exist without a display.
QApplication& application() {
    static int argc = 1;
    static char name[] = "imageoptions_conflicts_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// The order of the members matters: panel is declared after the host, table and window it is
// given, so it is destroyed before them.
struct Panel {
    trav::testing::PPDFixture file{trav::testing::GeneratedPPD(kOptions, kChoices, kConstraints)};
    trav::testing::FixtureDialogCallback host;
    trav::ConstraintMultimap table{100};
    QWidget window;
    BasePrintPanelTRAVImageOptions panel;
    std::vector<std::string> keywords;

    Panel() {
        std::string why;
        host.open(file.path(), &why);
        for (int o = 0; o < kOptions; ++o) keywords.push_back("ZROpt" + std::to_string(o));
        // Needs the PPD opened above, and fills the table before the panel receives a pointer to
        // it.
        trav::SetXppdForKeywords(host.ppdFile(), &table, keywords);
        panel.CreatePanel(&window);
        panel.SetxppdPtr(&table);
        for (const std::string& keyword : keywords) {
            auto popup = std::make_unique<PPDPopupControlTRAVImageOptions>();
            popup->CreateControl_ppdKey_IniData_ConstrainArray_AccessInfo_usernamein_titleControl(
                new platform::ui::PopUpButton(&window), keyword.c_str(), &kListIni, nullptr,
                nullptr, std::nullopt, nullptr);
            // The panel takes over the control object, while the button inside it is a child of
            // window. All controls are added before the panel is initialised with the PPD and the
            // settings.
            panel.RunTimeAddNewControl(std::move(popup));
        }
        panel.InitializeUserPane_withPPD(nullptr, host.ppdFile());
        panel.SetCurrentPrintSettings_andPPD_andCallbackObj_withPrintSession(
            &host.dialog().settings(), host.ppdFile(), &host, &host.dialog().session());
        // Every third option away from its default: the accepted changes so far.
        for (int o = 0; o < kOptions; o += 3) {
            // Sets ten options (0, 3, 6 up to 27) to C1. This comes last, after the settings, PPD
            // and callback have been connected to the panel.
            host.willChangePPDOptionKeyValue_ppdChoice(keywords[o], "C1");
        }
    }
};

Panel& panel() {
    // Must run before the static Panel is made, since no widget may exist without a QApplication.
    // Statics are destroyed in reverse order, so the widgets also go first at exit.
    application();
    static Panel made;
    return made;
}

void BM_PanelRefreshAfterOneChange(benchmark::State& state) {
    Panel& p = panel();
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.panel.UpdateConflictsPanelControlFromPPD(p.host.ppdFile()));
    }
    // Counted after the timed loop from the state the last refresh left; controls whose pointer is
    // not a PopUpButton are passed over.
    int disabled = 0;
    for (const auto& control : p.panel.getCtrlGroupArrayRef()) {
        auto* popup = dynamic_cast<platform::ui::PopUpButton*>(control->GetControlPtr());
        for (int i = 0; popup != nullptr && i < popup->count(); ++i) {
            disabled += !popup->isItemEnabledAtIndex(i);
        }
    }
    state.counters["disabled"] = disabled;
}
BENCHMARK(BM_PanelRefreshAfterOneChange)->Unit(benchmark::kMicrosecond);

void BM_LibcupsPpdConflicts(benchmark::State& state) {
    // Uses the same static panel as the refresh benchmark, so both work on one PPD and neither
    // times its setup.
    Panel& p = panel();
    for (auto _ : state) benchmark::DoNotOptimize(ppdConflicts(p.host.ppdFile()));
}
BENCHMARK(BM_LibcupsPpdConflicts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
