// The fax panel in the print dialog program, driven by a script as a user would: the
// address-book button starts the editor with the printer's address, and a print to a file
// carries the sender name and the four fax choices.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/print/testing/PrintTestSupport.h"
#include "platform/spawn/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// A file that does not exist yields empty text rather than an error, which lets a caller poll for
// a log that has not been written yet.
std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using platform::print::testsupport::dumpedOption;

class FaxDialog : public ::testing::Test {
protected:
    // The bundle's parent folder is linked as PDEs under the install root, next to a small
    // application whose property list names an executable. That executable is a link to the
    // program in MFP_FAKE_EDITOR, so starting the application runs the test's editor, which logs
    // how it was called.
    void SetUp() override {
        char pattern[] = "/tmp/mfp-fax-dialog-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ + "/tmp");
        fs::create_symlink(fs::path(std::getenv("MFP_DIRECTFAX_BUNDLE")).parent_path(),
                           root_ + "/PDEs");
        const std::string app = root_ + "/Applications/ContavelZU.app/Contents";
        fs::create_directories(app + "/MacOS");
        std::ofstream(app + "/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.korvalen.nd.loomfield.app.ContavelZU"
               "</string><key>CFBundleExecutable</key><string>ContavelZU</string></dict></plist>\n";
        fs::create_symlink(std::getenv("MFP_FAKE_EDITOR"), app + "/MacOS/ContavelZU");
        std::ofstream(root_ + "/doc.pdf") << "%PDF-1.4\n";
    }
    void TearDown() override {
        // The editor can outlive the dialog, as it is told to run for 60 seconds. Its log holds
        // lines such as "pid 812"; skipping four characters leaves the number to signal. This has
        // to happen before the folder with the log is removed.
        std::istringstream lines(read(root_ + "/editor.log"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("pid ", 0) == 0) ::kill(std::atoi(line.c_str() + 4), SIGTERM);
        }
        fs::remove_all(root_);
    }

    // Writes the script, then runs the dialog host to its end with everything it needs under
    // root_. A failed exit status is recorded without stopping the test, so the checks that follow
    // still run and show what was produced.
    void runDialog(const std::string& script, const std::vector<std::string>& options) {
        std::ofstream(root_ + "/script") << script;
        std::vector<std::string> args = {
            "MFP_INSTALL_ROOT=" + root_,
            "TMPDIR=" + root_ + "/tmp",
            "XDG_DATA_HOME=" + root_ + "/user",
            "MFP_FAKE_EDITOR_LOG=" + root_ + "/editor.log",
            "MFP_FAKE_EDITOR_SECONDS=60",
            "UI_SCRIPT=" + root_ + "/script",
            "MFP_QTR_KEY=Fx9#",
            std::getenv("MFP_PRINT_DIALOG_HOST"),
            "--ppd",
            std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fax/fax.ppd",
            "--printer-id",
            "F",
            "--device-uri",
            "socket://127.0.0.1:9100",
            "--document",
            root_ + "/doc.pdf"};
        // The test's own options follow the common ones, so they reach the dialog host and not
        // env.
        args.insert(args.end(), options.begin(), options.end());
        const auto ran = platform::spawn::runCapturingOutput("/usr/bin/env", args,
                                                             std::chrono::seconds(90), 1 << 20);
        EXPECT_EQ(ran.exitStatus, 0);
    }

    std::string root_;
};

TEST_F(FaxDialog, TheAddressBookButtonStartsTheEditorForThePrintersAddress) {
    runDialog(
        "wait Print\n"
        "select Print panelMenu \"Fax Settings\"\n"
        "click Print #12\n"
        "click Print cancel\n",
        {});
    // The editor is a separate process and may write its log after the dialog has exited, so the
    // log is read again every 50 ms for up to 20 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string log;
    // The time is checked first and the log is read in the same condition, so after a timeout the
    // text last read is still there for the failure message.
    while (std::chrono::steady_clock::now() < until &&
           (log = read(root_ + "/editor.log")).find("start") == std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The address is the host part of the device URI with its port dropped. The newlines on both
    // sides pin the whole line, so an extra argument would fail the check.
    EXPECT_NE(log.find("\nstart -DFAXConnectionType NET -DFAXAddress 127.0.0.1\n"),
              std::string::npos)
        << log;
}

// No recipient or passcode is entered here, as printing to a file does not go through the fax
// sheet in this script.
TEST_F(FaxDialog, APrintToAFileCarriesTheSenderNameAndTheFourFaxChoices) {
    runDialog(
        "wait Print\n"
        "select Print panelMenu \"Fax Settings\"\n"
        "type Print #13 ACME\n"
        "save " +
            root_ +
            "/out.pdf\n"
            "click Print pdf\n",
        {"--destination", "file", "--dump-options", root_ + "/o.txt"});
    const std::string dump = read(root_ + "/o.txt");
    EXPECT_EQ(dumpedOption(dump, "com.korvalen.nd.o.print.printsettings.DFaxCoverSenderName"),
              "ACME");
    // These four are choices the script never touches, except that the name was typed, so they
    // show the values the panel supplies by itself.
    EXPECT_EQ(dumpedOption(dump, "ZRFaxImageQuality"), "Standard");
    EXPECT_EQ(dumpedOption(dump, "ZRFaxTransmissionReport"), "OnError");
    EXPECT_EQ(dumpedOption(dump, "ZRFaxCoverPageMode"), "Standard");
    EXPECT_EQ(dumpedOption(dump, "ZRFaxSenderMode"), "EnterName");
    std::istringstream lines(dump);
    // The sender name must be the one line containing "DFax". The ZRFax keys do not match, since
    // the letter before "Fax" is an R, so a recipient or passcode key leaking into a file print
    // would raise the count.
    int faxKeys = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("DFax") != std::string::npos) ++faxKeys;
    }
    EXPECT_EQ(faxKeys, 1) << dump;
}

