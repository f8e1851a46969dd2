// The pane's Apply against the session's real keychain, for the keychain tests: the pane is made
// headless from its bundle, one device is reported to it, the field is erased as a user would,
// the password read from standard input is typed and Apply pressed. Each alert shown is printed
// as "alert: <message>".
//
//   dialmoor-apply-probe BUNDLE (--usb NAME LOCATION | --net NAME) < password
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "PreferencePane/MRVPreferencePane.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"

namespace {

std::optional<comKorvalenNdLoomfieldScannerMRVDeviceInfo> deviceOf(int argc, char** argv) {
    comKorvalenNdLoomfieldScannerMRVDeviceInfo device;
    const std::string kind = argc > 2 ? argv[2] : "";
    if (kind == "--usb" && argc == 5) {
        device.setType(comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeUSB);
        device.setName(std::string(argv[3]));
        device.setUsbLocationID(static_cast<std::uint32_t>(std::stoul(argv[4])));
        return device;
    }
    if (kind == "--net" && argc == 4) {
        device.setType(comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeNetwork);
        device.setName(std::string(argv[3]));
        return device;
    }
    return std::nullopt;
}

int apply(const std::string& bundle, const comKorvalenNdLoomfieldScannerMRVDeviceInfo& device) {
    registerPreferencePaneLayout();
    MRVPreferencePane pane;
    pane.initWithBundle({"com.korvalen.nd.loomfield.prefpane.DialmoorZU", bundle});
    QWidget* view = pane.loadMainView();
    if (view == nullptr) return 1;
    view->window()->show();
    pane.willSelect();
    if (device.type() == comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeUSB) {
        pane.usbDeviceAdded(device);
    } else {
        pane.findNetDevice(device);
    }
    std::string password((std::istreambuf_iterator<char>(std::cin)), {});
    platform::ui::testing::ScriptedUser user;
    user.answerNextAlertWithButton("OK");
    auto* field = view->findChild<platform::ui::TextField*>("passwordField");
    auto* button = view->findChild<QPushButton*>("_applyBtn");
    if (field == nullptr || button == nullptr) return 1;
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, QString::fromStdString(password));
    button->click();
    for (const auto& alert : user.shownAlerts()) std::printf("alert: %s\n", alert.message.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto device = deviceOf(argc, argv);
    if (!device) {
        std::fprintf(stderr,
                     "usage: dialmoor-apply-probe BUNDLE (--usb NAME LOCATION | --net NAME)\n");
        return 2;
    }
    platform::ui::Application::sharedApplication();
    const int status = apply(argv[1], *device);
    platform::ui::Application::releaseSharedApplication();
    return status;
}
