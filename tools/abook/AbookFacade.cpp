/*
 * Runs the address-book facade from the command line with a scripted user answering its prompts
 * and alerts. Each command parses its options, opens a Session, loads the answers where it takes
 * them, sets the target device and only then makes the Facade on the session's delegate. The
 * Session has to outlive that Facade, and on leaving it prints to stderr what the user was shown.
 * Exit code 2 stands for bad arguments or answers and 1 for other failures.
 */
#include "tools/abook/AbookFacade.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Controller/MRVFacadeTarget.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCTVCommon/Controller/testing/MRVScriptedDelegate.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"
#include "tools/abook/AbookDevice.h"
#include "tools/abook/AbookListing.h"

namespace {

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

// flags stays empty unless given, because each command has its own default: 8 for read, 0x28 for
// update, 0 for status and 0x1F for certify. location is optional too, so that a given 0 still
// counts.
struct FacadeOptions {
    std::uint32_t connectType = 1;
    std::string address;
    std::optional<std::uint32_t> location;
    std::optional<std::uint32_t> flags;
    std::uint32_t pabVersion = 3;
    std::string password;
    std::string answers;
    std::string listing;
};

std::optional<FacadeOptions> parseOptions(const std::vector<std::string>& args, bool wantsListing) {
    FacadeOptions o;
    bool haveDevice = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        std::uint32_t n = 0;
        if (arg == "--net" && hasValue) {
            o.connectType = 1;
            o.address = args[++i];
            haveDevice = true;
        } else if (arg == "--usb" && hasValue && parseAbookNumber(args[++i], n)) {
            o.connectType = 0;
            o.location = n;
            haveDevice = true;
        } else if (arg == "--flags" && hasValue && parseAbookNumber(args[++i], n)) {
            o.flags = n;
        } else if (arg == "--pab-version" && hasValue && parseAbookNumber(args[++i], n)) {
            o.pabVersion = n;
        } else if (arg == "--password" && hasValue) {
            o.password = args[++i];
        } else if (arg == "--answers" && hasValue) {
            o.answers = args[++i];
        } else if (wantsListing && o.listing.empty() && !arg.empty() && arg[0] != '-') {
            o.listing = arg;
        } else {
            return std::nullopt;
        }
    }
    if (!haveDevice || (wantsListing && o.listing.empty())) return std::nullopt;
    return o;
}

int usage() {
    std::fputs(
        "usage: abook read --net ADDR|--usb LOCATION [--flags F] [--pab-version V] "
        "[--password P] [--answers FILE]\n"
        "       abook update LISTING --net ADDR|--usb LOCATION [same options]\n"
        "       abook status --net ADDR|--usb LOCATION [--flags F]\n"
        "       abook certify --net ADDR|--usb LOCATION [--flags F] [--password P] "
        "[--answers FILE]\n"
        "answers, one a line: prompt TEXT | prompt-cancel | alert BUTTON | alert-code N\n",
        stderr);
    return 2;
}

// The scripted user of one command: the answers file read into the delegate and the user.
class Session {
public:
    Session() {
        // The alerts need the application, which needs no display here.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Created in the body and held by pointer, since a plain member would be built before
        // setenv has run. That call leaves a platform already set in the environment as it is.
        user_ = std::make_unique<platform::ui::testing::ScriptedUser>();
    }
    ~Session() {
        // The report reads user_, so it comes before the reset; the user in turn goes before the
        // application is released.
        report();
        user_.reset();
        // Qt's application must go before the exit handlers run.
        if (platform::ui::Application::exists())
            platform::ui::Application::releaseSharedApplication();
    }

    // True for an empty path, with nothing scripted. Prompt lines go to the delegate and alert
    // lines to the user; blank lines are skipped, and the first bad one ends the load with false.
    bool load(const std::string& path) {
        if (path.empty()) return true;
        std::ifstream in(path);
        if (!in) {
            std::fprintf(stderr, "abook: cannot read %s\n", path.c_str());
            return false;
        }
        std::string line;
        while (std::getline(in, line)) {
            std::uint32_t code = 0;
            // The numbers given to substr are the prefix lengths: "prompt abc" gives "abc" from
            // index 7. The prefix alone, with its space, is an empty answer, unlike prompt-cancel,
            // which answers with none.
            if (line.rfind("prompt ", 0) == 0) {
                delegate_.answerNextPrompt(line.substr(7));
            } else if (line == "prompt-cancel") {
                delegate_.answerNextPrompt(std::nullopt);
            } else if (line.rfind("alert ", 0) == 0) {
                // The space in the prefix keeps "alert-code 1" out of this branch.
                user_->answerNextAlertWithButton(line.substr(6));
            } else if (line.rfind("alert-code ", 0) == 0 &&
                       parseAbookNumber(line.substr(11), code)) {
                user_->answerNextAlertWithCode(code);
            } else if (!line.empty()) {
                std::fprintf(stderr, "abook: bad answer line: %s\n", line.c_str());
                mfp::secureWipe(line.data(), line.size());
                return false;
            }
            // The line may hold a password, so it is wiped before getline reuses it for the next
            // one.
            mfp::secureWipe(line.data(), line.size());
        }
        return true;
    }

