// The dialog against a real scheduler: a private cupsd with the test filter.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/http/LoopbackListener.h"
#include "platform/print/PpdChoices.h"
#include "platform/print/PrintDialog.h"
#include "platform/print/testing/PrintTestSupport.h"
#include "platform/print/testing/PrivateScheduler.h"

namespace platform::print {
namespace {

using testing::PrivateScheduler;

// The newline is dropped from each line, and a last line without one still counts. Empty text
// gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the scheduler adds to a job's options.
bool addedByTheScheduler(const std::string& line) {
    // The name ends at the first tab. In a line without a tab, find gives npos and the whole line
    // is taken as the name.
    const std::string name = line.substr(0, line.find('\t'));
    return name == "job-uuid" || name == "job-originating-host-name" ||
           name == "document-name-supplied" || name.starts_with("time-at-") ||
           name.starts_with("date-time-at-");
}

// The device of a socket:// queue: a loopback port that takes one connection and reads it to
// its end.
class SocketDevice {
public:
    // Port 0 leaves the choice of a free port to the system, so the port is read back from the
    // listener. When listening fails, fd_ stays -1 and port_ 0, and receive() then returns
    // nothing.
    SocketDevice() {
        if (auto listener = http::listenOnLoopback(0, false)) {
            fd_ = listener->fd;
            port_ = listener->port;
        }
    }
    ~SocketDevice() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    SocketDevice(const SocketDevice&) = delete;
    SocketDevice& operator=(const SocketDevice&) = delete;
    int port() const { return port_; }
    // What one connection sent; none when none came within the time-out.
    std::optional<std::string> receive(int timeoutMs) {
        pollfd waiting{fd_, POLLIN, 0};
        // A listening socket polls as readable once a connection is waiting. poll gives 0 on a
        // time-out and -1 on an error, so only 1 may go on to accept, which could otherwise block.
        if (fd_ < 0 || ::poll(&waiting, 1, timeoutMs) != 1) return std::nullopt;
        const int peer = ::accept(fd_, nullptr, nullptr);
        if (peer < 0) return std::nullopt;
        std::string bytes;
        char buffer[4096];
        // The time-out applies afresh to each wait, not to the whole transfer. The loop ends when
        // the sender closes (read gives 0), on an error or after a silence of timeoutMs, and the
        // bytes received so far are returned in each of these cases.
        for (;;) {
            pollfd reading{peer, POLLIN, 0};
            if (::poll(&reading, 1, timeoutMs) != 1) break;
            const ssize_t got = ::read(peer, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(peer);
        return bytes;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The scheduler, its queues and the socket device are set up once and shared by the tests of this
// suite, while library_ is new for each test. A set-up failure is kept in failure_, because it is
// each test's SetUp that reports it.
class SchedulerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scheduler_ = PrivateScheduler::shared(&failure_);
        if (scheduler_ == nullptr) return;
        device_ = std::make_unique<SocketDevice>();
        const std::string socketURI = "socket://127.0.0.1:" + std::to_string(device_->port());
        // T throws its output away and S sends it to the socket device; these two take the jobs. F
        // and B are only looked up and opened, for their ipp and dnssd URIs.
        for (const auto& [name, uri] :
             {std::pair<std::string, std::string>{"T", "file:///dev/null"},
              {"F", "ipp://fax.example:631/ipp/print"},
              {"B", "dnssd://My%20Fax._pdl-datastream._tcp.local./?uuid=1"},
              {"S", socketURI}}) {
            std::string output;
            if (!scheduler_->addQueue(name, uri, testsupport::basicPPD(), &output)) {
                failure_ = std::string("lpadmin -p ") + name + " failed: " + output;
                // Clearing the pointer makes the assertion in SetUp stop each test with this
                // message, instead of letting tests run with some queues missing.
                scheduler_ = nullptr;
                return;
            }
        }
    }
    void SetUp() override {
        ASSERT_NE(scheduler_, nullptr) << failure_;
        ::setenv("MFP_RECORDING_PANELS", "AB", 1);
    }
    static PrivateScheduler* scheduler_;
    static std::string failure_;
    static std::unique_ptr<SocketDevice> device_;
    testsupport::TemporaryUserLibrary library_;
};

PrivateScheduler* SchedulerTest::scheduler_ = nullptr;
std::string SchedulerTest::failure_;
std::unique_ptr<SocketDevice> SchedulerTest::device_;

TEST_F(SchedulerTest, PrinterIsTheQueueWithTheDeviceURIThatLpstatShows) {
    for (const char* queue : {"T", "F", "B"}) {
        SCOPED_TRACE(queue);
        std::string why;
        const auto source = printerFromQueue(queue, &why);
        ASSERT_TRUE(source) << why;
        PrintDialog dialog;
        ASSERT_TRUE(dialog.openPrinter(*source, &why)) << why;
        PMPrinter printer = nullptr;
        ASSERT_EQ(PMSessionGetCurrentPrinter(&dialog.session(), &printer), kPMNoError);
        EXPECT_EQ(PMPrinterGetID(printer), queue);
        std::string uri;
        ASSERT_EQ(PMPrinterCopyDeviceURI(printer, &uri), kPMNoError);
        // lpstat prints file: URIs without the scheme.
        const auto shown = scheduler_->command("lpstat", {"-v", queue});
        ASSERT_EQ(shown.exitStatus, 0);
        const std::string lpstatURI = shown.output.substr(shown.output.find(": ") + 2);
        const std::string expected = uri.starts_with("file:") ? uri.substr(5) : uri;
        EXPECT_EQ(lpstatURI, expected + "\n");
        // The PPD the scheduler gives is the queue's; its temporary copy goes with the dialog.
        EXPECT_EQ(dialog.panelCount(), 2u);
    }
    std::string why;
    EXPECT_FALSE(printerFromQueue("NoSuchQueue", &why));
    EXPECT_NE(why.find("NoSuchQueue"), std::string::npos);
}

TEST_F(SchedulerTest, FilterGetsTheDumpedOptionsByteForByte) {
    const std::string dump = library_.folder() + "/dump";
    ::setenv("MFP_RECORDING_SCRIPT", "A.writeValues=YES", 1);
    // The host is a child process and inherits this environment, so the plug-in's script has to be
    // set before the start; it is unset straight afterwards to keep it from later tests.
    const auto ran = spawn::runCapturingOutput(
        std::getenv("MFP_PRINT_DIALOG_HOST"),
        {"--queue", "T", "--no-window", "--orientation", "2", "--dump-options", dump},
        std::chrono::seconds(60), 1 << 16);
    ::unsetenv("MFP_RECORDING_SCRIPT");
    ASSERT_EQ(ran.exitStatus, 0) << ran.output;
    // The host's output starts with the job number. atoi gives 0 when there is no number, so the
    // check below stops the test before it waits for a job that does not exist.
    const int job = std::atoi(ran.output.c_str());
    ASSERT_GT(job, 0) << ran.output;

    const auto received = scheduler_->jobOptions(job, std::chrono::seconds(30));
    ASSERT_TRUE(received) << "the filter wrote nothing; see " << scheduler_->folder() << "/log";
    std::string kept;
    // The remaining lines are put back together in the order they arrived, so the comparison with
    // the dump covers order and spelling as well as content.
    for (const std::string& line : linesOf(*received)) {
        if (!addedByTheScheduler(line)) kept += line + "\n";
    }
    const std::string dumped = read(dump);
    EXPECT_EQ(kept, dumped);

    // The finished job stays known to the scheduler, with the options it was given.
    std::optional<std::string> attributes;
    // Up to 100 tries with 100 ms between them, so about ten seconds or more. The filter may have
    // its options before the job is marked as completed. Running out of tries is not an error
    // here; the checks below then fail on the last attributes read.
    for (int i = 0; i < 100; ++i) {
        attributes = scheduler_->jobAttributes(job);
        if (attributes && attributes->find("job-state (enum) = completed") != std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(attributes);
    EXPECT_NE(attributes->find("job-state (enum) = completed"), std::string::npos) << *attributes;
    EXPECT_NE(attributes->find("ZRColorMode (nameWithoutLanguage) = Gray"), std::string::npos)
        << *attributes;
    // Commas, quotes and backslashes have a meaning in option strings and would show a mistake in
    // escaping. Looking in the dump is enough, as it was found equal to what the filter received.
    // Orientation 2 on the command line comes out as IPP's 4.
    for (const char* expected :
         {"com.korvalen.nd.kqm.printsettings.TestComma\ta,b,c\n",
          "com.korvalen.nd.kqm.printsettings.TestQuotes\tsay \"hi\" and 'bye'\n",
          "com.korvalen.nd.kqm.printsettings.TestBackslash\tC:\\dir\\file\n", "ZRColorMode\tGray\n",
          "ZRResolution\t1200dpi\n", "orientation-requested\t4\n"}) {
        EXPECT_NE(dumped.find(expected), std::string::npos) << expected;
    }

    // Every starred default the plug-in left alone reaches the filter.
    const auto listed = scheduler_->command("lpoptions", {"-p", "T", "-l"});
    ASSERT_EQ(listed.exitStatus, 0);
    int defaults = 0;
    for (const std::string& line : linesOf(listed.output)) {
        const std::string keyword = line.substr(0, line.find('/'));
        // The plug-in's script changed these two, so their starred defaults are not what the job
        // carried.
        if (keyword == "ZRColorMode" || keyword == "ZRResolution") continue;
        const auto star = line.find('*');
        ASSERT_NE(star, std::string::npos) << line;
        // The star marks the default: a line "Key/Text: One *Two Three" gives the keyword Key and
        // the choice Two. When the starred choice is the last, no space follows and substr runs to
        // the end of the line.
        const std::string choice = line.substr(star + 1, line.find(' ', star) - star - 1);
        EXPECT_NE(kept.find(keyword + "\t" + choice + "\n"), std::string::npos) << line;
        ++defaults;
    }
    // Without this count the loop could pass by having compared nothing.
    EXPECT_GE(defaults, 2);
}

TEST_F(SchedulerTest, SavedOptionsOfTheQueueAreMarked) {
    // lpoptions keeps a user's options in HOME (root's in CUPS_SERVERROOT): both point here.
    const std::string home = library_.folder();
    // lpoptions gets these settings as a child process; the setenv calls below give the same
    // folder to the lookup made in this process.
    const std::vector<std::string> environment = {"HOME=" + home, "CUPS_SERVERROOT=" + home};
    const auto saved =
        scheduler_->command("lpoptions", {"-p", "T", "-o", "ZRResolution=1200dpi"}, environment);
    ASSERT_EQ(saved.exitStatus, 0);
    const char* previousHome = std::getenv("HOME");
    // The value is copied because the setenv below may invalidate the pointer getenv returned.
    const std::string keptHome = previousHome != nullptr ? previousHome : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("CUPS_SERVERROOT", home.c_str(), 1);
    std::string why;
    // HOME is put back right after the lookup, ahead of any assertion that could leave the test
    // early. The dialog is opened with the old HOME, so the saved option has to come with
    // `source`.
    const auto source = printerFromQueue("T", &why);
    ::unsetenv("CUPS_SERVERROOT");
    ::setenv("HOME", keptHome.c_str(), 1);
    ASSERT_TRUE(source) << why;
    PrintDialog dialog;
    ASSERT_TRUE(dialog.openPrinter(*source, &why)) << why;
    EXPECT_EQ(markedPPDChoice(dialog.ppd(), "ZRResolution"), "1200dpi");
    // An option that was not saved keeps its own mark.
    EXPECT_EQ(markedPPDChoice(dialog.ppd(), "ZRColorMode"), "Color");
}

TEST_F(SchedulerTest, SocketQueueSendsTheDocumentToItsPort) {
    const std::string document = library_.folder() + "/doc.pdf";
    const std::string body = "%PDF-1.4\n% a document for the socket device\n%%EOF\n";
    std::ofstream(document, std::ios::binary) << body;
    const auto ran = spawn::runCapturingOutput(
        std::getenv("MFP_PRINT_DIALOG_HOST"),
        {"--queue", "S", "--no-window", "--document", document}, std::chrono::seconds(60), 1 << 16);
    ASSERT_EQ(ran.exitStatus, 0);
    ASSERT_GT(std::atoi(ran.output.c_str()), 0);
    // The connection can wait in the listener's queue, so it may be accepted after the host has
    // ended. A time-out gives no value, which is unequal to the body and fails the check.
    EXPECT_EQ(device_->receive(30000), body);
}

TEST_F(SchedulerTest, CancelledPrintSubmitsNoJobAndWritesNoDump) {
    const std::string dump = library_.folder() + "/dump";
    ::setenv("MFP_RECORDING_SCRIPT", "B.shouldPrint=NO", 1);
    const auto ran = spawn::runCapturingOutput(
        std::getenv("MFP_PRINT_DIALOG_HOST"),
        {"--queue", "T", "--no-window", "--dump-options", dump}, std::chrono::seconds(60), 1 << 16);
    ::unsetenv("MFP_RECORDING_SCRIPT");
    // Without a window a refused print exits with 1. The empty output means that no job number was
    // printed.
    EXPECT_EQ(ran.exitStatus, 1);
    EXPECT_EQ(ran.output, "");
    EXPECT_FALSE(std::filesystem::exists(dump));
}

}  // namespace
}  // namespace platform::print
