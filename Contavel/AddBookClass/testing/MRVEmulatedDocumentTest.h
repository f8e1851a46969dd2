// A test whose document has read the emulator's address book over loopback HTTP, as the
// direct-fax plug-in's launch arguments make it: device data shown, a scripted user, and a
// private home for the user defaults and the PC-fax file. Tests that reach the device another
// way take its steps one by one.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/testing/TestPaths.h"
#include "Contavel/AddBookClass/MRVAddressDocument.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "tools/device-emulator/DeviceEmulator.h"
#include "tools/device-emulator/HttpFrontEnd.h"

class MRVEmulatedDocumentTest : public ::testing::Test {
protected:
    static platform::defaults::UserDefaults& defaults() {
        return platform::defaults::UserDefaults::standardUserDefaults();
    }

    void SetUp() override {
        prepareHome();
        startEmulator();
        if (HasFatalFailure()) return;
        launchWith({"-DFAXConnectionType", "NET", "-DFAXAddress", address_});
        user_.answerNextAlertWithCode(1000);  // the retrieval success sheet
        open();
        ASSERT_TRUE(document_->isDeviceDataShow());
    }
    void TearDown() override {
        document_.reset();
        if (http_) http_->stop();
        comKorvalenNdLoomfieldScannerMRVAddressBookCommon::setPauseForTesting(nullptr);
        platform::defaults::setProcessArguments({});
        defaults().synchronize();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // A private home, data and settings folder, the editor's and the framework's bundles, no
    // pauses, no launch arguments, and the defaults as the application delegate registers them.
    void prepareHome() {
        namespace fs = std::filesystem;
        folder_ = fs::temp_directory_path() / ("emulated-document-" + std::to_string(::getpid()) +
                                               "-" + std::to_string(counter_++));
        for (const char* sub : {"home", "data", "config"}) fs::create_directories(folder_ / sub);
        ::setenv("HOME", (folder_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        platform::resetBundlesForTesting();
        installEditorTestBundle();
        platform::registerLoadedFramework({"com.korvalen.nd.loomfield.framework.QUANDRELZU",
                                           mfp::testing::SourcePath(MFP_QUANDREL_BUNDLE)});
        comKorvalenNdLoomfieldScannerMRVAddressBookCommon::setPauseForTesting([] {});
        launchWith({});
        defaults().registerDefaults(
            {{"ConnectPrinterKey", platform::PlistValue::integer(3)},
             {"ConfigMyFaxFileNameKey", platform::PlistValue::string("default_zu.pxd")}});
    }
    // The emulated device with a copy of the sample address book, not yet reachable.
    void makeDevice(device_emulator::EmulatorConfig config) {
        config.abookFile = (folder_ / "book.bin").string();
        std::filesystem::copy_file(mfp::testing::SourcePath(MFP_ABOOK_FIXTURES "/book.bin"),
                                   config.abookFile);
        device_ = std::make_unique<device_emulator::DeviceEmulator>(std::move(config));
    }
    // The emulated device over loopback HTTP at `address_`.
    void startEmulator(device_emulator::EmulatorConfig config = {}) {
        makeDevice(std::move(config));
        http_ = std::make_unique<device_emulator::HttpFrontEnd>(*device_);
        std::string error;
        const auto port = http_->start(0, false, &error);
        ASSERT_TRUE(port) << error;
        address_ = "127.0.0.1:" + std::to_string(*port);
    }
    void launchWith(std::vector<std::string> arguments) {
        platform::defaults::setProcessArguments(std::move(arguments));
        defaults().synchronize();
    }
    // Makes the document and shows its window, as the application does.
    void open() {
        document_ = std::make_unique<MRVAddressDocument>();
        document_->makeWindowControllers();
        document_->showWindows();
        QApplication::processEvents();
    }
    std::string lastAlert() const {
        return user_.shownAlerts().empty() ? "" : user_.shownAlerts().back().message;
    }

    static inline int counter_ = 0;
    std::filesystem::path folder_;
    std::unique_ptr<device_emulator::DeviceEmulator> device_;
    std::unique_ptr<device_emulator::HttpFrontEnd> http_;
    std::string address_;
    platform::ui::testing::ScriptedUser user_;
    std::unique_ptr<MRVAddressDocument> document_;
};
