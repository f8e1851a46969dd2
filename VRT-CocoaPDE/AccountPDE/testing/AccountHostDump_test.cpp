// The print-type keys as the dialog host hands them to the job (PrintDialogHost --dump-options),
// on fixture printers, with the host's kept settings of the printer seeded where a test needs an
// earlier run: what the print-type panel writes, and how the image-options panel beside it
// follows the print type the account panel keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/print/PrinterMemory.h"
#include "platform/print/testing/PrintTestSupport.h"
#include "platform/spawn/ChildProcess.h"

namespace {

namespace testsupport = platform::print::testsupport;

const std::string kPrefix = "com.korvalen.nd.kqm.printsettings.";
constexpr char kPrinter[] = "T";

using Dump = std::map<std::string, std::string>;

Dump dumpOf(const std::string& path) {
    Dump options;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) options[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return options;
}

std::optional<std::string> option(const Dump& dump, const std::string& name) {
    const auto found = dump.find(name);
    if (found == dump.end()) return std::nullopt;
    return found->second;
}

// What an earlier run kept for the printer.
void seedKeptSettings(const std::vector<std::pair<std::string, std::string>>& entries) {
    platform::print::PrintSettings settings;
    for (const auto& [key, value] : entries) settings.set(key, value, false);
    ASSERT_TRUE(platform::print::keepPrinterMemory(kPrinter, settings));
}

// One print of the fixture printer from the host, in the user library of the test: with a
// script through the window, without one at once (--no-window). The job's options; none
// when the host failed.
std::optional<Dump> printFromHost(const testsupport::TemporaryUserLibrary& library,
                                  const std::string& ppd, const std::string& script = "") {
    const std::string folder = library.folder();
    std::vector<std::string> args;
    if (!script.empty()) {
        std::ofstream(folder + "/script") << script;
        args.push_back("UI_SCRIPT=" + folder + "/script");
    }
    args.insert(args.end(),
                {std::getenv("MFP_PRINT_DIALOG_HOST"), "--ppd", ppd, "--device-uri",
                 "file:///dev/null", "--printer-id", kPrinter, "--dump-options", folder + "/dump"});
    if (script.empty()) args.push_back("--no-window");
    const auto ran = platform::spawn::runCapturingOutput("/usr/bin/env", args,
                                                         std::chrono::seconds(90), 1 << 20);
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
    if (ran.exitStatus != 0) return std::nullopt;
    return dumpOf(folder + "/dump");
}

std::string fixture(const std::string& name) {
    return std::string(std::getenv("MFP_SOURCE_DIR")) + "/testdata/account/" + name;
}

// A copy of the print-type fixture for another product type, in the user library.
std::string printTypePPDFor(const testsupport::TemporaryUserLibrary& library,
                            const std::string& settings) {
    std::ifstream in(fixture("printtype.ppd"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string ppd = text.str();
    const std::string from = "\"Default01-Main\"";
    ppd.replace(ppd.find(from), from.size(), "\"" + settings + "\"");
    const std::string path = library.folder() + "/printtype.ppd";
    std::ofstream(path, std::ios::binary) << ppd;
    return path;
}

// The fixture printers are sound PPDs (the filter is the tests' own).
TEST(AccountHostDump, FixturePPDsPassTheChecker) {
    for (const char* name :
         {"jba.ppd", "selvane.ppd", "printtype.ppd", "printtype-selvane.ppd", "both.ppd"}) {
        const auto ran = platform::spawn::runCapturingOutput("/usr/bin/cupstestppd",
                                                             {"-I", "filters", fixture(name)},
                                                             std::chrono::seconds(30), 1 << 16);
        EXPECT_EQ(ran.exitStatus, 0) << name << ran.output;
    }
}

TEST(AccountHostDump, PrinterOfThePDFDriverFamilyGetsTheProductTypeAlone) {
    const std::vector<std::string> listKeys = {"PrintTypeTicketKey", "DocumentNameTypeTicketKey",
                                               "DocumentNameTicketKey",
                                               "PrintTypeUserNameTicketKey"};
    {
        testsupport::TemporaryUserLibrary library;
        const auto dump = printFromHost(library, fixture("printtype-selvane.ppd"));
        ASSERT_TRUE(dump);
        EXPECT_EQ(option(*dump, kPrefix + "PrintTypeProductTypeTicketKey"), "4");
        for (const std::string& key : listKeys)
            EXPECT_EQ(option(*dump, kPrefix + key), std::nullopt) << key;
    }
    // Any other printer: the product type and the three panel values; no user name is empty.
    testsupport::TemporaryUserLibrary library;
    const auto dump = printFromHost(library, fixture("printtype.ppd"));
    ASSERT_TRUE(dump);
    EXPECT_EQ(option(*dump, kPrefix + "PrintTypeProductTypeTicketKey"), "1");
    const std::string written[] = {"1", "1", "", ""};
    for (std::size_t i = 0; i < listKeys.size(); ++i)
        EXPECT_EQ(option(*dump, kPrefix + listKeys[i]), written[i]) << listKeys[i];
}

TEST(AccountHostDump, SecureJobUserNameIsEscapedWhereThePrinterNeedsIt) {
    const struct {
        const char* name;
        const char* written;
    } cases[] = {{"O'Neil", "/79/39/78/101/105/108"}, {"/x", "/47/120"}, {"ann", "ann"}};
    for (const auto& c : cases) {
        testsupport::TemporaryUserLibrary library;
        const auto dump = printFromHost(library, fixture("printtype.ppd"),
                                        std::string("wait Print\n"
                                                    "select Print #101 \"Secure Print\"\n"
                                                    "wait \"Job Type Setup\"\n"
                                                    "type \"Job Type Setup\" #1022 \"") +
                                            c.name +
                                            "\"\n"
                                            "type \"Job Type Setup\" #1026 1234\n"
                                            "click \"Job Type Setup\" #3023\n"
                                            "click Print print\n");
        ASSERT_TRUE(dump) << c.name;
        EXPECT_EQ(option(*dump, kPrefix + "PrintTypeTicketKey"), "2") << c.name;
        EXPECT_EQ(option(*dump, kPrefix + "PrintTypeUserNameTicketKey"), c.written) << c.name;
    }
}

// The panel's block holds no document-name type before the first reading, so a remembered 0
// or text reads 1 even where the product type's own default is 2 (Enter Name).
TEST(AccountHostDump, RememberedDocumentNameTypeThatIsNoNumberReadsAsOne) {
    const struct {
        const char* settings;
        std::optional<std::string> kept;
        const char* written;
    } cases[] = {
        {"Default01-Main", "0", "1"},          {"Default01-Main", "x", "1"},
        {"Default01-Main", "2", "2"},          {"Default02-Main", "0", "1"},
        {"Default02-Main", "x", "1"},          {"Default02-Main", std::nullopt, "2"},
        {"Default01-Main", std::nullopt, "1"},
    };
    for (const auto& c : cases) {
        testsupport::TemporaryUserLibrary library;
        if (c.kept) seedKeptSettings({{kPrinter + kPrefix + "DocumentNameTypeReference", *c.kept}});
        const auto dump = printFromHost(library, printTypePPDFor(library, c.settings));
        ASSERT_TRUE(dump) << c.settings;
        EXPECT_EQ(option(*dump, kPrefix + "DocumentNameTypeTicketKey"), c.written)
            << c.settings << " " << c.kept.value_or("none");
    }
}

// A mailbox print type (5) kept for the printer by an earlier run: the image-options panel,
// shown first, takes the mailbox output mode and disables its choice. The account panel's list
// has no mailbox item: once shown it takes normal print (1) and writes it, or the secure print
// the user chooses (2), and the image-options panel reads that and frees its output mode again,
// which keeps the mailbox choice it was given.
TEST(AccountHostDump, RememberedMailboxPrintTypeBindsTheOutputModeUntilTheListIsShown) {
    const struct {
        const char* name;
        const char* choice;  // script lines in the print-type panel
        const char* written;
    } cases[] = {
        {"list shown", "enabled Print #103 0\n", "1"},
        {"secure chosen",
         "select Print #101 \"Secure Print\"\n"
         "wait \"Job Type Setup\"\n"
         "type \"Job Type Setup\" #1026 1234\n"
         "click \"Job Type Setup\" #3023\n",
         "2"},
    };
    for (const auto& c : cases) {
        testsupport::TemporaryUserLibrary library;
        seedKeptSettings({{kPrinter + kPrefix + "PrintTypeReference", "5"},
                          {kPrefix + "PrintTypeTicketKey", "5"}});
        const auto dump = printFromHost(library, fixture("both.ppd"),
                                        std::string("wait Print\n"
                                                    "enabled Print #111 0\n"
                                                    "select Print panelMenu \"Print Type\"\n") +
                                            c.choice +
                                            "select Print panelMenu \"Image Options\"\n"
                                            "enabled Print #111 1\n"
                                            "click Print print\n");
        ASSERT_TRUE(dump) << c.name;
        EXPECT_EQ(option(*dump, kPrefix + "PrintTypeTicketKey"), c.written) << c.name;
        EXPECT_EQ(option(*dump, kPrinter + kPrefix + "PrintTypeReference"), c.written) << c.name;
        EXPECT_EQ(option(*dump, "ZROutputMode"), "Fine") << c.name;
    }

    // Printed at once, the list never shown: normal print all the same.
    testsupport::TemporaryUserLibrary unshown;
    seedKeptSettings(
        {{kPrinter + kPrefix + "PrintTypeReference", "5"}, {kPrefix + "PrintTypeTicketKey", "5"}});
    const auto atOnce = printFromHost(unshown, fixture("both.ppd"));
    ASSERT_TRUE(atOnce);
    EXPECT_EQ(option(*atOnce, kPrefix + "PrintTypeTicketKey"), "1");
    EXPECT_EQ(option(*atOnce, "ZROutputMode"), "Fine");
}

}  // namespace
