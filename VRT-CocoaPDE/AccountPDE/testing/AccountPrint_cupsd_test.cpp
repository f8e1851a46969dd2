// A print from the dialog through the account plug-in to a private scheduler, under a private
// Secret Service: the job carries the accounting and client entries, the password lives in
// the keychain only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/print/testing/PrivateScheduler.h"
#include "platform/spawn/ChildProcess.h"

namespace {

using platform::print::testing::PrivateScheduler;

constexpr char kQtrKey[] = "Jb4#";
const std::string kPrefix = "com.korvalen.nd.kqm.printsettings.";

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The value of an attribute in ipptool's "name (type) = value" lines; "<none>" without it.
std::string attribute(const std::string& listing, const std::string& name) {
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, name.size() + 2, name + " (") != 0)
            continue;
        const auto equals = line.find(" = ");
        return equals == std::string::npos ? "" : line.substr(equals + 3);
    }
    return "<none>";
}

std::string run(const std::string& program, const std::vector<std::string>& args) {
    const auto ran =
        platform::spawn::runCapturingOutput(program, args, std::chrono::seconds(120), 1 << 20);
    EXPECT_EQ(ran.exitStatus, 0) << program << ": " << ran.output;
    return ran.output;
}

// The scrambled text as the printer side reads it: Base64, then the QTR key.
std::string unscrambled(const std::string& scrambled) {
    const char* decode =
        "import base64,sys\n"
        "key=sys.argv[1].encode()\n"
        "data=base64.b64decode(sys.argv[2],validate=True)\n"
        "sys.stdout.buffer.write(bytes(b^key[i%4] for i,b in enumerate(data)))\n";
    return run(std::getenv("MFP_PYTHON3"), {"-c", decode, kQtrKey, scrambled});
}

// The shared private scheduler with a queue printing to /dev/null through the account PPD of
// that name; null, with the reason in failure, when either cannot be made.
PrivateScheduler* schedulerWithQueue(const std::string& queue, const std::string& ppd,
                                     std::string* failure) {
    PrivateScheduler* scheduler = PrivateScheduler::shared(failure);
    if (scheduler == nullptr) return nullptr;
    const std::string source = std::getenv("MFP_SOURCE_DIR");
    if (!scheduler->addQueue(queue, "file:///dev/null", source + "/testdata/account/" + ppd,
                             failure))
        return nullptr;
    return scheduler;
}

// The secret, matched by grep's options, is in no file under the folders.
void expectNowhereInTheClear(const std::vector<std::string>& match,
                             const std::vector<std::string>& folders) {
    for (const std::string& where : folders) {
        std::vector<std::string> args = {"-r", "-l"};
        args.insert(args.end(), match.begin(), match.end());
        args.push_back(where);
        const auto found = platform::spawn::runCapturingOutput("/bin/grep", args,
                                                               std::chrono::seconds(30), 1 << 16);
        EXPECT_NE(found.exitStatus, 0) << where << ": " << found.output;
    }
}

// One print from the dialog to a queue of the private scheduler, under a private Secret Service
// with a temporary home: the dialog follows the script, then the keychain is searched for the
// service. The folder holds "job" (the job id) and "search" (what secret-tool found).
std::string printFromDialog(PrivateScheduler& scheduler, const std::string& queue,
                            const std::string& dialogArgs, const std::string& script,
                            const std::string& service) {
    char pattern[] = "/tmp/mfp-account-print-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/home");
    std::ofstream(folder + "/script") << script;
    std::ofstream(folder + "/session.sh")
        << "set -eu\n"
           "eval \"$(printf pw | gnome-keyring-daemon --unlock --components=secrets)\"\n"
           "export GNOME_KEYRING_CONTROL\n"
           "\"$MFP_PRINT_DIALOG_HOST\" --queue "
        << queue << " " << dialogArgs
        << " > \"$F/job\"\n"
           "secret-tool search service '"
        << service << "' > \"$F/search\" 2>&1\n";
    run("/usr/bin/env",
        {"F=" + folder, "HOME=" + folder + "/home", "XDG_DATA_HOME=" + folder + "/user",
         "XDG_RUNTIME_DIR=" + folder + "/home", "CUPS_SERVER=" + scheduler.server(),
         "MFP_QTR_KEY=" + std::string(kQtrKey), "UI_SCRIPT=" + folder + "/script", "timeout", "100",
         "dbus-run-session", "--", "bash", folder + "/session.sh"});
    return folder;
}

