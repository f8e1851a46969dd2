// The security layer against the refusing back end the image library carries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pkisecu.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_pswd.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/write_buffer.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads four bytes with the lowest first, so 44 00 00 00 gives 68. Each byte is widened to
// unsigned before the shift, since a high byte moved up by 24 would not fit a signed int.
std::uint32_t word(const Bytes& record, std::size_t at) {
    return static_cast<std::uint32_t>(record[at]) |
           static_cast<std::uint32_t>(record[at + 1]) << 8 |
           static_cast<std::uint32_t>(record[at + 2]) << 16 |
           static_cast<std::uint32_t>(record[at + 3]) << 24;
}

class SecurityTest : public ::testing::Test {
protected:
    testing::HeapAllocator allocator;
};

// Without a type the calls answer with zero lengths and success and leave the caller's memory
// alone, so code can call them without asking first whether security is on. Even the unusable file
// path gives 0.
TEST_F(SecurityTest, ANewObjectHasNoSecurity) {
    KvdSecuInfo info(allocator);
    EXPECT_EQ(info.isSecurity(), 0);
    EXPECT_EQ(info.getNeededVersion(), 7);
    EXPECT_EQ(info.getSecurityDataBytes(), 0);
    EXPECT_EQ(info.getTrailerMacBytes(), 0);
    EXPECT_EQ(info.getTreeHashBytes(), 0);
    char area[128];
    std::memset(area, 0x77, sizeof area);
    info.getSecurityLabel(area);
    EXPECT_EQ(info.getSecurityData(area), 0);
    EXPECT_EQ(info.getSecurityDataToFile("/nonexistent/none"), 0);
    for (const char c : area) ASSERT_EQ(c, 0x77);
    EXPECT_EQ(info.endHash(area), 0);
    EXPECT_EQ(info.endTrailerMAC(area), 0);
    EXPECT_EQ(area[0], 0x77);
    EXPECT_EQ(info.setRestriction(0, 0, 0, 0), 0);
}

// Each type's table values hold even though the refusing back end stops the type at once.
TEST_F(SecurityTest, EveryTypeStopsAtTheBackEndWithItsTableValues) {
    struct Row {
        int type;
        const char* label;
        int cipher, macBytes, hashBytes, version;
    };
    const Row rows[] = {
        {1, "NQSPswd", 17, 24, 8, 7},   {2, "Pswd128", 18, 32, 8, 8},
        {3, "NQSSDES", 18, 32, 8, 8},   {4, "SECU003", 22, 32, 32, 11},
        {5, "SECU004", 22, 32, 32, 11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        KvdSecuInfo info(allocator);
        // The type is recorded before the back end refuses, which is why the object reports
        // security as on and the table values below can be read despite the -101.
        EXPECT_EQ(info.setTypeOfSecurity(row.type), -101);
        EXPECT_EQ(info.isSecurity(), 1);
        // The label has seven characters, and the zeroed ninth byte keeps the array terminated for
        // the comparison.
        char label[9] = {};
        info.getSecurityLabel(label);
        EXPECT_STREQ(label, row.label);
        EXPECT_EQ(KvdSecuInfo::SecurityTypeToEncryptionAlgorithm(row.type), row.cipher);
        EXPECT_EQ(info.getTrailerMacBytes(), row.macBytes);
        EXPECT_EQ(info.getTreeHashBytes(), row.hashBytes);
        EXPECT_EQ(info.getBDHashBytes(), row.hashBytes);
        EXPECT_EQ(info.getNeededVersion(), row.version);
        EXPECT_EQ(info.startHash(), -101);
        EXPECT_EQ(info.startTrailerMAC(), -101);
        const char vector[8] = {};
        EXPECT_EQ(info.startEncryption(vector), -101);
        char out[32];
        EXPECT_EQ(info.proceedEncryption("abc", 3, out), -101);
        EXPECT_EQ(info.endEncryption(out), -101);
        // The missing output is noticed before the back end is asked, so the result is -1 and not
        // -101.
        EXPECT_EQ(info.endEncryption(nullptr), -1);
    }
    KvdSecuInfo off(allocator);
    // Type 0 is no way to switch security off: it is refused, and the object stays without
    // security.
    EXPECT_EQ(off.setTypeOfSecurity(0), -1);
    EXPECT_EQ(off.isSecurity(), 0);
    EXPECT_EQ(off.setTypeOfSecurity(6), -1);
    // After an unknown type the needed version is -1, not the 7 of a new object, so the failed
    // call does leave a trace.
    EXPECT_EQ(off.getNeededVersion(), -1);
    EXPECT_EQ(off.getTrailerMacBytes(), 0);
    EXPECT_EQ(KvdSecuInfo::SecurityTypeToEncryptionAlgorithm(6), -1);
    EXPECT_EQ(off.startHash(), -101);
}

// Each non-zero restriction, whatever its size or sign, clears one bit. In order they clear 0x80,
// 0x40, 0x10 and 0x20 of the certificate byte, and 0x02, 0x04, 0x10 and 0x08 of the password word,
// whose lowest bit stays set. So a third value of 5 turns 0xF0 into 0xE0 and 0x1F into 0x0F.
TEST_F(SecurityTest, RestrictionsEncodeOnlyWhetherEachIsZero) {
    struct Row {
        int r1, r2, r3, r4;
        unsigned char certificateByte;
        std::uint32_t passwordWord;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0xF0, 0x1F},  {0, 0, 5, 0, 0xE0, 0x0F}, {1, 0, 0, 0, 0x70, 0x1D},
        {0, 0, 0, -3, 0xD0, 0x17}, {0, 2, 0, 0, 0xB0, 0x1B}, {1, 1, 1, 1, 0x00, 0x01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.r1 << row.r2 << row.r3 << row.r4);
        KvdPkiSecu pki(allocator);
        pki.setRestriction(row.r1, row.r2, row.r3, row.r4);
        EXPECT_EQ(pki.permissionByte(), row.certificateByte);
        unsigned char bits[4] = {};
        WriteBuffer sink(bits);
        EXPECT_EQ(pki.EncodePermissionData(&sink), 4);
        // The permission byte is the last of the four encoded bytes.
        EXPECT_EQ(bits[3], row.certificateByte);

        KvdPswd pswd(allocator);
        pswd.setRestriction(row.r1, row.r2, row.r3, row.r4);
        char four[4];
        pswd.perm2fourBytes(four);
        EXPECT_EQ(word(Bytes(four, four + 4), 0), row.passwordWord);
    }
}

