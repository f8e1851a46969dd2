// The LDAP server and search settings beside the attribute names. The bind password is held
// here only while a search, a test or the settings panel needs it, and wiped when it goes.
#pragma once

#include <cstdint>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo.h"

// Holds the connection, bind and search settings as plain values behind getters and setters and
// does no storing or checking itself. The initial values of the fields double as the defaults: the
// code that resets a client or fills in missing user defaults reads them from a freshly made
// object. Text setters take an optional value. The password has its own setter and a destructor
// that overwrites it, and objects cannot be copied, so no second password arises that way.
class comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo
    : public comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo {
public:
    comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo() = default;
    ~comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo() override;
    comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo(
        const comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo&) = delete;
    comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo& operator=(
        const comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo&) = delete;

    const std::string& LDAPserverName() const { return serverName_; }
    void setLDAPserverName(const Text& value) { keep(serverName_, value); }
    std::int32_t LDAPportNumber() const { return portNumber_; }
    void setLDAPportNumber(std::int32_t value) { portNumber_ = value; }
    bool LDAPuseSSL() const { return useSSL_; }
    void setLDAPuseSSL(bool value) { useSSL_ = value; }
    bool LDAPneedCertification() const { return needCertification_; }
    void setLDAPneedCertification(bool value) { needCertification_ = value; }
    const std::string& LDAPuserName() const { return userName_; }
    void setLDAPuserName(const Text& value) { keep(userName_, value); }
    // The reference is to the held string itself, which setLDAPpassword and the destructor
    // overwrite; a caller needing the old password afterwards must copy it first.
    const std::string& LDAPpassword() const { return password_; }
    // No value leaves the present password as it is, whereas an empty string clears it.
    void setLDAPpassword(const Text& value);
    bool LDAPuseKerberos() const { return useKerberos_; }
    void setLDAPuseKerberos(bool value) { useKerberos_ = value; }
    bool LDAPuseReference() const { return useReference_; }
    void setLDAPuseReference(bool value) { useReference_ = value; }
    const std::string& LDAPsearchDN() const { return searchDN_; }
    void setLDAPsearchDN(const Text& value) { keep(searchDN_, value); }
    std::int32_t LDAPsearchSizeLimit() const { return searchSizeLimit_; }
    void setLDAPsearchSizeLimit(std::int32_t value) { searchSizeLimit_ = value; }
    std::int32_t LDAPsearchScopeMatrix() const { return searchScopeMatrix_; }
    void setLDAPsearchScopeMatrix(std::int32_t value) { searchScopeMatrix_ = value; }
    std::int32_t LDAPsearchTimeoutMatrix() const { return searchTimeoutMatrix_; }
    void setLDAPsearchTimeoutMatrix(std::int32_t value) { searchTimeoutMatrix_ = value; }
    std::int32_t LDAPsearchSecond() const { return searchSecond_; }
    void setLDAPsearchSecond(std::int32_t value) { searchSecond_ = value; }

private:
    std::string serverName_;
    // 389 is the standard LDAP port. Changing this or another initial value affects resets and
    // keys not yet stored; settings already in the user defaults keep their value.
    std::int32_t portNumber_ = 389;
    bool useSSL_ = false;
    bool needCertification_ = false;
    std::string userName_;
    std::string password_;
    bool useKerberos_ = false;
    bool useReference_ = false;
    std::string searchDN_;
    std::int32_t searchSizeLimit_ = 100;
    std::int32_t searchScopeMatrix_ = 0;
    // An integer here, but read back from the user defaults as a flag, so after reading it is 0 or
    // 1.
    std::int32_t searchTimeoutMatrix_ = 1;
    std::int32_t searchSecond_ = 30;
};