TEST(AccountPrint, JobCarriesTheAccountingEntriesAndThePasswordStaysInTheKeychain) {
    std::string failure;
    PrivateScheduler* scheduler = schedulerWithQueue("T", "jba.ppd", &failure);
    ASSERT_NE(scheduler, nullptr) << failure;

    const std::string folder = printFromDialog(
        *scheduler, "T", "--netstate \"$MFP_SOURCE_DIR/testdata/account/net.plist\"",
        "wait Print\n"
        "select Print panelMenu \"Job Accounting\"\n"
        "click Print #1002\n"
        "wait \"User Settings\"\n"
        "select \"User Settings\" #3006 \"Input Name\"\n"
        "type \"User Settings\" #3007 ann\n"
        "type \"User Settings\" #3009 secret1\n"
        "click \"User Settings\" #3001\n"
        "click Print print\n",
        "T" + kPrefix + "JBAUserPasswordTextEditReference");
    const std::string today = [] {
        char text[16];
        const std::time_t now = std::time(nullptr);
        std::strftime(text, sizeof text, "%m/%d/%Y", std::localtime(&now));
        return std::string(text);
    }();

    const int job = std::atoi(read(folder + "/job").c_str());
    ASSERT_GT(job, 0) << read(folder + "/job");
    const auto listing = scheduler->jobAttributes(job);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(attribute(*listing, kPrefix + "JBAIPAddressStringTicket"), "IC0A8010A") << *listing;
    EXPECT_EQ(attribute(*listing, kPrefix + "JBAUserIDTextEditTicket"), "ann");
    EXPECT_EQ(attribute(*listing, kPrefix + "JBAHostNameStringTicket"),
              trimmed(run("/bin/hostname", {})));
    EXPECT_EQ(attribute(*listing, kPrefix + "JBALdraPrintDateTicketKey"), today);
    const std::string scrambled = attribute(*listing, kPrefix + "JBAUserPasswordTextEditTicket");
    EXPECT_EQ(unscrambled(scrambled), "secret1");
    EXPECT_NE(read(folder + "/search").find("secret = secret1"), std::string::npos)
        << read(folder + "/search");
    // Nowhere in the clear: the kept settings, the preferences, the scheduler's spool.
    expectNowhereInTheClear({"secret1"}, {folder + "/user/Preferences", scheduler->folder()});
    std::filesystem::remove_all(folder);
}

TEST(AccountPrint, SecurePrintCarriesItsEntriesAndThePasscodeStaysInTheKeychain) {
    std::string failure;
    PrivateScheduler* scheduler = schedulerWithQueue("P", "printtype.ppd", &failure);
    ASSERT_NE(scheduler, nullptr) << failure;

    // Choosing secure print opens its set-up window.
    const std::string folder = printFromDialog(*scheduler, "P", "",
                                               "wait Print\n"
                                               "select Print panelMenu \"Print Type\"\n"
                                               "select Print #101 \"Secure Print\"\n"
                                               "wait \"Job Type Setup\"\n"
                                               "type \"Job Type Setup\" #1022 O'Neil\n"
                                               "type \"Job Type Setup\" #1026 1234\n"
                                               "click \"Job Type Setup\" #3023\n"
                                               "click Print print\n",
                                               "P" + kPrefix + "PrintTypePasswordReference");

    const int job = std::atoi(read(folder + "/job").c_str());
    ASSERT_GT(job, 0) << read(folder + "/job");
    const auto listing = scheduler->jobAttributes(job);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(attribute(*listing, kPrefix + "PrintTypeTicketKey"), "2") << *listing;
    EXPECT_EQ(attribute(*listing, kPrefix + "PrintTypeProductTypeTicketKey"), "1");
    EXPECT_EQ(attribute(*listing, kPrefix + "PrintTypeUserNameTicketKey"), "/79/39/78/101/105/108");
    EXPECT_EQ(unscrambled(attribute(*listing, kPrefix + "PrintTypePasswordTicketKey")), "1234");
    EXPECT_NE(read(folder + "/search").find("secret = 1234"), std::string::npos)
        << read(folder + "/search");
    // Nowhere in the clear: the kept settings, the preferences, the scheduler's spool.
    expectNowhereInTheClear({"-w", "1234"}, {folder + "/user", scheduler->folder()});
    std::filesystem::remove_all(folder);
}

