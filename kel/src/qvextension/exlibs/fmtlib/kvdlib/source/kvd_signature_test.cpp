// The signature layer against the refusing back end the image library carries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The refusals here are -1 and not the -101 of the back end, because type 0 is turned away before
// pki_ is asked.
TEST(Signature, ANewObjectSignsNothing) {
    KvdSigInfo sig;
    EXPECT_EQ(sig.isSignature(), 0);
    EXPECT_EQ(sig.getNeededVersion(), 7);
    char area[64];
    // The pattern shows at the check of area[0] that refused requests leave the caller's memory
    // alone.
    std::memset(area, 0x55, sizeof area);
    EXPECT_EQ(sig.getSignatureData(0, area), -1);
    EXPECT_EQ(sig.getSignatureData(0, nullptr), -1);
    EXPECT_EQ(sig.getModuleName(area), -1);
    EXPECT_EQ(sig.getModuleID(), -1);
    EXPECT_EQ(sig.getDataOnObject(area, 0, 64), -1);
    EXPECT_EQ(area[0], 0x55);
    EXPECT_EQ(sig.startDoc(), 0);
    EXPECT_EQ(sig.proceedHash("abc", 3), 0);
    EXPECT_EQ(sig.cancelDoc(), 0);
    EXPECT_EQ(sig.getVersionStr(area), 7);
    EXPECT_STREQ(area, "SC 1.0");
    EXPECT_EQ(sig.getVersionStr(nullptr), 7);
}

TEST(Signature, TypeTwoKeepsOneSlotAndHasNoVersion) {
    KvdSigInfo sig;
    sig.setTypeOfSignature(2);
    EXPECT_EQ(sig.isSignature(), 1);
    // The call succeeds without reaching pki_, so the count stays at one.
    EXPECT_EQ(sig.setSlotNum(4), 0);
    EXPECT_EQ(sig.pkiSig().slotCount(), 1);
    EXPECT_EQ(sig.getNeededVersion(), -1);
    char area[16] = {};
    EXPECT_EQ(sig.getSignatureData(0, area), -1);
    // Even the question for the size is refused for type 2, whereas type 1 passes it on and gets
    // -101 from this back end.
    EXPECT_EQ(sig.getSignatureData(0, nullptr), -1);
    EXPECT_EQ(sig.proceedHashToSlot(0, "abc", 3), 0);

    KvdSigInfo one;
    one.setTypeOfSignature(1);
    EXPECT_EQ(one.getNeededVersion(), 8);
    EXPECT_EQ(one.pkiSig().digestCode(), 33);
}

TEST(Signature, SlotCountsOnlyGrowWithinOneToFive) {
    KvdSigInfo sig;
    sig.setTypeOfSignature(1);
    EXPECT_EQ(sig.setSlotNum(6), -1);
    EXPECT_EQ(sig.setSlotNum(0), -1);
    EXPECT_EQ(sig.setSlotNum(3), 0);
    // Fewer slots than before are refused, but the same number is accepted again, and a refused
    // call leaves the count as it was.
    EXPECT_EQ(sig.setSlotNum(2), -1);
    EXPECT_EQ(sig.setSlotNum(3), 0);
    EXPECT_EQ(sig.setSlotNum(5), 0);
    EXPECT_EQ(sig.pkiSig().slotCount(), 5);
    // Slots are numbered from 0, so with five of them 5 is one past the last.
    EXPECT_EQ(sig.proceedHashToSlot(5, "abc", 3), -1);
    EXPECT_EQ(sig.proceedHashToSlot(-1, "abc", 3), -1);
}

