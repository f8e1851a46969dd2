/*
 * Runs one LDAP search from the command line and prints what it found. The kind and keyword go
 * into a parameter object, and the search leaves its records in that same object. A scripted user
 * exists around the search to take its alerts, and the number of alerts decides between exit code
 * 0 and 1.
 */
#include "tools/abook/AbookLdap.h"

#include <cstdio>
#include <cstdlib>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/window/Application.h"

namespace {

int usage() {
    std::fputs(
        "usage: abook ldap-search --to KIND [--keyword K]   (KIND 0 fax, 1 e-mail, 2 PC fax)\n",
        stderr);
    return 2;
}

// Missing fields print as empty text, so the number of columns depends only on the kind.
void printCandidate(const MRVAddressRecordPointer& record, int kind) {
    std::string line = record->name().value_or("");
    if (kind == 1) {
        line += "\t" + record->mailAddress().value_or("");
    } else {
        line += "\t" + record->faxNumber().value_or("");
    }
    if (kind == 2) {
        line += "\t" + record->company().value_or("") + "\t" + record->memo().value_or("");
    }
    std::printf("%s\n", line.c_str());
}

}  // namespace

int runLdapSearch(const std::vector<std::string>& args) {
    int kind = -1;
    std::string keyword;
    // Reads options in pairs, the last of a repeated option winning. An odd final word is not
    // visited: "--to 1 --keyword" runs only i = 0 and is then refused by the size test below.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--to" && (args[i + 1] == "0" || args[i + 1] == "1" || args[i + 1] == "2")) {
            kind = args[i + 1][0] - '0';
        } else if (args[i] == "--keyword") {
            keyword = args[i + 1];
        } else {
            return usage();
        }
    }
    if (kind < 0 || args.size() % 2 != 0) return usage();
    // The client's alerts need the application, which needs no display here.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Kept outside the block because the scripted user must be gone before the application is
    // released, yet the count is needed for the exit code.
    std::size_t shown = 0;
    {
        platform::ui::testing::ScriptedUser user;
        comKorvalenNdLoomfieldScannerMRVImportInfo param;
        param.setImportTo(kind);
        param.setInSearchFilter(keyword);
        comKorvalenNdLoomfieldScannerMRVLDAPInfo::searchFromLDAPServerTo(param);
        for (const auto& record : param.fromArray()) printCandidate(record, kind);
        for (const auto& alert : user.shownAlerts()) {
            std::fprintf(stderr, "abook: alert: %s\n", alert.message.c_str());
        }
        shown = user.shownAlerts().size();
    }
    // Qt's application must go before the exit handlers run.
    if (platform::ui::Application::exists()) platform::ui::Application::releaseSharedApplication();
    return shown == 0 ? 0 : 1;
}