TEST_F(SecurityTest, PasswordRecordsAndLabels) {
    KvdPswd pswd(allocator);
    pswd.setRestriction(0, 0, 7, 0);
    pswd.setPasswords("open secret", "full secret");
    // Member pointers let one loop run the three record forms, each with its own data, size and
    // label function.
    struct Row {
        long (KvdPswd::*data)(char*);
        long (KvdPswd::*bytes)();
        void (KvdPswd::*label)(char*);
        std::uint32_t size, variant, marker;
        std::size_t markerAt;
        const char* labelText;
    };
    const Row rows[] = {
        {&KvdPswd::getSecurityData64, &KvdPswd::getSecurityDataBytes64,
         &KvdPswd::getSecurityLabel64, 68, 1, 1, 56, "NQSPswd"},
        {&KvdPswd::getSecurityData128, &KvdPswd::getSecurityDataBytes128,
         &KvdPswd::getSecurityLabel128, 68, 2, 3, 56, "Pswd128"},
        {&KvdPswd::getSecurityData256, &KvdPswd::getSecurityDataBytes256,
         &KvdPswd::getSecurityLabel256, 92, 3, 4, 80, "SECU003"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variant);
        // The record is longer than the largest form, 92 bytes, so the byte behind each one can be
        // checked for an overrun.
        Bytes record(100, 0xEE);
        EXPECT_EQ((pswd.*row.bytes)(), static_cast<long>(row.size));
        ASSERT_EQ((pswd.*row.data)(reinterpret_cast<char*>(record.data())),
                  static_cast<long>(row.size));
        EXPECT_EQ(record[row.size], 0xEE);
        // Golden: the random values at 8 and 12 are the object's own; the verifiers stay zero.
        Bytes golden(row.size, 0);
        // Writes a word with its lowest byte first, the reverse of word() above.
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) golden[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(0, row.size);
        put(4, row.variant);
        // The two random words are copied from the record itself, so the comparison accepts
        // whatever values they have and still fixes all the other bytes.
        put(8, word(record, 8));
        put(12, word(record, 12));
        put(row.markerAt, row.marker);
        // The permission word follows the marker. It is 0x1F without 0x10, because the third
        // restriction above is 7.
        put(row.markerAt + 4, 0x0F);
        EXPECT_EQ(Bytes(record.begin(), record.begin() + row.size), golden);
        char label[9] = {};
        (pswd.*row.label)(label);
        EXPECT_STREQ(label, row.labelText);
        // A null target yields 0 bytes, not an error code.
        EXPECT_EQ((pswd.*row.data)(nullptr), 0);
    }
}

// The key calls fail with -102, a code separate from the back end's -101, and leave the caller's
// area as it was.
TEST_F(SecurityTest, ThePasswordSecurityHasNoKey) {
    KvdPswd pswd(allocator);
    char area[32];
    std::memset(area, 0x33, sizeof area);
    EXPECT_EQ(pswd.getDataKey64(area), -102);
    EXPECT_EQ(pswd.getDataKey128(area), -102);
    EXPECT_EQ(pswd.getDataKey256(area), -102);
    for (const char c : area) ASSERT_EQ(c, 0x33);
    // The back end refuses the digests too.
    EXPECT_EQ(pswd.SHA1Calc("abc", 3, area), -101);
    EXPECT_EQ(pswd.SHA256Calc("abc", 3, area), -101);
}

