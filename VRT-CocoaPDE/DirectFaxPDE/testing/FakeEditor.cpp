// A stand-in for the address-book editor: an application on the window layer under the
// editor's bundle identifier that appends "pid N", then "start" and its arguments, and
// "activate" for each request to come to the front, to the file $MFP_FAKE_EDITOR_LOG, one
// line each. It ends after $MFP_FAKE_EDITOR_SECONDS (default 30).
#include <fcntl.h>
#include <unistd.h>

#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bundle/Bundle.h"
#include "platform/ui/window/Application.h"

namespace {

void record(const std::string& line) {
    const char* log = std::getenv("MFP_FAKE_EDITOR_LOG");
    if (log != nullptr) std::ofstream(log, std::ios::app) << line << '\n';
}

class Recorder final : public platform::ui::ApplicationDelegate {
public:
    explicit Recorder(std::vector<std::string> args) : args_(std::move(args)) {}
    void applicationDidFinishLaunching(platform::ui::Application&) override {
        record("pid " + std::to_string(::getpid()));
        std::string line = "start";
        for (const auto& arg : args_) line += " " + arg;
        record(line);
    }
    bool applicationShouldHandleReopen_hasVisibleWindows(platform::ui::Application&,
                                                         bool) override {
        record("activate");
        return false;
    }

private:
    std::vector<std::string> args_;
};

}  // namespace

int main(int argc, char** argv) {
    // The starter may be reading its own output to the end: this child must not hold it open.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    platform::setMainBundle({"com.korvalen.nd.loomfield.app.ContavelZU", ""});
    auto& app = platform::ui::Application::sharedApplication();
    Recorder recorder(std::vector<std::string>(argv + 1, argv + argc));
    app.setDelegate(&recorder);
    const char* seconds = std::getenv("MFP_FAKE_EDITOR_SECONDS");
    QTimer::singleShot((seconds != nullptr ? std::atoi(seconds) : 30) * 1000,
                       [&app] { app.terminate(); });
    const int status = app.run();
    platform::ui::Application::releaseSharedApplication();
    return status;
}
