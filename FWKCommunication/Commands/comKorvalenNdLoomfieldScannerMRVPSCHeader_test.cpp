/*
 * Checks the block header from both sides: commands are built from fields and compared as bytes,
 * and replies are given as bytes and read through the getters. Short input and the one-way
 * encryption flag are covered at the end.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPSCHeader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Header = comKorvalenNdLoomfieldScannerMRVPSCHeader;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const Header& h) { return Bytes(h.headerData(), h.headerData() + h.getDatalength()); }

TEST(PSCHeader, CommandFields) {
    // 272 is 0x110, so the length bytes are 00 00 01 10.
    EXPECT_EQ(bytesOf(Header(0x07, 0x16, true, 272)),
              (Bytes{0x07, 0x16, 0x00, 0x01, 0x00, 0x00, 0x01, 0x10}));
    EXPECT_EQ(bytesOf(Header(0x07, 0x16, false, 272))[3], 0x00);
    Header big(0, 0x28, false, 0x40000);
    EXPECT_EQ(bytesOf(big), (Bytes{0, 0x28, 0, 0, 0x00, 0x04, 0x00, 0x00}));
    EXPECT_EQ(big.dataLength(), 0x40000u);
    big.dataLength(0xA1B2C3D4);
    EXPECT_EQ(big.dataLength(), 0xA1B2C3D4u);
    EXPECT_EQ(bytesOf(Header()), Bytes(8, 0));
}

TEST(PSCHeader, ReplyFields) {
    const struct {
        std::uint8_t byte3;
        std::uint8_t deviceStatus;
        // Device status is the low four bits and paper is bit 6. 0x4A gives 0x0A and 1, while 0xB5
        // sets bits 5 and 7 but not bit 6, so paper must be 0.
        std::uint8_t paper;
    } cases[] = {{0x4A, 0x0A, 1}, {0x0F, 15, 0}, {0xB5, 5, 0}, {0x40, 0, 1}};
    for (const auto& c : cases) {
        // The ninth byte belongs to the body and must not affect the header.
        const Bytes reply = {0x03, 0x28, 0x02, c.byte3, 0, 0, 0, 0x20, 0xEE};
        const Header h(reply);
        EXPECT_EQ(h.clientID(), 0x03);
        EXPECT_EQ(h.ecpAddress(), 0x28);
        EXPECT_EQ(h.operationStatusCode(), 0x02);
        EXPECT_EQ(h.deviceStatusCode(), c.deviceStatus);
        EXPECT_EQ(h.paper(), c.paper);
        EXPECT_EQ(h.dataLength(), 0x20u);
    }
}

TEST(PSCHeader, ShortDataAndFlagSetters) {
    const Bytes five = {1, 2, 3, 4, 0x05};
    const Header h(five);
    EXPECT_EQ(bytesOf(h), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
    // The fifth input byte is the top byte of the length, hence 0x05000000 and not 5.
    EXPECT_EQ(h.dataLength(), 0x05000000u);
    EXPECT_EQ(bytesOf(Header(std::span<const std::uint8_t>{})), Bytes(8, 0));

    Header flagged(0, 0xD0, true, 24);
    flagged.encyptFlag(false);
    EXPECT_EQ(bytesOf(flagged)[3], 1);
    Header plain(0, 0x12, false, 0);
    plain.encyptFlag(true);
    plain.clientID(9);
    plain.ecpAddress(0x17);
    EXPECT_EQ(bytesOf(plain), (Bytes{9, 0x17, 0, 1, 0, 0, 0, 0}));
}

}  // namespace
