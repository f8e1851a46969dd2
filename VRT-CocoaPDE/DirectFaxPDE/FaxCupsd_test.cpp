// The fax job end to end: the print-dialog host prints to a queue of the private scheduler whose
// socket device a python sink drains; the recipients picked from a python-written PC-fax file and
// the passcode reach the scheduler as the job's attributes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "VRT-CocoaPDE/DirectFaxPDE/testing/FaxTestSupport.h"
#include "platform/print/testing/PrivateScheduler.h"
#include "platform/spawn/ChildProcess.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {
namespace {

namespace fs = std::filesystem;

// MFP_SOURCE_DIR must be set by the test's environment, since a std::string cannot be built from
// the null that getenv returns for a missing variable.
std::string source(const std::string& path) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/" + path;
}

// Listens on a free loopback port, prints it, and drains every connection until killed.
constexpr char kSink[] =
    "import socket,sys\n"
    "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(4)\n"
    "print(s.getsockname()[1], flush=True)\n"
    "while True:\n"
    "    c,_=s.accept()\n"
    "    while c.recv(65536): pass\n"
    "    c.close()\n";

// The steps depend on each other: the sink must report its port before the queue can name it, and
// the PC-fax file must exist before the dialog opens its picker.
TEST(FaxCupsd, TheJobReachesTheSchedulerWithThePickedRecipientsAndThePasscode) {
    std::string failure;
    auto* scheduler = platform::print::testing::PrivateScheduler::shared(&failure);
    ASSERT_NE(scheduler, nullptr) << failure;
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array rather
    // than a pointer to a literal.
    char pattern[] = "/tmp/mfp-fax-cupsd-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
    fs::create_directories(root + "/tmp");
    fs::create_symlink(fs::path(std::getenv("MFP_DIRECTFAX_BUNDLE")).parent_path(), root + "/PDEs");

    // In "sh -c", the words after the script become $0 and $1, here the python path and the sink
    // program. Its standard output goes to descriptor 3, the kept socket, which is how the port
    // gets back to the test. The exec keeps the process id, so the later kill hits python and not
    // a shell around it.
    const auto sink = platform::spawn::startKeepingSocket(
        "/bin/sh",
        {"-c", std::string("exec \"$0\" -c \"$1\" >&3"), std::getenv("MFP_PYTHON3"), kSink}, 3);
    ASSERT_TRUE(sink.started);
    std::string portText;
    // The port arrives as text, for instance "40123" and a newline. If the sink dies first, the
    // read ends the loop with empty text, atoi gives 0 and the next assertion fails.
    for (char c = 0; ::read(sink.socket, &c, 1) == 1 && c != '\n';) portText += c;
    const int port = std::atoi(portText.c_str());
    ASSERT_GT(port, 0);
    std::string output;
    ASSERT_TRUE(scheduler->addQueue("FAX", "socket://127.0.0.1:" + std::to_string(port),
                                    source("testdata/fax/fax.ppd"), &output))
        << output;

    // This lies under root/user, which the dialog later receives as XDG_DATA_HOME.
    const std::string models = root + "/user/Application Support/KORVALEN/Tessaline RK730 tq";
    fs::create_directories(models);
    // The group's member list "1,2" refers to the numbers given to Ann and Bob, so adding Both
    // must yield two recipients.
    ASSERT_EQ(platform::spawn::runCapturingOutput(
                  std::getenv("MFP_PYTHON3"),
                  {source("testdata/fax/pcfax_book.py"), "write", models + "/Book.pxd", "--entry",
                   "1", "Ann", "111", "--entry", "2", "Bob", "222", "--group", "1", "Both", "1,2"},
                  std::chrono::seconds(30), 1 << 16)
                  .exitStatus,
              0);
    std::ofstream(root + "/script") << "wait Print\n"
                                       "click Print print\n"
                                       "wait \"Fax Setting\"\n"
                                       "click \"Fax Setting\" lookUpAddressBookButton\n"
                                       "wait \"Address Book\"\n"
                                       "select \"Address Book\" pcAddressTableView 0\n"
                                       "click \"Address Book\" pcAddButton\n"
                                       "click \"Address Book\" okButton\n"
                                       "type \"Fax Setting\" passwordTextField 1234\n"
                                       "click \"Fax Setting\" startButton\n";
    std::ofstream(root + "/doc.pdf") << "%PDF-1.4\n";
    // Going through env sets the variables for the dialog host alone and leaves the test process's
    // own environment as it was.
    const auto ran = platform::spawn::runCapturingOutput(
        "/usr/bin/env",
        {"MFP_INSTALL_ROOT=" + root, "TMPDIR=" + root + "/tmp", "XDG_DATA_HOME=" + root + "/user",
         "UI_SCRIPT=" + root + "/script", "MFP_QTR_KEY=Fx9#", std::getenv("MFP_PRINT_DIALOG_HOST"),
         "--queue", "FAX", "--document", root + "/doc.pdf"},
        std::chrono::seconds(90), 1 << 16);
    ASSERT_EQ(ran.exitStatus, 0) << ran.output;
    // The job number leads the output; atoi stops at the first character that is no digit and
    // gives 0 if there is none.
    const int job = std::atoi(ran.output.c_str());
    ASSERT_GT(job, 0) << ran.output;

    std::optional<std::string> attributes;
    // Polls for at most about 10 seconds, 100 tries 100 ms apart. The passcode key serves as the
    // sign that the job's attributes have arrived.
    for (int i = 0; i < 100; ++i) {
        attributes = scheduler->jobAttributes(job);
        if (attributes && attributes->find("DFaxPassword") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(sink.pid, SIGTERM);
    // The sink loops forever, so it has to be signalled before it can be waited for.
    platform::spawn::waitForKeptChild(sink.pid, std::chrono::seconds(10));
    ::close(sink.socket);
    ASSERT_TRUE(attributes);
    const std::string key = "com.korvalen.nd.o.print.printsettings.";
    // Picks the value from a line shaped like "key (type) = value". The " (" after the name keeps
    // DFaxDestinationName1 from matching a DFaxDestinationName10. On a last line without a
    // newline, substr cuts the length off at the end of the text.
    const auto value = [&](const std::string& name) -> std::string {
        const auto at = attributes->find(key + name + " (");
        if (at == std::string::npos) return "<none>";
        const auto equals = attributes->find("= ", at) + 2;
        return attributes->substr(equals, attributes->find('\n', equals) - equals);
    };
    // Bob comes before Ann although the file lists Ann first, because the recipient list sorts in
    // descending order.
    EXPECT_EQ(value("DFaxDestinationNumber"), "2") << *attributes;
    EXPECT_EQ(value("DFaxDestinationName1"), "Bob");
    EXPECT_EQ(value("DFaxDestinationPhoneNumber1"), "222");
    EXPECT_EQ(value("DFaxDestinationName2"), "Ann");
    EXPECT_EQ(value("DFaxDestinationPhoneNumber2"), "111");
    const auto decoded = platform::spawn::runCapturingOutput(
        std::getenv("MFP_PYTHON3"),
        {"-c",
         "import base64,sys\nkey=b'Fx9#'\ndata=base64.b64decode(sys.argv[1],validate=True)\n"
         "sys.stdout.write(bytes(b^key[i%4] for i,b in enumerate(data)).decode())\n",
         value("DFaxPassword")},
        std::chrono::seconds(30), 1 << 16);
    EXPECT_EQ(decoded.output, "1234");
    // remove_all deletes the PDEs link itself and does not follow it into the bundle.
    fs::remove_all(root);
}

}  // namespace
}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
