/*
 * Checks that the values given to the parameter constructors come back from the getters.
 */
#include "Listernak/DeviceAccess/TransportParameter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TransportParameter, NetworkParameterCarriesAddressAndBothFlags) {
    const std::unique_ptr<Scanner::TransportParameter> parameter =
        std::make_unique<Scanner::IPTransportParameter>("192.0.2.7", true, false);
    EXPECT_EQ(parameter->GetKind(), Scanner::TransportParameter::kNetwork);
    EXPECT_EQ(parameter->GetKind(), 2);
    EXPECT_FALSE(parameter->IsPlov());
    // The reference cast throws std::bad_cast if the object is not the network kind, so a wrong
    // type fails the test here.
    const auto& ip = dynamic_cast<const Scanner::IPTransportParameter&>(*parameter);
    EXPECT_EQ(ip.GetAddress(), "192.0.2.7");
    EXPECT_TRUE(ip.IsAddressBook());

    // The device-family flag belongs to the base, which every transport reads.
    const Scanner::TransportParameter plov(Scanner::TransportParameter::kUSBByDeviceIDs, true);
    // The literal numbers pin the enum values.
    EXPECT_EQ(plov.GetKind(), 1);
    EXPECT_TRUE(plov.IsPlov());
}

}  // namespace
