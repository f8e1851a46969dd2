// Shows the logger end to end: a bundle with a settings file beside it, a few lines and a hex
// dump, then the dated log file they went to.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "Logger/Logger.h"
#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"

namespace fs = std::filesystem;

namespace {

// Opens no device: it only logs what a scan might say, at debug and error level, with the given
// bytes as the hex dump between them.
void scanOnePage(const std::vector<std::uint8_t>& header) {
    MRV_LOG_DEBUG("opening the device");
    MRV_LOG_DEBUGF("command header of %zu bytes", header.size());
    LogHexData(header);
    MRV_LOG_ERROR("device answered busy");
}

}  // namespace

int main() {
    // A writable array, because mkdtemp replaces the X characters in place; root is taken from it
    // only afterwards.
    char pattern[] = "/tmp/log-demo-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("log-demo: mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const fs::path apps = root / "Applications";
    const fs::path bundle = apps / "LogDemo.app";
    std::error_code ec;
    // Creates Applications and the bundle folder in one call, reporting through ec instead of
    // throwing. The logs folder is not created here.
    fs::create_directories(bundle, ec);
    if (ec) {
        std::cerr << "log-demo: cannot create " << bundle << ": " << ec.message() << "\n";
        return 1;
    }

    platform::PlistValue settings = platform::PlistValue::dictionary();
    settings.set("LogFile", platform::PlistValue::string((root / "logs" / "logdemo.log").string()));
    settings.set("LogLevel", platform::PlistValue::string("DEBUG"));
    settings.set("LogCategory", platform::PlistValue::string("DEVICE"));
    // The settings lie next to the bundle and share its base name: LogDemo.app, LogDemo.plist.
    const fs::path settingsFile = apps / "LogDemo.plist";
    if (!settings.writeFile(settingsFile.string(), platform::PlistFormat::Xml)) {
        std::cerr << "log-demo: cannot write " << settingsFile << "\n";
        return 1;
    }
    // Comes after the settings file is written and before the first log line, so both bundle and
    // settings are in place when logging starts.
    platform::setMainBundle(
        {std::string(kLogBundleIdentifierPrefix) + "app.LogDemo", bundle.string()});
    // std::endl flushes, so this text appears ahead of the lines copied to standard error.
    std::cout << "bundle:   " << bundle.string() << "\n"
              << "settings: " << settingsFile.string() << "\n"
              << "(the system log copies its lines to standard error)" << std::endl;

    // An 8-byte command header: client id, opcode (Inquiry), status, flags, body length.
    scanOnePage({0x01, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24});
    // The debug level is enabled, so the category alone must keep this line out of the file
    // printed below.
    writeLog(kLogCategoryApplication, kLogLevelDebug, "not written: APPLICATION is not enabled");

    // The file name carries a date, so the folder is searched instead of opening logdemo.log. If
    // the folder is missing, ec is set and the loop body is skipped, which leads to the error
    // below; otherwise the first entry is printed and ends the program.
    for (const auto& entry : fs::directory_iterator(root / "logs", ec)) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::cout << "log file: " << entry.path().string() << "\n" << text.str();
        return 0;
    }
    std::cerr << "log-demo: no log file was written\n";
    return 1;
}
