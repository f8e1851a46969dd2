// Two framework builds in two modules, loaded together by the print dialog and driven through
// its window as a user would: each keeps its own values, each exports only its factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/print/testing/PrintTestSupport.h"
#include "platform/spawn/ChildProcess.h"

namespace {

// The decoding script below indexes the key modulo 4, so a replacement has to be four characters
// long too.
constexpr char kQtrKey[] = "Zq7!";
const std::string kPrefix = "com.korvalen.nd.kqm.printsettings.TestPanel";

// A file that cannot be opened gives an empty string and no error, so a missing dump shows up only
// in the comparisons that follow.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A non-zero exit is recorded as a failure, but the output is still returned and the test goes on;
// the fatal ASSERT macros cannot be used in a function that returns a value.
std::string run(const std::string& program, const std::vector<std::string>& args) {
    const auto ran =
        platform::spawn::runCapturingOutput(program, args, std::chrono::seconds(90), 1 << 20);
    EXPECT_EQ(ran.exitStatus, 0) << program;
    return ran.output;
}

using platform::print::testsupport::dumpedOption;

// Gives each test a temporary folder of its own for the script, the document, the printed file,
// the option dump and the preferences, so that no test sees values kept by another.
class TestPanelModules : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mfp-trav-modules-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Runs the dialog on the test PPD with the folder's script and one more setting, prints
    // to a file, and answers the job's options as dumped.
    std::string printWithScript(const std::string& setting) {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the dialog starts. The tests write their scripts the same way.
        std::ofstream(folder_ + "/doc.pdf") << "%PDF-1.4\n";
        const std::string ppd =
            std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/print/test-panel.ppd";
        // Going through env sets the variables for the dialog alone and leaves the test's own
        // environment as it was. XDG_DATA_HOME moves the preferences into the test's folder, which
        // is where the kept values are looked up afterwards.
        run("/usr/bin/env",
            {"XDG_DATA_HOME=" + folder_ + "/user", setting, "UI_SCRIPT=" + folder_ + "/script",
             std::getenv("MFP_PRINT_DIALOG_HOST"), "--ppd", ppd, "--printer-id", "T",
             "--device-uri", "socket://127.0.0.1", "--destination", "file", "--output",
             folder_ + "/out.pdf", "--dump-options", folder_ + "/o.txt", "--document",
             folder_ + "/doc.pdf"});
        return read(folder_ + "/o.txt");
    }

    std::string folder_;
};

TEST_F(TestPanelModules, EachModuleExportsOnlyItsFactory) {
    for (const char* module : {"MFP_TEST_PANEL_A", "MFP_TEST_PANEL_B"}) {
        const std::string symbols =
            run("/usr/bin/nm", {"-D", "--defined-only", std::getenv(module)});
        EXPECT_EQ(symbols.find("Qtr"), std::string::npos) << symbols;
        EXPECT_EQ(symbols.find("QTR"), std::string::npos) << symbols;
        std::istringstream lines(symbols);
        std::vector<std::string> names;
        // Each nm line ends in the symbol's name, so the text after the last space is kept:
        // "0000000000001139 T TRAVTestPanelPlugIn" gives "TRAVTestPanelPlugIn".
        for (std::string line; std::getline(lines, line);)
            names.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(names, std::vector<std::string>{"TRAVTestPanelPlugIn"}) << symbols;
    }
}

