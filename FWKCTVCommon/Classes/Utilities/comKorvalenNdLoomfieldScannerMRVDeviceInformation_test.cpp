/*
 * Checks that copyWithZone carries the object's values over: once from an object left at its
 * defaults, once after the tested properties have been set. The first test also pins down the
 * defaults, two of which are true, so a copy that started from zeroed fields would fail it.
 */
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"

#include <gtest/gtest.h>

using DeviceInformation = comKorvalenNdLoomfieldScannerMRVDeviceInformation;

TEST(DeviceInformation, DefaultsSurviveACopy) {
    const DeviceInformation copy = DeviceInformation().copyWithZone();
    EXPECT_FALSE(copy.serverAddrSmbAnsiOnly());
    EXPECT_FALSE(copy.serverAddrFtpAnsiOnly());
    EXPECT_EQ(copy.pabVersion(), 1u);
    EXPECT_TRUE(copy.isUseMethod_NS_ZU());
    EXPECT_FALSE(copy.isUseBF_K() || copy.isUseBF_I() || copy.isUseBF_X() || copy.isUseH1Encd());
    EXPECT_TRUE(copy.isUseConnMthdZU());
    EXPECT_EQ(copy.backupSignatureFlag(), 0);
}

TEST(DeviceInformation, CopyTakesEveryProperty) {
    // Each value set here differs from the default checked above, such as 3 against 1 for the
    // version, so a property the copy skipped would show up as its default.
    DeviceInformation info;
    info.setServerAddrSmbAnsiOnly(true);
    info.setServerAddrFtpAnsiOnly(true);
    info.setPabVersion(3);
    info.setIsUseMethod_NS_ZU(false);
    info.setIsUseBF_K(true);
    info.setIsUseBF_I(true);
    info.setIsUseBF_X(true);
    info.setIsUseH1Encd(true);
    info.setIsUseConnMthdZU(false);
    info.setBackupSignatureFlag(2);
    const DeviceInformation copy = info.copyWithZone();
    EXPECT_TRUE(copy.serverAddrSmbAnsiOnly() && copy.serverAddrFtpAnsiOnly());
    EXPECT_EQ(copy.pabVersion(), 3u);
    EXPECT_FALSE(copy.isUseMethod_NS_ZU() || copy.isUseConnMthdZU());
    EXPECT_TRUE(copy.isUseBF_K() && copy.isUseBF_I() && copy.isUseBF_X() && copy.isUseH1Encd());
    EXPECT_EQ(copy.backupSignatureFlag(), 2);
}