// The whole print through the host: the picker's PC-fax tab (Both, Bob, Ann) on a python-written
// file, its group added, the passcode typed and Send; the job's fax keys in the host's dump.
TEST_F(FaxDialog, APrintToTheFaxPrinterCarriesTheRecipientsPickedAndThePasscode) {
    // The folder sits below root_/user, which runDialog passes as XDG_DATA_HOME, and must be
    // filled before the dialog starts.
    const std::string models = root_ + "/user/Application Support/KORVALEN/Tessaline RK730 tq";
    fs::create_directories(models);
    const auto wrote = platform::spawn::runCapturingOutput(
        std::getenv("MFP_PYTHON3"),
        {std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/fax/pcfax_book.py", "write",
         models + "/Book.pxd", "--entry", "1", "Ann", "111", "--entry", "2", "Bob", "222",
         "--group", "1", "Both", "1,2"},
        std::chrono::seconds(30), 1 << 16);
    // Without the file the picker would have no group to select, so the test stops here.
    ASSERT_EQ(wrote.exitStatus, 0);
    // Row 0 is the group Both, which sorts ahead of Bob and Ann in descending order. The picker
    // has to be closed with okButton before the script types the passcode into the sheet beneath
    // it.
    runDialog(
        "wait Print\n"
        "click Print print\n"
        "wait \"Fax Setting\"\n"
        "click \"Fax Setting\" lookUpAddressBookButton\n"
        "wait \"Address Book\"\n"
        "select \"Address Book\" pcAddressTableView 0\n"
        "click \"Address Book\" pcAddButton\n"
        "click \"Address Book\" okButton\n"
        "type \"Fax Setting\" passwordTextField 1234\n"
        "click \"Fax Setting\" startButton\n",
        {"--dump-options", root_ + "/o.txt"});
    // The options are read after runDialog returns, when the host has finished.
    const std::string dump = read(root_ + "/o.txt");
    const std::string key = "com.korvalen.nd.o.print.printsettings.";
    // The group is expanded into its two members, so the count is 2 and no recipient is called
    // Both.
    EXPECT_EQ(dumpedOption(dump, key + "DFaxDestinationNumber"), "2") << dump;
    EXPECT_EQ(dumpedOption(dump, key + "DFaxDestinationName1"), "Bob");
    EXPECT_EQ(dumpedOption(dump, key + "DFaxDestinationPhoneNumber1"), "222");
    EXPECT_EQ(dumpedOption(dump, key + "DFaxDestinationName2"), "Ann");
    EXPECT_EQ(dumpedOption(dump, key + "DFaxDestinationPhoneNumber2"), "111");
    // The script leaves the delay alone, so this is the 0 that the sheet sets whenever it opens.
    EXPECT_EQ(dumpedOption(dump, key + "DFaxDelayedPrint"), "0");
    // Repeats the XOR with the key that runDialog passes in MFP_QTR_KEY, which restores the typed
    // digits. Strict base64 checking makes malformed text an error instead of skipping the odd
    // characters.
    const auto decoded = platform::spawn::runCapturingOutput(
        std::getenv("MFP_PYTHON3"),
        {"-c",
         "import base64,sys\nkey=b'Fx9#'\ndata=base64.b64decode(sys.argv[1],validate=True)\n"
         "sys.stdout.write(bytes(b^key[i%4] for i,b in enumerate(data)).decode())\n",
         dumpedOption(dump, key + "DFaxPassword")},
        std::chrono::seconds(30), 1 << 16);
    EXPECT_EQ(decoded.output, "1234");
}

}  // namespace