// Both plug-ins in one dialog. Each panel's view is in the window only while it is shown, so a
// tag both panels use (101) names the control of the panel chosen last. Choosing secure print
// leaves the image-options panel's output mode free (the print type read is 2, no mailbox job).
TEST(AccountPrint, SecurePrintBesideTheImageOptionsPanelCarriesBothPanelsEntries) {
    std::string failure;
    PrivateScheduler* scheduler = schedulerWithQueue("B", "both.ppd", &failure);
    ASSERT_NE(scheduler, nullptr) << failure;

    const std::string folder = printFromDialog(*scheduler, "B", "",
                                               "wait Print\n"
                                               "select Print panelMenu \"Print Type\"\n"
                                               "select Print #101 \"Secure Print\"\n"
                                               "wait \"Job Type Setup\"\n"
                                               "type \"Job Type Setup\" #1022 O'Neil\n"
                                               "type \"Job Type Setup\" #1026 1234\n"
                                               "click \"Job Type Setup\" #3023\n"
                                               "select Print panelMenu \"Image Options\"\n"
                                               "enabled Print #111 1\n"
                                               "select Print #101 Black\n"
                                               "click Print print\n",
                                               "B" + kPrefix + "PrintTypePasswordReference");

    const int job = std::atoi(read(folder + "/job").c_str());
    ASSERT_GT(job, 0) << read(folder + "/job");
    const auto listing = scheduler->jobAttributes(job);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(attribute(*listing, kPrefix + "PrintTypeTicketKey"), "2") << *listing;
    EXPECT_EQ(attribute(*listing, kPrefix + "PrintTypeUserNameTicketKey"), "/79/39/78/101/105/108");
    EXPECT_EQ(unscrambled(attribute(*listing, kPrefix + "PrintTypePasswordTicketKey")), "1234");
    EXPECT_EQ(attribute(*listing, "ZRColorMode"), "Black");
    EXPECT_EQ(attribute(*listing, "ZROutputMode"), "Normal");
    EXPECT_EQ(attribute(*listing, kPrefix + "BasicSettingRadioBtnTicketKey"), "1");
    std::filesystem::remove_all(folder);
}

// Each plug-in keeps its own build of the control framework: nothing of it is exported or
// imported, so neither binds to the other's copy in one process.
TEST(AccountPrint, EachModuleExportsOnlyItsFactory) {
    const struct {
        const char* module;
        const char* factory;
    } modules[] = {{"MFP_ACCOUNT_MODULE", "PrintAccountRSLWTRAVPDEPlugInmrdak15"},
                   {"MFP_IMAGEOPTIONS_MODULE", "ImageOptionsRSLWTRAVPDEPluginmrdak15"}};
    for (const auto& m : modules) {
        const std::string symbols = run("/usr/bin/nm", {"-D", std::getenv(m.module)});
        std::istringstream lines(symbols);
        std::vector<std::string> framework;
        for (std::string line; std::getline(lines, line);) {
            const std::string name = line.substr(line.rfind(' ') + 1);
            if (name.find("TRAV") != std::string::npos && name != m.factory)
                framework.push_back(name);
        }
        EXPECT_EQ(framework, std::vector<std::string>{}) << m.module;
    }
}

TEST(AccountPrint, ModuleExportsOnlyItsFactory) {
    const std::string symbols =
        run("/usr/bin/nm", {"-D", "--defined-only", std::getenv("MFP_ACCOUNT_MODULE")});
    std::istringstream lines(symbols);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);)
        names.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(names, std::vector<std::string>{"PrintAccountRSLWTRAVPDEPlugInmrdak15"}) << symbols;
}

}  // namespace
