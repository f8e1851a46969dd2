/*
 * Checks the plug-in loader against test bundles under the install root. One test loads two
 * bundles and drives their factories as far as panels, another reads the modules' dynamic symbols
 * with nm, and the last goes from an opened PPD through the paths it names to the loaded plug-ins.
 * Loaded plug-ins are kept for the life of the process, so a repeated load is checked by comparing
 * pointers.
 */
#include "platform/print/PlugInLoader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/paths/InstallPaths.h"
#include "platform/print/CupsPrinter.h"
#include "platform/print/testing/PrintTestSupport.h"
#include "platform/spawn/ChildProcess.h"

namespace platform::print {
namespace {

// Builds the path as a PPD would name it; the loader maps it under the install root.
std::string original(const std::string& bundle) {
    return std::string(paths::kOriginalInstallPrefix) + "/PDEs/" + bundle;
}

TEST(PlugInLoader, ModulesWithTheSameClassNamesStayApart) {
    std::string why;
    const LoadedPlugIn* a = loadPlugIn(original("TwinPDEA.plugin"), &why);
    ASSERT_NE(a, nullptr) << why;
    const LoadedPlugIn* b = loadPlugIn(original("TwinPDEB.plugin"), &why);
    ASSERT_NE(b, nullptr) << why;
    // A second request for the same path must answer the same record, not a fresh load.
    EXPECT_EQ(loadPlugIn(original("TwinPDEA.plugin"), &why), a);
    EXPECT_EQ(a->bundle.bundle.identifier, "com.korvalen.nd.test.TwinPDEA");
    EXPECT_EQ(a->bundle.principalClass, "TwinPlugIn");
    // The two bundles use the same class names, so a factory looked up across modules instead of
    // in its own would give one address for both.
    ASSERT_NE(a->factory, b->factory);

    // Each module's class and its counter are its own: two panels of A, one of B.
    std::vector<std::string> names;
    for (const LoadedPlugIn* plugIn : {a, a, b}) {
        // The principal object is destroyed at the end of each round, so the count that reaches
        // "Twin A 2" has to live in the module. A counter shared between the modules would number
        // B's panel 3.
        std::unique_ptr<PDEPlugIn> principal(plugIn->factory());
        ASSERT_TRUE(principal && principal->initWithBundle(plugIn->bundle.bundle));
        auto panels =
            principal->PDEPanelsForType_withHostInfo(std::string(kPDEDialogType), nullptr);
        ASSERT_TRUE(panels && panels->size() == 1);
        names.push_back(panels->front()->panelName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Twin A 1", "Twin A 2", "Twin B 1"}));
}

TEST(PlugInLoader, EachModuleExportsItsFactoryAlone) {
    for (const char* module : {"TwinPDEA", "RecordingPDE"}) {
        const std::string path =
            paths::installRoot() + "/PDEs/" + module + ".plugin/Contents/MacOS/" + module;
        const auto listed = spawn::runCapturingOutput("/usr/bin/nm", {"-D", "--defined-only", path},
                                                      std::chrono::seconds(20), 1 << 20);
        ASSERT_EQ(listed.exitStatus, 0) << path;
        std::istringstream lines(listed.output);
        std::vector<std::string> symbols;
        for (std::string line; std::getline(lines, line);) {
            // The name is what follows the last space of an nm line. A line without a space is
            // kept whole, since npos + 1 wraps to 0.
            symbols.push_back(line.substr(line.rfind(' ') + 1));
        }
        const std::string factory =
            std::string(module) == "TwinPDEA" ? "TwinPlugIn" : "RecordingPlugIn";
        // Comparing the whole list makes one extra exported symbol fail the test.
        EXPECT_EQ(symbols, std::vector<std::string>{factory}) << listed.output;
    }
}

TEST(PlugInLoader, LoadsWhatThePPDNamesAndSkipsTheMissing) {
    std::string why;
    auto opened = OpenedPPD::open(printerFromFixture(testsupport::basicPPD(), "", "T"), &why);
    ASSERT_NE(opened, nullptr) << why;
    EXPECT_EQ(
        dialogExtensionPaths(opened->ppd()),
        (std::vector<std::string>{original("RecordingPDE.plugin"), original("MissingPDE.plugin")}));
    const auto loaded = loadPlugInsOfPPD(opened->ppd());
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->bundle.bundle.identifier, "com.korvalen.nd.test.RecordingPDE");

    // A missing bundle and a path outside the install prefix both answer nullptr; the reason text
    // tells them apart.
    EXPECT_EQ(loadPlugIn(original("MissingPDE.plugin"), &why), nullptr);
    EXPECT_NE(why.find("MissingPDE.plugin"), std::string::npos);
    EXPECT_EQ(loadPlugIn("/tmp/Elsewhere.plugin", &why), nullptr);
    EXPECT_NE(why.find("not under"), std::string::npos);
}

}  // namespace
}  // namespace platform::print
