// One directory run: connect and bind, search, and the connection and search tests of the
// settings panel, with the alert that tells the user of a failure.
#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"

#include <ldap.h>
#include <sasl/sasl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Logger/Logger.h"
#include "platform/http/EmbeddedScope.h"
#include "platform/text/StringFormat.h"

using Info = comKorvalenNdLoomfieldScannerMRVLDAPInfo;

namespace {

// Used for two limits in initLDAPServer: for reaching the server and for waiting on its answers.
// The search timeout the user sets is separate and is passed with each search.
constexpr int kConnectTimeoutSeconds = 30;
constexpr int kReferralHopLimit = 3;

void showAlert(const std::string& message) { mrvRunWarningAlert(message, "", {OKButtonLabel()}); }

// What the GSSAPI bind answers from: nothing, the identity comes from the user's tickets.
struct SaslDefaults {
    // Null is a valid state for both members; my_sasl_interact answers such a request with empty
    // text.
    const char* user = nullptr;
    const char* password = nullptr;
};

}  // namespace

// Frees a connection or result left open by a run that did not get to its end. After a finished
// run both pointers are null and this does nothing.
Info::~comKorvalenNdLoomfieldScannerMRVLDAPInfo() { finishLDAPServer(); }

// Builds the URL from scheme, host and port without a path. None means no usable address, which
// initLDAPServer reports without trying to connect. The last step puts an IPv6 zone into the form
// ldap_initialize reads.
std::optional<std::string> Info::serverURL() const {
    const auto url =
        comKorvalenNdLoomfieldScannerMRVStringUtility::BuildURLString_inAddress_inPort_inPath(
            LDAPuseSSL() ? "ldaps" : "ldap", LDAPserverName(), LDAPportNumber(), std::nullopt);
    if (!url || url->empty()) return std::nullopt;
    return platform::http::urlWithEmbeddedScopeUndone(*url);
}

// The key names do not tell the kind of bind: a wrong password in a simple bind also gives the
// SASLERROR key, and SIMPLEERROR stands for a server that cannot be reached. Codes not listed,
// timeouts among them, get the general message.
const char* Info::ldapErrorMessageKey(int resultCode) {
    switch (resultCode) {
        case LDAP_AUTH_UNKNOWN:
        case LDAP_AUTH_METHOD_NOT_SUPPORTED:
        case LDAP_STRONG_AUTH_REQUIRED:
        case LDAP_INAPPROPRIATE_AUTH:
        case LDAP_INVALID_CREDENTIALS:
            return "IDLDAP_CERTIFICATION_SASLERROR";
        case LDAP_SERVER_DOWN:
            return "IDLDAP_CERTIFICATION_SIMPLEERROR";
        default:
            return "IDLDAP_INITIALIZE_ERROR";
    }
}

void Info::ldapErrorMessage(int resultCode) {
    showAlert(mrvMessageText(ldapErrorMessageKey(resultCode)));
}

// The library calls this during the GSSAPI bind with a list that ends at SASL_CB_LIST_END. It
// fills each request without asking the user. The answers point into the given defaults and are
// not copied, so those strings must live until the bind is over.
int Info::my_sasl_interact(ldap* connection, unsigned, void* defaults, void* interactions) {
    if (connection == nullptr) return LDAP_PARAM_ERROR;
    const auto* given = static_cast<const SaslDefaults*>(defaults);
    for (auto* request = static_cast<sasl_interact_t*>(interactions);
         request != nullptr && request->id != SASL_CB_LIST_END; ++request) {
        const char* answer = nullptr;
        switch (request->id) {
            case SASL_CB_USER:
            case SASL_CB_AUTHNAME:
                answer = given != nullptr ? given->user : nullptr;
                break;
            case SASL_CB_PASS:
                answer = given != nullptr ? given->password : nullptr;
                break;
            case SASL_CB_GETREALM:
                answer = "";
                break;
            default:
                std::printf("my_sasl_interact asked for unknown %ld\n",
                            static_cast<long>(request->id));
                answer = request->defresult;
                break;
        }
        // The length below is taken with strlen, which needs a real string, so a missing answer
        // becomes empty text.
        if (answer == nullptr) answer = "";
        request->result = answer;
        request->len = static_cast<unsigned>(std::strlen(answer));
    }
    return LDAP_SUCCESS;
}