TEST(Signature, ModuleNamesAreShiftJis) {
    // Python's cp932 codec makes the expected bytes from code points, one line of hex for each
    // name with its closing zero. The order of the lines has to match the loop over the types
    // below.
    const std::string script =
        "import sys\n"
        "for t in ['\\u96fb\\u5b50\\u8a3c\\u660e\\u66f8 (SHA1 V5\\u4ee5\\u964d)',\n"
        "          '\\u96fb\\u5b50\\u8a3c\\u660e\\u66f8 (SHA256 V8\\u4ee5\\u964d)']:\n"
        "    print((t.encode('cp932') + b'\\0').hex())\n";
    int status = -1;
    const std::string expected = fmtlib_testing::run_python(script, "", &status);
    ASSERT_EQ(status, 0) << expected;

    std::string hex;
    for (const int type : {1, 2}) {
        KvdSigInfo sig;
        sig.setTypeOfSignature(type);
        char name[32];
        const int n = sig.getModuleName(name);
        EXPECT_EQ(sig.getModuleName(nullptr), n);
        for (int k = 0; k < n; ++k) {
            static const char digits[] = "0123456789abcdef";
            // Without the cast a byte above 0x7F could be negative where char is signed, and would
            // index outside digits.
            const auto b = static_cast<unsigned char>(name[k]);
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        hex += '\n';
        // Seven two-byte characters, ten ASCII ones and the closing zero make 25; SHA256 in place
        // of SHA1 adds two more.
        EXPECT_EQ(n, type == 1 ? 25 : 27);
        EXPECT_EQ(sig.getModuleID(), type == 1 ? 102 : 105);
    }
    EXPECT_EQ(hex, expected);
}

TEST(Signature, TheAuthenticatedAttributeIsTheSigningTime) {
    KvdPkiSig pki;
    FMTLIBTime time{};
    time.tm_year = 124;
    time.tm_mon = 0;
    time.tm_mday = 5;
    time.tm_hour = 9;
    time.tm_min = 3;
    time.tm_sec = 7;
    pki.setSignedTime(time);
    // The outer length 0x1C is 28: 11 bytes for the signingTime identifier and 17 for the SET,
    // which holds a UTCTime of 13 characters. With the outer tag and length that makes 30.
    const Bytes golden = {0x30, 0x1C, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D,
                          0x01, 0x09, 0x05, 0x31, 0x0F, 0x17, 0x0D, '2',  '4',  '0',
                          '1',  '0',  '5',  '0',  '9',  '0',  '3',  '0',  '7',  'Z'};
    // Without a sink the encoder only measures, and the answer has to equal the number of bytes
    // written below.
    EXPECT_EQ(pki.EncodeAuthenticatedAttribute(nullptr), 30);
    Bytes area(40, 0);
    WriteBuffer sink(area.data());
    EXPECT_EQ(pki.EncodeAuthenticatedAttribute(&sink), 30);
    EXPECT_EQ(Bytes(area.begin(), area.begin() + 30), golden);
}

TEST(Signature, RequestsStopAtTheBackEnd) {
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        KvdSigInfo sig;
        sig.setTypeOfSignature(type);
        sig.setPosition(1, 2, 3, 600, 200);
        EXPECT_EQ(sig.startDoc(), -101);
        char area[64];
        EXPECT_EQ(sig.getDataOnObject(area, 0, 64), -101);
        // The failed request at offset 0 left no cached data, so a later offset is refused with -1
        // rather than the code of the back end.
        EXPECT_EQ(sig.getDataOnObject(area, 10, 64), -1);
        EXPECT_EQ(sig.getDataOnObject(nullptr, 0, 0), -101);
        EXPECT_EQ(sig.proceedHash("abc", 3), -101);
        // Cancelling answers 0 even though nothing started, because cancelDoc drops the result of
        // pki_.
        EXPECT_EQ(sig.cancelDoc(), 0);
        int page = 0, a = 0, b = 0, d1 = 0, d2 = 0;
        // A null pointer skips that value, which is why b still holds its 0 below.
        EXPECT_EQ(sig.getPosition(&page, &a, nullptr, &d1, &d2), 0);
        EXPECT_EQ(page, 1);
        EXPECT_EQ(a, 2);
        EXPECT_EQ(b, 0);
        EXPECT_EQ(d1, 600);
        EXPECT_EQ(d2, 200);
    }
    KvdSigInfo one;
    one.setTypeOfSignature(1);
    EXPECT_EQ(one.getSignatureData(0, nullptr), -101);
    char area[16];
    EXPECT_EQ(one.getSignatureData(0, area), -1);  // no context runs
}

}  // namespace
}  // namespace kvdlib
