// The editor's LDAP client: its settings in the user defaults and the bind password in the
// keychain, and one run of connect, bind, search, conversion and disconnect. Every failure is
// told to the user in one application-modal alert. Main thread only; one object per run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVImportInfo.h"
#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo.h"
#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVServerRecord.h"

struct ldap;
struct ldapmsg;

class comKorvalenNdLoomfieldScannerMRVLDAPInfo
    : public comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo {
public:
    using Records = std::vector<MRVAddressRecordPointer>;

    comKorvalenNdLoomfieldScannerMRVLDAPInfo() { initParam(); }
    ~comKorvalenNdLoomfieldScannerMRVLDAPInfo() override;
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVLDAPInfo> info() {
        return std::make_unique<comKorvalenNdLoomfieldScannerMRVLDAPInfo>();
    }

    // Settings: every default but the password written where the user defaults lack it; all
    // read (the password from the keychain, else from the older clear-text default, which is
    // moved into the keychain at once); all written.
    void initParam();
    void initLDAPPreference();
    void readLDAPPreference();
    void writeLDAPPreference();
    // The keychain item of the bind password: named from the server and the bind name.
    std::string keychainService() const;
    std::string keychainAccount() const;

    std::int32_t importTo() const { return importTo_; }
    void setImportTo(std::int32_t importTo) { importTo_ = importTo; }
    const std::optional<std::string>& userFilter() const { return userFilter_; }
    std::int32_t validateCount() const { return validateCount_; }

    // One search for the import wizard; always true, failures having been shown.
    static bool searchFromLDAPServerTo(comKorvalenNdLoomfieldScannerMRVImportInfo& param);
    bool getLDAPServer(Records& records);
    bool initLDAPServer();
    bool searchLDAPServer(const std::optional<std::string>& filter);
    void setArrayFromLDAPServer(Records* records);
    void finishLDAPServer();

    std::optional<std::string> mixUserFilterAndAttribute(
        const std::optional<std::string>& keyword) const;
    static std::string getFilterByAttribute(const std::string& attribute);
    void setServerRecord_name(const std::string& value, const std::string& attribute);
    void setAddressRecord(Records& records);
    MRVAddressRecordPointer getAddressRecord() const;
    bool validateCheck(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record) const;
    bool mandatoryCheck(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record) const;
    bool maxCharacterCheck(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record) const;

    bool connectionTestAction();
    bool searchTestAction();
    static void ldapErrorMessage(int resultCode);
    // The message key of a result code.
    static const char* ldapErrorMessageKey(int resultCode);

    // The SASL interaction routine of the GSSAPI bind (the library's callback form).
    static int my_sasl_interact(ldap* connection, unsigned flags, void* defaults,
                                void* interactions);

    // The URL handed to the library: scheme, server and port, with a link-local zone in the
    // library's form; none for an empty server name.
    std::optional<std::string> serverURL() const;

private:
    int bind();
    void setReferrals();
    bool passwordFromLegacyDefault();

    std::int32_t importTo_ = 0;
    std::optional<std::string> userFilter_;
    std::int32_t validateCount_ = 0;
    ldap* connection_ = nullptr;
    ldapmsg* result_ = nullptr;
    comKorvalenNdLoomfieldScannerMRVServerRecord serverInfo_;
    // The keychain item the password was read from, so a renamed one does not linger.
    std::optional<std::pair<std::string, std::string>> readItem_;
};