// Picks one of three ways: anonymous without certification, GSSAPI with Kerberos, otherwise a
// simple bind with name and password. The Kerberos setting has no effect while certification is
// off. Returns the library's code, which initLDAPServer turns into a message.
int Info::bind() {
    if (!LDAPneedCertification()) {
        // An empty name with an empty credential is an anonymous bind. The cast is needed because
        // berval holds a non-const pointer; the text is not written to.
        berval empty{0, const_cast<char*>("")};
        return ldap_sasl_bind_s(connection_, "", LDAP_SASL_SIMPLE, &empty, nullptr, nullptr,
                                nullptr);
    }
    if (LDAPuseKerberos()) {
        SaslDefaults none;
        return ldap_sasl_interactive_bind_s(connection_, nullptr, "GSSAPI", nullptr, nullptr,
                                            LDAP_SASL_AUTOMATIC, my_sasl_interact, &none);
    }
    // The bind wants a writable pointer, so it gets a copy that can be wiped afterwards.
    std::vector<char> copy(LDAPpassword().begin(), LDAPpassword().end());
    copy.push_back('\0');
    // Taken after push_back, which may move the buffer. The closing zero byte is left out of the
    // length: "s3cret" fills 7 bytes and is sent as 6.
    berval credential{static_cast<ber_len_t>(copy.size() - 1), copy.data()};
    const int result = ldap_sasl_bind_s(connection_, LDAPuserName().c_str(), LDAP_SASL_SIMPLE,
                                        &credential, nullptr, nullptr, nullptr);
    // The bind has returned by now and needs the credential no more. Its result is held in a
    // variable so that this runs after a refused bind too.
    mfp::secureWipe(copy);
    return result;
}