TEST_F(TestPanelModules, TypedValuesReachTheJobEscapedScrambledAndKeptPerPrinter) {
    std::ofstream(folder_ + "/script") << "wait Print\n"
                                          "select Print panelMenu \"Test Panel Account\"\n"
                                          "type Print #101 \"O'Neil,/x\"\n"
                                          "type Print #102 pw12\n"
                                          "click Print #103\n"
                                          "wait \"Test Options\"\n"
                                          "type \"Test Options\" #201 chosen\n"
                                          "click \"Test Options\" #202\n"
                                          "click Print print\n";
    const std::string dump = printWithScript(std::string("MFP_QTR_KEY=") + kQtrKey);
    // The ticket holds a slash and the decimal code of each character typed: O is 79, the
    // apostrophe 39, N 78, and so on to the comma 44, the slash 47 and x 120.
    EXPECT_EQ(dumpedOption(dump, kPrefix + "AccountNameTicket"), "/79/39/78/101/105/108/44/47/120");
    EXPECT_EQ(dumpedOption(dump, kPrefix + "AccountOptionTicket"), "chosen");
    // Each module wrote with its own bundle; the other panel kept its defaults.
    EXPECT_EQ(dumpedOption(dump, kPrefix + "AccountBundle"), "com.korvalen.nd.test.TRAVTestPanelA");
    EXPECT_EQ(dumpedOption(dump, kPrefix + "ImageOptionsBundle"), "com.korvalen.nd.test.TRAVTestPanelB");
    EXPECT_EQ(dumpedOption(dump, kPrefix + "ImageOptionsNameTicket"), "");
    // The leading T is the id passed with --printer-id. This per-printer copy holds the name as
    // typed, without the escaping of the ticket.
    EXPECT_EQ(dumpedOption(dump, "T" + kPrefix + "AccountNameReference"), "O'Neil,/x");

    const std::string scrambled = dumpedOption(dump, kPrefix + "AccountPasswordTicket");
    // The password is XORed with the repeating key and then written as base64. XOR undoes itself,
    // so the script applies the same key again, and it writes raw bytes without a newline so that
    // the result compares exactly.
    const char* decode =
        "import base64,sys\n"
        "key=sys.argv[1].encode()\n"
        "data=base64.b64decode(sys.argv[2],validate=True)\n"
        "sys.stdout.buffer.write(bytes(b^key[i%4] for i,b in enumerate(data)))\n";
    EXPECT_EQ(run(std::getenv("MFP_PYTHON3"), {"-c", decode, kQtrKey, scrambled}), "pw12");

    const std::string kept =
        folder_ + "/user/Preferences/com.korvalen.nd.printdialoghost.printer.T.plist";
    const std::string xml = run("/usr/bin/plistutil", {"-i", kept, "-f", "xml", "-o", "-"});
    EXPECT_NE(xml.find("<key>T" + kPrefix + "AccountNameReference</key>\n\t<string>O'Neil,/x"),
              std::string::npos)
        << xml;
    // The account name may be kept between jobs, but the password may not: neither a key that
    // mentions it nor its scrambled text may be in the printer's preferences.
    EXPECT_EQ(xml.find("Password"), std::string::npos) << xml;
    EXPECT_EQ(xml.find(scrambled), std::string::npos) << xml;
}

// The dialog's screenshots taken by the script, in order.
std::vector<std::string> scriptShots(const std::string& folder) {
    std::vector<std::string> shots;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().string().ends_with("-script.png")) shots.push_back(entry.path());
    }
    // A directory is listed in no particular order, so the order of the shots rests on file names
    // that sort in the order they were taken.
    std::sort(shots.begin(), shots.end());
    return shots;
}

TEST_F(TestPanelModules, EveryKindOnThePanelReachesTheJobAndTheDisabledLabelIsGrey) {
    std::filesystem::create_directories(folder_ + "/shots");
    // The click on #104 stands between the two screenshots, so the first shows the label before
    // the change and the second after it. Moving either line would break the pixel comparison.
    std::ofstream(folder_ + "/script") << "wait Print\n"
                                          "select Print panelMenu \"Test Panel Account\"\n"
                                          "select Print #106 \"Test Item Two\"\n"
                                          "click Print #108\n"
                                          "screenshot Print\n"
                                          "click Print #104\n"
                                          "screenshot Print\n"
                                          "click Print print\n";
    const std::string dump = printWithScript("UI_SCREENSHOT_DIR=" + folder_ + "/shots");
    EXPECT_EQ(dumpedOption(dump, kPrefix + "AccountCheck"), "1");
    EXPECT_EQ(dumpedOption(dump, kPrefix + "AccountPopup"), "2");
    EXPECT_EQ(dumpedOption(dump, kPrefix + "AccountRadioOne"), "0");
    EXPECT_EQ(dumpedOption(dump, kPrefix + "AccountRadioTwo"), "1");

    // The label's text pixels, black before the box was checked, are the layer's light grey
    // after: the pixels fully covered by a glyph before (near black) and changed since.
    const std::vector<std::string> shots = scriptShots(folder_ + "/shots");
    // This has to be fatal, because both elements are indexed below.
    ASSERT_EQ(shots.size(), 2u);
    // Counts the pixels with all channels below 15 before and a different colour after, then those
    // among them with a channel more than 8 away from 170. A pixel going from 0,0,0 to 170,170,170
    // counts only in the first number, one going to 200,200,200 in both, and a half-covered edge
    // pixel of 90,90,90 in neither.
    const char* grey =
        "import sys\n"
        "from PIL import Image\n"
        "before=Image.open(sys.argv[1]).convert('RGB')\n"
        "after=Image.open(sys.argv[2]).convert('RGB')\n"
        "assert before.size==after.size\n"
        "core=[a for b,a in zip(before.getdata(),after.getdata()) if max(b)<15 and a!=b]\n"
        "off=[a for a in core if any(abs(c-170)>8 for c in a)]\n"
        "print(len(core),len(off),off[:5])\n";
    const std::string counted = run(std::getenv("MFP_PYTHON3"), {"-c", grey, shots[0], shots[1]});
    std::istringstream numbers(counted);
    // The zeros stay if the script prints nothing, and the check for at least 20 pixels then
    // fails. That check also keeps the zero expected of the second number from passing when no
    // label pixel was compared at all.
    std::size_t core = 0, off = 0;
    numbers >> core >> off;
    EXPECT_GE(core, 20u) << counted;
    EXPECT_EQ(off, 0u) << counted;
}

}  // namespace
