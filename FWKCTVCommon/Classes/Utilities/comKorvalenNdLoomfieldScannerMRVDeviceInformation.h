// The per-model properties of the connected device: which server fields take ANSI text only,
// the address-book block version, the transfer and cipher flags of the connection record and
// the backup file's product signature.
#pragma once

#include <cstdint>

class comKorvalenNdLoomfieldScannerMRVDeviceInformation {
public:
    bool serverAddrSmbAnsiOnly() const { return serverAddrSmbAnsiOnly_; }
    void setServerAddrSmbAnsiOnly(bool value) { serverAddrSmbAnsiOnly_ = value; }
    bool serverAddrFtpAnsiOnly() const { return serverAddrFtpAnsiOnly_; }
    void setServerAddrFtpAnsiOnly(bool value) { serverAddrFtpAnsiOnly_ = value; }
    std::uint32_t pabVersion() const { return pabVersion_; }
    void setPabVersion(std::uint32_t value) { pabVersion_ = value; }
    bool isUseMethod_NS_ZU() const { return isUseMethod_NS_ZU_; }
    void setIsUseMethod_NS_ZU(bool value) { isUseMethod_NS_ZU_ = value; }
    bool isUseBF_K() const { return isUseBF_K_; }
    void setIsUseBF_K(bool value) { isUseBF_K_ = value; }
    bool isUseBF_I() const { return isUseBF_I_; }
    void setIsUseBF_I(bool value) { isUseBF_I_ = value; }
    bool isUseBF_X() const { return isUseBF_X_; }
    void setIsUseBF_X(bool value) { isUseBF_X_ = value; }
    bool isUseH1Encd() const { return isUseH1Encd_; }
    void setIsUseH1Encd(bool value) { isUseH1Encd_ = value; }
    bool isUseConnMthdZU() const { return isUseConnMthdZU_; }
    void setIsUseConnMthdZU(bool value) { isUseConnMthdZU_ = value; }
    std::int32_t backupSignatureFlag() const { return backupSignatureFlag_; }
    void setBackupSignatureFlag(std::int32_t value) { backupSignatureFlag_ = value; }

    // A new object with the ten properties of this one.
    comKorvalenNdLoomfieldScannerMRVDeviceInformation copyWithZone() const;

private:
    bool serverAddrSmbAnsiOnly_ = false;
    bool serverAddrFtpAnsiOnly_ = false;
    std::uint32_t pabVersion_ = 1;
    bool isUseMethod_NS_ZU_ = true;
    bool isUseBF_K_ = false;
    bool isUseBF_I_ = false;
    bool isUseBF_X_ = false;
    bool isUseH1Encd_ = false;
    bool isUseConnMthdZU_ = true;
    std::int32_t backupSignatureFlag_ = 0;
};
