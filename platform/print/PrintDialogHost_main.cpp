// PrintDialogHost: the print dialog for one printer, loading the plug-ins its PPD names.
//
//   PrintDialogHost (--queue NAME | --ppd PATH --device-uri URI --printer-id ID)
//                   [--destination printer|file|preview] [--output PATH] [--document PDF]
//                   [--paper NAME|Custom.WxH] [--orientation 1-4] [--dump-options FILE]
//                   [--summary FILE] [--no-window] [--refuse-marks] [--netstate PLIST]
//
// With --no-window the printer is opened and printed at once; otherwise the dialog window runs
// (UI_SCRIPT drives it). A job given to the scheduler prints its id on standard output. Exit
// status: 0 printed (or cancelled in the window), 1 failed or refused, 2 a bad command line.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/netstate/NetworkState.h"
#include "platform/print/BlankDocument.h"
#include "platform/print/PrintDialog.h"
#include "platform/print/PrintDialogWindow.h"
#include "platform/text/Text.h"
#include "platform/ui/window/Application.h"

namespace {

using namespace platform::print;

struct CommandLine {
    std::map<std::string, std::string> values;
    bool noWindow = false;
    bool refuseMarks = false;
    std::string value(const std::string& name) const {
        auto found = values.find(name);
        return found != values.end() ? found->second : std::string();
    }
    bool has(const std::string& name) const { return values.count(name) != 0; }
};

constexpr const char* kValued[] = {
    "--queue",    "--ppd",   "--device-uri",  "--printer-id",   "--destination", "--output",
    "--document", "--paper", "--orientation", "--dump-options", "--summary",     "--netstate"};

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "PrintDialogHost: %s\nusage: PrintDialogHost (--queue NAME | --ppd PATH "
                 "--device-uri URI --printer-id ID) [--destination printer|file|preview] "
                 "[--output PATH] [--document PDF] [--paper NAME] [--orientation 1-4] "
                 "[--dump-options FILE] [--summary FILE] [--no-window] [--refuse-marks] "
                 "[--netstate PLIST]\n",
                 why.c_str());
    return 2;
}

std::optional<CommandLine> parse(int argc, char** argv, std::string* why) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-window") {
            line.noWindow = true;
        } else if (arg == "--refuse-marks") {
            line.refuseMarks = true;
        } else if (std::find(std::begin(kValued), std::end(kValued), arg) != std::end(kValued)) {
            if (i + 1 >= argc) {
                *why = arg + " needs a value";
                return std::nullopt;
            }
            line.values[arg] = argv[++i];
        } else {
            *why = "unknown argument " + arg;
            return std::nullopt;
        }
    }
    return line;
}

// The blank document the dialog writes when given none: removed when the run ends, unless a
// preview handed it to a viewer, which reads it after the dialog has gone.
class BlankDocumentOfRun {
public:
    BlankDocumentOfRun() = default;
    BlankDocumentOfRun(const BlankDocumentOfRun&) = delete;
    BlankDocumentOfRun& operator=(const BlankDocumentOfRun&) = delete;
    ~BlankDocumentOfRun() {
        if (!path_.empty() && !kept_) ::unlink(path_.c_str());
    }
    bool write() {
        const auto written = writeBlankDocument();
        if (written) path_ = *written;
        return written.has_value();
    }
    const std::string& path() const { return path_; }
    void keepForViewer() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

std::optional<PMDestinationType> destinationNamed(const std::string& name) {
    if (name.empty() || name == "printer") return kPMDestinationPrinter;
    if (name == "file") return kPMDestinationFile;
    if (name == "preview") return kPMDestinationPreview;
    return std::nullopt;
}

std::optional<PrinterSource> printerOf(const CommandLine& line, std::string* why) {
    if (line.has("--queue")) return printerFromQueue(line.value("--queue"), why);
    if (!line.has("--ppd") || !line.has("--printer-id")) {
        *why = "give --queue, or --ppd and --printer-id";
        return std::nullopt;
    }
    return printerFromFixture(line.value("--ppd"), line.value("--device-uri"),
                              line.value("--printer-id"));
}

bool writeSummary(const std::string& path, PrintDialog& dialog) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const SummaryLine& line : dialog.summary()) {
        out << line.panel << '\t' << line.title << '\t' << line.value << '\n';
    }
    out.close();
    return static_cast<bool>(out);
}