// Switched off explicitly as well, because the library follows referrals by default. The hop limit
// keeps a chain of servers that refer to one another from going on without end.
void Info::setReferrals() {
    if (LDAPuseReference()) {
        ldap_set_option(connection_, LDAP_OPT_REFERRALS, LDAP_OPT_ON);
        const int hops = kReferralHopLimit;
        ldap_set_option(connection_, LDAP_OPT_REFHOPLIMIT, &hops);
    } else {
        ldap_set_option(connection_, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    }
}

// Shows its own alert on each failure, so callers add none. A failure after ldap_initialize leaves
// connection_ set; callers therefore run finishLDAPServer whatever the result. It must not be
// called with a connection still open, since the pointer is overwritten.
bool Info::initLDAPServer() {
    const auto url = serverURL();
    if (!url) {
        MRV_LOG_ERROR(platform::text::formatString("address not valid: %@", {LDAPserverName()}));
        showAlert(mrvMessageText("IDLDAP_INITIALIZE_ERROR"));
        return false;
    }
    // This just prepares the handle. The server is first contacted by the bind, so a wrong host
    // shows up there, and the version and time limits must be set in between.
    if (ldap_initialize(&connection_, url->c_str()) != LDAP_SUCCESS || connection_ == nullptr) {
        showAlert(mrvMessageText("IDLDAP_INITIALIZE_ERROR"));
        return false;
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(connection_, LDAP_OPT_PROTOCOL_VERSION, &version);
    const timeval timeout{kConnectTimeoutSeconds, 0};
    for (const int option : {LDAP_OPT_NETWORK_TIMEOUT, LDAP_OPT_TIMEOUT}) {
        const int result = ldap_set_option(connection_, option, &timeout);
        if (result != LDAP_OPT_SUCCESS) {
            ldapErrorMessage(result);
            return false;
        }
    }
    if (const int result = bind(); result != LDAP_SUCCESS) {
        ldapErrorMessage(result);
        return false;
    }
    setReferrals();
    return true;
}

// Needs the connection made by initLDAPServer and leaves what it found in result_ for the caller.
// Without a connection it returns false and shows no alert.
bool Info::searchLDAPServer(const std::optional<std::string>& filter) {
    if (connection_ == nullptr) return false;
    // Used when the user gave no keyword. With the default names it becomes
    // (|(cn=*)(facsimileTelephoneNumber=*)(mail=*)), which finds the entries holding at least one
    // of the three.
    const std::string used =
        filter && !filter->empty()
            ? *filter
            : platform::text::formatString("(|(%@=*)(%@=*)(%@=*))",
                                           {LDAPItemName(), LDAPItemPhoneNumber(), LDAPItemMail()});
    // A result from an earlier search is freed here, because the call below overwrites the
    // pointer.
    if (result_ != nullptr) ldap_msgfree(result_);
    result_ = nullptr;
    // Passed on only when the timeout choice is not 0. Otherwise the search gets a null pointer
    // and no limit of its own.
    timeval limit{LDAPsearchSecond(), 0};
    const int result = ldap_search_ext_s(
        connection_, LDAPsearchDN().c_str(),
        LDAPsearchScopeMatrix() == 0 ? LDAP_SCOPE_ONELEVEL : LDAP_SCOPE_SUBTREE, used.c_str(),
        nullptr, 0, nullptr, nullptr, LDAPsearchTimeoutMatrix() != 0 ? &limit : nullptr,
        LDAPsearchSizeLimit(), &result_);
    // Reaching the size limit still delivers entries: with a limit of 100 and 250 matches, the
    // ones received are used. A search base that does not exist counts as a search without hits.
    if (result == LDAP_SUCCESS || result == LDAP_SIZELIMIT_EXCEEDED ||
        result == LDAP_NO_SUCH_OBJECT) {
        return true;
    }
    showAlert(mrvMessageText(result == LDAP_FILTER_ERROR ? "IDLDAP_SEARCHFORMAT_INVALID"
                                                         : "IDLDAP_SEARCHEXT_ERROR"));
    return false;
}

// Can be called at any point and more than once, since both pointers are set to null after
// freeing. The destructor relies on this after a run that has already closed.
void Info::finishLDAPServer() {
    if (result_ != nullptr) ldap_msgfree(result_);
    result_ = nullptr;
    if (connection_ != nullptr) ldap_unbind_ext(connection_, nullptr, nullptr);
    connection_ = nullptr;
}

// One complete run, from connecting to closing. The entries must be converted before
// finishLDAPServer, which frees them. True means that the search went through, even if no record
// came of it.
bool Info::getLDAPServer(Records& records) {
    bool searched = false;
    if (initLDAPServer() && searchLDAPServer(userFilter_)) {
        setArrayFromLDAPServer(&records);
        searched = true;
    }
    finishLDAPServer();
    return searched;
}

bool Info::searchFromLDAPServerTo(comKorvalenNdLoomfieldScannerMRVImportInfo& param) {
    const auto info = Info::info();
    // The destination and the stored attribute names go into the filter, so both must be in place
    // before mixUserFilterAndAttribute is called. The defaults are filled in before reading so
    // that a first use finds them.
    info->setImportTo(param.importTo());
    info->initLDAPPreference();
    info->readLDAPPreference();
    info->userFilter_ = info->mixUserFilterAndAttribute(param.inSearchFilter());
    // Cleared before the run, so that after a failed search the panel does not go on showing the
    // candidates of the one before.
    param.fromArray().clear();
    info->getLDAPServer(param.fromArray());
    // Refused pairs are reported once with their total, after the run; the accepted ones are
    // already in the list.
    if (info->validateCount() != 0) {
        showAlert(platform::text::formatString(mrvMessageText("IDLDAP_VALIDATE_ERROR"),
                                               {info->validateCount()}));
    }
    return true;
}

// Connects and binds with the settings held by this object, then closes before the success message
// is shown. A failure has already had its alert from initLDAPServer.
bool Info::connectionTestAction() {
    const bool connected = initLDAPServer();
    finishLDAPServer();
    if (!connected) return false;
    showAlert(mrvMessageText("IDLDAP_CERTIFICATION_OK"));
    return true;
}

// Runs one presence search per attribute over a single connection and shows how many entries hold
// each. The name attribute is not tested. Each way out closes the connection first.
bool Info::searchTestAction() {
    if (!initLDAPServer()) {
        finishLDAPServer();
        return false;
    }
    // The order here fixes the order of the numbers in the message: fax number, mail, company,
    // note.
    std::int32_t counts[4] = {};
    const std::string* attributes[4] = {&LDAPItemPhoneNumber(), &LDAPItemMail(),
                                        &LDAPItemCompanyName(), &LDAPItemNote()};
    for (int i = 0; i < 4; ++i) {
        if (!searchLDAPServer(getFilterByAttribute(*attributes[i]))) {
            finishLDAPServer();
            return false;
        }
        // The counts obey the size limit of the settings: at a limit of 100, an attribute held by
        // 250 entries is not reported with its full number.
        counts[i] = ldap_count_entries(connection_, result_);
        ldap_msgfree(result_);
        // Without this the next searchLDAPServer, or finishLDAPServer after the last round, would
        // free the same result a second time.
        result_ = nullptr;
    }
    finishLDAPServer();
    // Searches that all succeed but find nothing still fail the test, with a message of their own.
    // One hit in one attribute is enough to pass.
    if (counts[0] == 0 && counts[1] == 0 && counts[2] == 0 && counts[3] == 0) {
        showAlert(mrvMessageText("IDLDAP_SEARCH_NODATA"));
        return false;
    }
    showAlert(platform::text::formatString(mrvMessageText("IDLDAP_SEARCH_COUNT"),
                                           {counts[0], counts[1], counts[2], counts[3]}));
    return true;
}
