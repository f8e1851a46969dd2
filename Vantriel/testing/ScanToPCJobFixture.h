// Whole scan-to-PC jobs against the device emulator on the USB double: a private home with the
// scan-button settings and an output folder, a fixed clock, a recording workspace opener, and
// the model's process order and tone tables in the test bundle.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Common/MRVScanButtonConfig.h"
#include "Common/testing/TestPaths.h"
#include "Vantriel/ScanToPC/MRVScanToPCController.h"
#include "Vantriel/testing/ScanRequestFixture.h"
#include "Vantriel/testing/ScanToPCSettingPage.h"
#include "platform/clock/Clock.h"
#include "platform/workspace/Workspace.h"

namespace scan_request_testing {

// 2024-01-31 09:30:05.250 in a zone at UTC.
inline const platform::WallTime kScanToPCStart{platform::utcSeconds(2024, 1, 31, 9, 30, 5), 250};

// Builds on the scan request fixture. A test usually calls writeStore(), then useScanToPCDevice(),
// then controllerOfScanner(), which needs the scanner made by the second; the results are read
// from outputNames() and opened_.
class ScanToPCJobFixture : public ScanRequestFixture {
protected:
    void SetUp() override {
        ScanRequestFixture::SetUp();
        // An array and not a pointer to the literal, because mkdtemp writes the final name into
        // it.
        char pattern[] = "/tmp/scantopc_job.XXXXXX";
        root_ = ::mkdtemp(pattern);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
            // A variable that was not set is kept as nullopt, so that TearDown can unset it again
            // and not leave it empty. All four are saved before the first is changed.
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        std::filesystem::create_directories(root_ / "tmp");
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        out_ = root_ / "out";
        std::filesystem::create_directories(out_);
        // The clock and the workspace are members handed over by address, so TearDown has to
        // withdraw them before the fixture is destroyed.
        platform::setClockForTesting(&clock_);
        platform::workspace::Workspace::setSharedWorkspaceForTesting(&workspace_);
        ASSERT_TRUE(bundle_.addPropertyList("IP_Order_ScanToPC", processOrder()));
        // The model's tone and sharpness tables as the module ships them.
        for (const char* name :
             {"AutoExposureLUTs", "BrightnessContrastSTALUTTables", "SharpnessFilterKernels"}) {
            auto list = PlistValue::readFile(
                mfp::testing::SourcePath(std::string(VANTRIEL_RESOURCES "/") + name + ".plist"));
            ASSERT_TRUE(list) << name;
            ASSERT_TRUE(bundle_.addPropertyList(name, *list));
        }
    }
    void TearDown() override {
        platform::workspace::Workspace::setSharedWorkspaceForTesting(nullptr);
        platform::setClockForTesting(nullptr);
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Deleted only once the variables no longer point into it.
        std::filesystem::remove_all(root_);
        ScanRequestFixture::TearDown();
    }
    static PlistValue processOrder() {
        // Next to the steps with a known type, the order holds an entry without a type, an unknown
        // one, an empty one and a second scale step, so every job here has to cope with them.
        return dict(
            {{"DevicesIPOrder",
              array({dict(
                  {{"ModelName", str(kModel)},
                   {"IPOrder", array({dict({{"type", str("kIPProcessIDScale")}}), dict({}),
                                      dict({{"type", str("kIPProcessIDBrightnessContrast")}}),
                                      dict({{"type", str("kIPProcessIDRemoveMargins")}}),
                                      dict({{"type", str("unknown")}}), dict({{"type", str("")}}),
                                      dict({{"type", str("kIPProcessIDScale")}})})}})})}});
    }
    // Needs the private home from SetUp, as the settings go to the user's config file. Call it
    // before the job starts.
    void writeStore(const std::filesystem::path& folder, bool open = true) {
        comKorvalenNdLoomfieldScannerMRVScanButtonConfig config;
        config.setOutputFolder(folder.string());
        config.setOpenApplication(open);
        ASSERT_TRUE(config.writeToConfigFile());
    }
    // A scanner (in scanner_) on a device serving `page` with `sheets` in the feeder; `config`
    // gives the device's other settings.
    void useScanToPCDevice(const scan_to_pc_testing::Page& page, std::uint32_t sheets,
                           ModelOptions options = {}, device_emulator::EmulatorConfig config = {}) {
        // The page, the sheet count and the back side direction replace whatever `config` held for
        // them; its other settings stay as given.
        config.settingPage = page.bytes();
        config.sheets = sheets;
        config.backSideDirection = 1;  // back sides come turned
        useEmulator(config);
        // Overrides the paper size in `options` too. 1 x 0.5 inch at 300 dpi is 300 x 150 pixels,
        // which keeps the jobs short.
        options.scanToPCPaperWidth = 1.0;
        options.scanToPCPaperHeight = 0.5;
        scanner_ = scanner(options);
    }
    // A controller of the scanner in scanner_ with its engine, pausing for no time.
    template <class Controller>
    std::unique_ptr<Controller> controllerOfScanner() {
        auto controller = std::make_unique<Controller>();
        // scanner_ must already be set. The controller gets a plain pointer to it and does not own
        // it, so it has to go before the scanner does.
        controller->setScanExecuteObject(scanner_->GetScanExecuteObject());
        controller->setIcaVirtualScannerObject(scanner_.get());
        controller->setSleeperForTesting([](auto) {});
        return controller;
    }
    std::vector<std::string> outputNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out_))
            names.push_back(entry.path().filename());
        // Directory order is unspecified, so the names are sorted for comparing.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path root_, out_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    // The time stands still, which makes the file names predictable: this start gives
    // img-240131093005.
    platform::FixedClock clock_{kScanToPCStart};
    std::vector<std::vector<std::string>> opened_;
    // No program is started: the arguments of each call are recorded and success is reported.
    platform::workspace::Workspace workspace_{
        "/usr/bin/opener", [this](const std::string&, const std::vector<std::string>& args) {
            opened_.push_back(args);
            return true;
        }};
    // Declared last and so destroyed first, while the clock, the workspace and the base's USB
    // double still exist.
    std::unique_ptr<VirtualScanner> scanner_;
};

}  // namespace scan_request_testing