// The end of a print: the job id for a queue, the summary, the exit status.
int finish(const PrintResult* result, PrintDialog& dialog, const CommandLine& line) {
    if (line.has("--summary") && !writeSummary(line.value("--summary"), dialog)) {
        std::fprintf(stderr, "PrintDialogHost: cannot write %s\n", line.value("--summary").c_str());
        return 1;
    }
    if (result == nullptr) return 0;
    switch (result->outcome) {
        case PrintResult::Outcome::Done:
            if (result->jobId != 0) std::printf("%d\n", result->jobId);
            std::fflush(stdout);
            return 0;
        case PrintResult::Outcome::Cancelled:
            std::fprintf(stderr, "PrintDialogHost: print cancelled%s%s\n",
                         result->error.empty() ? "" : ": ", result->error.c_str());
            return 1;
        case PrintResult::Outcome::Failed:
            break;
    }
    std::fprintf(stderr, "PrintDialogHost: %s\n", result->error.c_str());
    return 1;
}

int runDialog(const CommandLine& line) {
    std::string why;
    const auto destination = destinationNamed(line.value("--destination"));
    if (!destination) return usage("unknown destination " + line.value("--destination"));
    auto source = printerOf(line, &why);
    if (!source) return usage(why);
    PrintRequest request;
    request.title = "PrintDialogHost";
    request.outputPath = line.value("--output");
    request.dumpPath = line.value("--dump-options");
    request.document = line.value("--document");
    if (line.has("--netstate")) {
        if (!platform::netstate::FixtureNetworkState::fromFile(line.value("--netstate")))
            return usage("cannot read the network state " + line.value("--netstate"));
        ::setenv(platform::netstate::kNetworkStateFileVariable, line.value("--netstate").c_str(),
                 1);
    }
    BlankDocumentOfRun blank;
    if (request.document.empty()) {
        if (!blank.write()) return usage("cannot write a blank document");
        request.document = blank.path();
    }
    const auto ended = [&](const PrintResult* result, PrintDialog& dialog) {
        if (result != nullptr && result->outcome == PrintResult::Outcome::Done &&
            dialog.session().destinationType() == kPMDestinationPreview) {
            blank.keepForViewer();
        }
        return finish(result, dialog, line);
    };

    // The application comes first: panels make their views on it.
    auto& application = platform::ui::Application::sharedApplication();
    // The plug-ins check typed names as characters of a UTF-8 locale, as the system's print
    // dialog runs; the toolkit has read the user's locale by now.
    platform::text::useUtf8CharacterClasses();
    int status = 0;
    {
        PrintDialog dialog;
        dialog.setRefusingMarks(line.refuseMarks);
        if (!dialog.openPrinter(*source, &why)) {
            std::fprintf(stderr, "PrintDialogHost: %s\n", why.c_str());
            return 1;
        }
        dialog.setDestination(*destination);
        if (line.has("--paper") && !dialog.choosePaper(line.value("--paper"))) {
            return usage("no paper " + line.value("--paper"));
        }
        if (line.has("--orientation") &&
            !dialog.setOrientation(std::atoi(line.value("--orientation").c_str()))) {
            return usage("orientation must be 1 to 4");
        }
        if (line.noWindow) {
            const PrintResult result = dialog.print(request);
            dialog.close();
            status = ended(&result, dialog);
        } else {
            PrintDialogWindow window(dialog, request, [&](const PrintResult* result) {
                status = ended(result, dialog);
                application.terminate();
            });
            window.show();
            const int ran = application.run();
            if (ran != 0) status = ran;
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::string why;
    const auto line = parse(argc, argv, &why);
    if (!line) return usage(why);
    const int status = runDialog(*line);
    if (platform::ui::Application::exists()) platform::ui::Application::releaseSharedApplication();
    return status;
}
