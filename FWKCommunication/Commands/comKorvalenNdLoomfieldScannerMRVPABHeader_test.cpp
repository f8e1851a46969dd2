/*
 * Compares the address-book headers byte by byte with expected blocks, covering defaults, setters,
 * construction from short and long data, and password scrambling. The scrambling test also changes
 * the MFP_QTR_KEY environment variable, which the whole process shares.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPABHeader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using Header1 = comKorvalenNdLoomfieldScannerMRVPABHeader1;
using Header2 = comKorvalenNdLoomfieldScannerMRVPABHeader2;
using Bytes = std::vector<std::uint8_t>;

TEST(PABHeader1, DefaultsAndFields) {
    Header1 h;
    EXPECT_EQ(h.get(), (Bytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    h.set(0x0102);
    h.version(1);
    h.checkSum(true);
    h.securityCheck(5);
    h.password(0xBEEF);
    h.checksumData(0x11223344);
    // The multi-byte values differ in each byte, so a wrong offset or byte order shows up.
    EXPECT_EQ(h.get(), (Bytes{0x01, 0x02, 0x01, 0x01, 0x00, 0x05, 0x00, 0x00, 0xBE, 0xEF, 0x11,
                              0x22, 0x33, 0x44}));
    EXPECT_EQ(h.getNumberOfHeader2(), 0x0102);
    EXPECT_EQ(h.getPabVersion(), 1);
    h.checkSum(false);
    EXPECT_EQ(h.get()[3], 0);
}

TEST(PABHeader1, PasswordScrambledOnlyInTheCopy) {
    Header1 h;
    h.password(0x12345678);
    h.setNeedEncodePassword(true);
    const Bytes first = h.get();
    EXPECT_EQ(first, h.get());
    // Bytes 6 to 9 are the password bytes XORed with one letter each, for example 0x12 ^ 0x6B =
    // 0x79. The other ten bytes must stay as they were.
    const Bytes expected = {0,          0,          3,          0, 0, 0, 0x12 ^ 'k',
                            0x34 ^ 'q', 0x56 ^ 'z', 0x78 ^ 'j', 0, 0, 0, 0};
    EXPECT_EQ(first, expected);
    h.setNeedEncodePassword(false);
    EXPECT_EQ(h.get()[6], 0x12);

    // A header read back keeps the bytes as they came.
    const Header1 back(first);
    EXPECT_EQ(back.get(), first);

    // A key setting the scrambler refuses: the password is left out rather than sent plain.
    ASSERT_EQ(setenv("MFP_QTR_KEY", "bad", 1), 0);
    h.setNeedEncodePassword(true);
    const Bytes refused = h.get();
    // Removed right after the call, so that the refused key does not affect tests that run later
    // in this process.
    unsetenv("MFP_QTR_KEY");
    EXPECT_EQ(Bytes(refused.begin() + 6, refused.begin() + 10), Bytes(4, 0));
}

TEST(PABHeader1, FromData) {
    const Bytes ten = {0, 7, 1, 1, 0, 2, 0, 0, 0, 9};
    const Header1 h(ten);
    // Ten bytes end with the password field, so the checksum bytes 10 to 13 stay zero.
    const Bytes expected = {0, 7, 1, 1, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0};
    EXPECT_EQ(h.get(), expected);
    EXPECT_EQ(h.getNumberOfHeader2(), 7);
    EXPECT_EQ(Header1(std::span<const std::uint8_t>{}).getPabVersion(), 3);
    // Twenty bytes check that copying stops at 14.
    const Bytes longer(20, 0xAA);
    EXPECT_EQ(Header1(longer).get(), Bytes(14, 0xAA));
}

TEST(PABHeader2, Fields) {
    Header2 h;
    EXPECT_EQ(h.get(), Bytes(6, 0));
    h.infoType(1);
    h.infoID(3);
    h.startNo(0);
    h.number(200);
    EXPECT_EQ(h.get(), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0xC8}));
    EXPECT_EQ(h.getInfoType(), 1);
    EXPECT_EQ(h.getInfoID(), 3);
    EXPECT_EQ(h.getNumberOfRecords(), 200);

    const Bytes three = {2, 4, 9};
    EXPECT_EQ(Header2(three).get(), (Bytes{2, 4, 9, 0, 0, 0}));
}

}  // namespace
