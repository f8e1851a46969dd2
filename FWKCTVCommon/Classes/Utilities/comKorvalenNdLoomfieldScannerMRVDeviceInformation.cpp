/*
 * Duplicates a device's properties by passing each one through its setter on a fresh object. A
 * property added to the class must be added here too, or the copy silently keeps that property's
 * default value.
 */
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"

comKorvalenNdLoomfieldScannerMRVDeviceInformation
comKorvalenNdLoomfieldScannerMRVDeviceInformation::copyWithZone() const {
    comKorvalenNdLoomfieldScannerMRVDeviceInformation copy;
    copy.setServerAddrSmbAnsiOnly(serverAddrSmbAnsiOnly_);
    copy.setServerAddrFtpAnsiOnly(serverAddrFtpAnsiOnly_);
    copy.setPabVersion(pabVersion_);
    copy.setIsUseMethod_NS_ZU(isUseMethod_NS_ZU_);
    copy.setIsUseBF_K(isUseBF_K_);
    copy.setIsUseBF_I(isUseBF_I_);
    copy.setIsUseBF_X(isUseBF_X_);
    copy.setIsUseH1Encd(isUseH1Encd_);
    copy.setIsUseConnMthdZU(isUseConnMthdZU_);
    copy.setBackupSignatureFlag(backupSignatureFlag_);
    return copy;
}