    MRVScriptedDelegate& delegate() { return delegate_; }

private:
    // What the user was shown, never what was typed.
    void report() const {
        for (const auto& prompt : delegate_.prompts())
            std::fprintf(stderr, "prompt: %s\n", prompt.c_str());
        for (const auto& alert : user_->shownAlerts()) {
            std::fprintf(stderr, "alert: %s | %s |", alert.message.c_str(),
                         alert.informativeText.c_str());
            for (const auto& button : alert.buttons) std::fprintf(stderr, " [%s]", button.c_str());
            std::fputc('\n', stderr);
        }
    }

    MRVScriptedDelegate delegate_;
    std::unique_ptr<platform::ui::testing::ScriptedUser> user_;
};

// Has to run before a command uses its own Facade: the one in here lives only for this call, and
// the chosen device stays behind in mrvFacadeTarget().
void setTarget(const FacadeOptions& o) {
    // The library's texts and model list, from the source tree.
    platform::registerLoadedFramework(
        {"com.korvalen.nd.loomfield.framework.QUANDRELZU", MFP_QUANDREL_BUNDLE});
    comKorvalenNdLoomfieldScannerMRVDeviceInformation information;
    information.setPabVersion(o.pabVersion);
    Facade facade;
    facade.LstkDevice_SetDestinationDevice_inConnectType_inAddress_inVersion_inDeviceInformation(
        nullptr, o.connectType, o.address, o.pabVersion, &information);
    // The location given wins over the model list's look-up.
    if (o.location) mrvFacadeTarget().locationID = *o.location;
}

// None only when the file cannot be opened; an empty file gives an empty string, which the listing
// parser then judges. Binary mode keeps the bytes as they are.
std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int runFacadeRead(const std::vector<std::string>& args) {
    auto o = parseOptions(args, false);
    if (!o) return usage();
    // Its destructor runs as the function returns, so the prompts and alerts are printed after any
    // failure line.
    Session session;
    if (!session.load(o->answers)) return 2;
    setTarget(*o);
    Facade facade(&session.delegate());
    Datas data;
    const std::uint32_t status =
        facade.LstkDevice_ReadData_outRecordData_withFlag_inPassword_allowShowPassUI(
            nullptr, &data, o->flags.value_or(8), &o->password, true);
    // Wiped ahead of the status check, so that success and failure both pass here.
    mfp::secureWipe(o->password.data(), o->password.size());
    if (status != 0) return abookFailed("read", status);
    std::fputs(listingOf(data).c_str(), stdout);
    return 0;
}

int runFacadeUpdate(const std::vector<std::string>& args) {
    auto o = parseOptions(args, true);
    if (!o) return usage();
    const auto text = readText(o->listing);
    std::string error;
    // The listing is read and parsed before a Session exists, so a bad one costs no prompt and no
    // device access. error is used only when there was text to parse; otherwise the message is
    // "cannot read".
    auto edited = text ? datasOfListing(*text, &error) : std::nullopt;
    if (!edited) {
        std::fprintf(stderr, "abook: %s: %s\n", o->listing.c_str(),
                     text ? error.c_str() : "cannot read");
        return 1;
    }
    Session session;
    if (!session.load(o->answers)) return 2;
    setTarget(*o);
    Facade facade(&session.delegate());
    Datas old;
    // The old data is read with flag 8 whatever --flags says; that option applies to the update
    // alone.
    std::uint32_t status =
        facade.LstkDevice_ReadData_outRecordData_withFlag_inPassword_allowShowPassUI(
            nullptr, &old, 8, &o->password, true);
    if (status != 0) return abookFailed("read", status);
    Datas output;
    // A password that came back with the old data wins over the one from --password, which may be
    // empty.
    const std::string password = !old.password().empty() ? old.password() : o->password;
    status =
        facade
            .LstkDevice_UpdateData_inOldData_inNewData_outNewData_withFlag_inPassword_allowShowPassUI(
                nullptr, &old, &*edited, &output, o->flags.value_or(0x28), &password, true);
    mfp::secureWipe(o->password.data(), o->password.size());
    if (status != 0) return abookFailed("update", status);
    return 0;
}

int runFacadeStatus(const std::vector<std::string>& args) {
    auto o = parseOptions(args, false);
    if (!o) return usage();
    Session session;
    setTarget(*o);
    Facade facade(&session.delegate());
    const std::uint32_t status =
        facade.LstkDevice_GetStatus_withFlag(nullptr, o->flags.value_or(0));
    std::printf("0x%08x\n", status);
    // Only the top byte decides: 0x21000005 answers 0 and 0x22000005 answers 1. The full status
    // has been printed either way.
    return (status & 0xFF000000u) == 0x21000000u ? 0 : 1;
}

int runFacadeCertify(const std::vector<std::string>& args) {
    auto o = parseOptions(args, false);
    if (!o) return usage();
    Session session;
    if (!session.load(o->answers)) return 2;
    setTarget(*o);
    Facade facade(&session.delegate());
    // The facade gets this copy to write to, so both it and the option's own string are wiped
    // afterwards.
    std::string password = o->password;
    const std::uint32_t status = facade.LstkDevice_CertificationPassword_withFlag_outPassword(
        nullptr, o->flags.value_or(0x1F), &password);
    mfp::secureWipe(password.data(), password.size());
    mfp::secureWipe(o->password.data(), o->password.size());
    std::printf("0x%08x\n", status);
    return status == 0 ? 0 : 1;
}
