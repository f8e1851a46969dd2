#include "Vantriel/MRKMain/MRKMain.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Logger/Logger.h"
#include "Vantriel/ImageCapture/MRKEntryPoints/MRKEntryPoints.h"
#include "platform/bundle/Bundle.h"
#include "platform/icahost/ICAHost.h"

namespace {

constexpr std::size_t kHostArgumentChars = 30;
const char* const kBundleIdentifier = "com.korvalen.nd.loomfield.app.Vantriel";

// The program sits in "<bundle>/Contents/MacOS/"; the bundle holds its resources and core.
void registerMainBundle() {
    if (platform::mainBundle()) return;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    platform::setMainBundle({kBundleIdentifier, exe.parent_path().parent_path().parent_path()});
}

// "-d VALUE": the host's own argument, at most 30 characters of it.
void readHostOptions(int argc, char** argv) {
    static char program[4096];
    static std::string value;
    static char* hostArgv[3] = {};
    // "+": options end at the first operand, and the vector the host gets stays in order.
    optind = 1;
    opterr = 0;
    for (int option; (option = getopt(argc, argv, "+d:")) != -1;) {
        if (option != 'd' || !optarg) continue;
        value.assign(optarg, strnlen(optarg, kHostArgumentChars));
        std::strncpy(program, argv[0], sizeof(program) - 1);
        hostArgv[0] = program;
        hostArgv[1] = value.data();
        gArgc = 2;
        gArgv = hostArgv;
    }
}

}  // namespace

int MRKMain(int argc, char** argv) {
    registerMainBundle();
    readHostOptions(argc, argv);
    MRKFillCallbackTable();
    {
        std::lock_guard lock(_gScannersMutex);
        if (!_gScannersDictionary) _gScannersDictionary = std::make_unique<MRKScannersDictionary>();
    }
    MRV_LOG_DEBUG("main log =========================================");
    // No application kit here: its version number reads as 0.
    MRV_LOG_DEBUGF("OS's NSAppKitVersionNumber: %f", 0.0);
    const int result = ICD_ScannerMain(argc, argv);
    MRKDropAllScanners();
    return result;
}