TEST_F(SecurityTest, ThePasswordRecordFileIsOwnerOnly) {
    fmtlib_testing::TempDir dir;
    KvdPswd pswd(allocator);
    const std::string path = dir.file("data_s0_0.tmp");
    // The return value is the number of bytes written, the same 92 as the size of the 256 record
    // in memory.
    EXPECT_EQ(pswd.getSecurityData256ToFile(path.c_str()), 92);
    EXPECT_EQ(fmtlib_testing::read_file(path).size(), 92u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A path whose directory is missing and a null path both give -1.
    EXPECT_EQ(pswd.getSecurityData64ToFile(dir.file("no/such/dir").c_str()), -1);
    EXPECT_EQ(pswd.getSecurityData64ToFile(nullptr), -1);
}

// Follows the certificate code up to the point where it needs the back end, and checks that what
// was produced before then is not left behind.
TEST_F(SecurityTest, CertificateRoadsStopAtTheirFirstBackEndCall) {
    fmtlib_testing::TempDir dir;
    KvdPkiSecu pki(allocator);
    char key[32];
    std::memset(key, 0x44, sizeof key);
    EXPECT_EQ(pki.getDataKey128(key), -101);
    // A null key target is refused with -102, before the back end's -101 can arise.
    EXPECT_EQ(pki.getDataKey256(nullptr), -102);
    EXPECT_EQ(key[0], 0x44);

    const int64_t index[] = {0};
    const FMTLIBCertificate one{1, 1, nullptr, index};
    pki.setCertificates(&one, nullptr, nullptr);
    EXPECT_EQ(pki.EncodeOpenUsers(nullptr), -101);
    unsigned char empty[4] = {};
    WriteBuffer sink(empty);
    // An empty list needs no certificate, so it is encoded even though the back end refuses.
    EXPECT_EQ(pki.EncodeFullAccessUsers(&sink), 2);
    EXPECT_EQ(Bytes(empty, empty + 2), (Bytes{0x31, 0x00}));

    // Without a pattern there are no temporary files to make.
    EXPECT_EQ(pki.getSecurityDataBytes(), -1);
    EXPECT_EQ(pki.cleanUp(), -1);
    const std::string pattern = dir.path() + "/data_s0_%d.tmp";
    pki.setFileName(pattern.c_str());
    // With a pattern set, the work gets as far as the back end. The plain data, number 9 in the
    // pattern, has to be removed on this failure too, since it would hold the data key
    // unenciphered.
    EXPECT_EQ(pki.getSecurityDataBytes(), -101);
    EXPECT_FALSE(fmtlib_testing::run_command("ls " + dir.path()).find("data_s0_9") !=
                 std::string::npos)
        << "the plain security data outlived the failed envelope";

    KvdSecuInfo info(allocator);
    EXPECT_EQ(info.setTypeOfSecurity(2), -101);
    EXPECT_EQ(info.cleanUp(), 2);
    // The password type gives -102, the code for having no data key, while the certificate type
    // set next gets as far as the back end and gives -101.
    EXPECT_EQ(info.setRestriction(0, 0, 0, 0), -102);
    EXPECT_EQ(info.setTypeOfSecurity(3), -101);
    EXPECT_EQ(info.setRestriction(0, 0, 0, 0), -101);
}

// The number replaces the %d and %% becomes a single percent sign, with 8 and 9 naming the two
// temporary files.
TEST_F(SecurityTest, TheTemporaryFilePatternIsFilledNotFormatted) {
    fmtlib_testing::TempDir dir;
    fmtlib_testing::write_file(dir.file("data_s1_8.tmp"), Bytes(10, 'e'));
    fmtlib_testing::write_file(dir.file("data_s1_9.tmp"), Bytes(10, 'p'));
    fmtlib_testing::write_file(dir.file("100%_8.tmp"), Bytes(10, 'q'));
    KvdPkiSecu pki(allocator);
    pki.setFileName((dir.path() + "/data_s1_%d.tmp").c_str());
    // Both files of this pattern go. The third does not match it and has to stay.
    EXPECT_EQ(pki.cleanUp(), 0);
    EXPECT_EQ(fmtlib_testing::run_command("ls " + dir.path()), "100%_8.tmp\n");

    pki.setFileName((dir.path() + "/100%%_%d.tmp").c_str());
    // The pattern fills to 100%_8.tmp, and the file is gone without a cleanUp call: setting the
    // name already removes leftovers.
    EXPECT_EQ(fmtlib_testing::run_command("ls " + dir.path()), "");

    // Other conversions make the object unusable rather than reach a formatter.
    const char* const refused[] = {"/tmp/x_%s_%d", "/tmp/x_%d_%d", "/tmp/x_none", "/tmp/x_%"};
    for (const char* pattern : refused) {
        SCOPED_TRACE(pattern);
        KvdPkiSecu other(allocator);
        other.setFileName(pattern);
        EXPECT_EQ(other.GetEnvelopedData(nullptr, KvdPkiSecu::kWidth128), -1);
    }
}

}  // namespace
}  // namespace kvdlib
