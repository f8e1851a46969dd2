/*
 * Checks how encryption and signing change the sections of a two-page linearized file, by reading
 * back the bytes written. Each test builds a SecuredDocument, switches on encryption or signing
 * first, and then runs the section steps in dependency order: later page, trailer, first page and,
 * for the hint stream, header. A step's text is searched for exact object numbers, references and
 * blank fields, and the slot table is compared with the same places. Enciphered data goes to
 * Python scripts together with the base key and the object number, so the decryption does not
 * depend on the code that enciphered it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"

namespace {

using fmtlib_testing::LpdfPage;
using fmtlib_testing::LpdfSectionDriver;
using fmtlib_testing::TempDir;

// A two-page document on the test back end: page 2 is objects 1 to 6, the trailer section 7
// and 8, so page 1's section starts at 9.
struct SecuredDocument {
    // Members are destroyed in reverse order, so the directory outlives the driver that was given
    // its path.
    TempDir dir;
    FMTLIBPdfAllocator system{};
    LpdfSectionDriver driver{dir.path(), 2};
    const uint8_t parray[32] = {};
    FMTLIBPdfSecParam sec{1, 2, 0, parray, "user", "owner", nullptr};
    secfmt_testing::Context context;
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    const int64_t index[1] = {0};
    const FMTLIBCertificate certificate{1, 1, nullptr, index};
    // Points to `certificate`, which in turn points to `index`. The driver's file record then
    // points here, so a SecuredDocument has to stay where it was built.
    FMTLIBPdfSigParam signature{1, 0, &certificate, 1, 1000, -2000, 5000, 1500, nullptr};

    // The signer goes before the certificate and key, because its context holds plain pointers to
    // both. A document that was never signed or encrypted leaves the handles null; the two OpenSSL
    // free functions accept null.
    ~SecuredDocument() {
        if (driver.sig != nullptr) {
            FmtLibPdfSigCancel(0, driver.sig);
            FmtLibPdfSigDestroy(0, driver.sig, &system);
        }
        if (driver.enc != nullptr) FmtLibPdfEncDestroy(0, driver.enc, &system);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // Returns nothing because the ASSERT macros can only leave a void function.
    void encrypt() {
        ASSERT_EQ(FmtLibPdfEncCreate(0, &driver.enc, &system), 0);
        ASSERT_EQ(FmtLibPdfEncDiskInit(0, driver.enc, 0, dir.path().c_str()), 0);
        const FMTLIBPdfVersion version{1, 4};
        ASSERT_EQ(FmtLibPdfEncInitInfo(0, driver.enc, &sec, &version, driver.file_id, nullptr), 0);
        driver.file().pdf.sec_param = &sec;
        // Low byte major, high byte minor: 0x0401 is 1.4, the same version the encryption was
        // initialised with above.
        driver.version = 0x0401;
    }
    void sign() {
        ASSERT_TRUE(secfmt_testing::make_identity("signer", &cert, &key));
        // The context only borrows the certificate and key; the fixture keeps ownership and frees
        // them in its destructor.
        context.signer_cert = cert;
        context.signer_key = key;
        ASSERT_EQ(FmtLibPdfSigCreate(0, &driver.sig, &system), 0);
        ASSERT_EQ(FmtLibPdfSigDiskInit(0, driver.sig, 0, dir.path().c_str()), 0);
        FMTLIBTime time{};
        time.time = 1707440700u;
        ASSERT_EQ(FmtLibPdfSigInitInfo(0, driver.sig, &signature, &context, &time), 0);
        driver.file().pdf.sig_param = &signature;
    }
    // Runs the steps up to page 1 and returns the first result that is not 0. The trailer precedes
    // page 1 because the catalog and page object name the page tree's number. `rotate` reaches
    // page 1 alone, so a refused rotation cannot come from page 2.
    int up_to_first_page(int32_t rotate) {
        LpdfPage later = fmtlib_testing::lpdf_test_page(2);
        LpdfPage first = fmtlib_testing::lpdf_test_page(1);
        first.param.rotate = rotate;
        int r = driver.start();
        if (r == 0) r = driver.later_page(later);
        if (r == 0) r = driver.trailer();
        return r == 0 ? driver.first_page(first) : r;
    }
};

TEST(LinearizedDocumentCrypto, EncryptedNumberingAndEncryptedHintStream) {
    SecuredDocument d;
    d.encrypt();
    ASSERT_EQ(d.up_to_first_page(0), 0);
    const std::string first = d.driver.section("tmp_FIRSTPAGE");
    // 9 stays the linearization dictionary's; the encryption dictionary takes 10.
    const FMTLIBPdfEncHdl& enc = *d.driver.enc;
    const std::string dictionary(reinterpret_cast<const char*>(enc.encDicData), enc.dic_length);
    EXPECT_EQ(
        first.find("10 0 obj\n<<\n" + dictionary + ">>\nendobj\n11 0 obj\n<<\n/Type /Catalog\n"),
        0u)
        << first.substr(0, 200);
    EXPECT_NE(first.find("endobj\n12 0 obj\n<<\n/Type /Page\n"), std::string::npos);
    EXPECT_EQ(d.driver.disk()->numbers.encrypt_number, 10u);
    // Fourteen characters hold the largest 32-bit object number as a reference: ten digits and " 0
    // R".
    EXPECT_EQ(d.driver.disk()->adjust.slots.single[6].width, 14u);  // the main trailer's /Encrypt
    ASSERT_EQ(d.driver.header(), 0);
    const std::string header = d.driver.section("tmp_HEADER");
    EXPECT_NE(header.find("/Encrypt " + std::string(14, ' ') + "\r\n/ID [<1122"),
              std::string::npos);
    // The hint stream, the last object of the first-page range, decrypts under its own key and
    // decodes; its first-page entries leave the encryption dictionary and catalog out.
    const uint32_t hint_number = d.driver.counter().number - 1;
    TempDir out;
    fmtlib_testing::write_file(out.file("hint"),
                               std::vector<uint8_t>(header.begin(), header.end()));
    int status = -1;
    // Standard error is merged into the output so that a failing reader shows its message in the
    // expectation below.
    const std::string text = fmtlib_testing::run_python_file(
        "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/lpdf_hint_reader.py",
        out.file("hint") + " 2 " +
            fmtlib_testing::hex_digits(enc.baseKey, static_cast<std::size_t>(enc.key_length)) +
            " " + std::to_string(hint_number) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0) << text;
    // Page 1's range runs from its page object, 12, to the object before the hint stream, which
    // gives hint_number - 12 objects. Page 2 has its 6 objects, 1 to 6.
    EXPECT_NE(text.find("page.objects " + std::to_string(hint_number - 12) + " 6\n"),
              std::string::npos)
        << text;
    const uint32_t shared = hint_number - 12;
    EXPECT_NE(
        text.find("shared.header 0 0 " + std::to_string(shared) + " " + std::to_string(shared)),
        std::string::npos);
}

// A custom value stays a hexadecimal string: the digits of its enciphered bytes.
TEST(LinearizedDocumentCrypto, EncryptedCustomValue) {
    SecuredDocument d;
    d.encrypt();
    const FMTLIBPdfCustomMeta ab{"AB", "AB"};
    // The null entry ends the list. The file record keeps only the pointer, so the list and `ab`
    // must live until the trailer has been written.
    const void* const list[] = {&ab, nullptr};
    d.driver.file().pdf.customMeta = list;
    d.driver.file().pdf.char_set = 2;
    ASSERT_EQ(d.driver.start(), 0);
    LpdfPage later = fmtlib_testing::lpdf_test_page(2);
    ASSERT_EQ(d.driver.later_page(later), 0);
    ASSERT_EQ(d.driver.trailer(), 0);
    const std::string t = d.driver.section("tmp_PAGES");
    const std::size_t open = t.find("/#41#42 <");
    ASSERT_NE(open, std::string::npos);
    // The search text "/#41#42 <" is 9 characters long: the slash, two escapes of three, the space
    // and the bracket. The digits therefore begin at open + 9 and run up to the closing bracket.
    const std::string digits = t.substr(open + 9, t.find(">\n", open) - open - 9);
    ASSERT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << digits;
    const FMTLIBPdfEncHdl& enc = *d.driver.enc;
    int status = -1;
    // The object key of the standard handler, then RC4.
    constexpr const char* kDecrypt = R"PY(
import hashlib, struct, sys
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms
key, obj = bytes.fromhex(sys.argv[1]), int(sys.argv[2])
k = hashlib.md5(key + struct.pack("<I", obj)[:3] + b"\0\0").digest()[:min(len(key) + 5, 16)]
print(Cipher(algorithms.ARC4(k), None).decryptor().update(bytes.fromhex(sys.argv[3])).hex())
)PY";
    // The object number is that of the information dictionary, which holds the custom value, and
    // it enters the key. Standard error is dropped here because the output is compared whole.
    const std::string plain = fmtlib_testing::run_python(
        kDecrypt,
        fmtlib_testing::hex_digits(enc.baseKey, static_cast<std::size_t>(enc.key_length)) + " " +
            std::to_string(d.driver.info()) + " " + digits + " 2>/dev/null",
        &status);
    // The byte-order mark FEFF, then 0041 and 0042 for "AB". The newline comes from Python's
    // print.
    EXPECT_EQ(plain, "feff00410042\n");
}

TEST(LinearizedDocumentCrypto, SignedFirstPage) {
    {
        SecuredDocument d;
        d.sign();
        ASSERT_EQ(d.up_to_first_page(0), 0);
        const std::string t = d.driver.section("tmp_FIRSTPAGE");
        // Catalog 10, form 11, annotation array 12, widget 13, signature 14, page 15: page 1's
        // range starts at its page object.
        EXPECT_NE(
            t.find("/Pages 7 0 R\n/AcroForm " + std::string(14, ' ') + "\n>>\nendobj\n11 0 obj\n"),
            std::string::npos);
        EXPECT_NE(t.find("/Fields 12 0 R"), std::string::npos);
        EXPECT_NE(t.find("endobj\n12 0 obj\n[ 13 0 R ]\nendobj\n13 0 obj\n<<\n"),
                  std::string::npos);
        EXPECT_NE(t.find("/P 15 0 R"), std::string::npos);
        EXPECT_NE(t.find("/V 14 0 R"), std::string::npos);
        EXPECT_NE(t.find("endobj\n15 0 obj\n<<\n/Type /Page\n"), std::string::npos);
        EXPECT_NE(t.find("/Annots 12 0 R\n/Contents [ "), std::string::npos);
        const L_PDF_SlotTable& s = d.driver.disk()->adjust.slots;
        EXPECT_EQ(s.single[24].value, 11u);
        // The dictionary's blank field begins right after "14 0 obj\n<<\n", which is 9 + 3 = 12
        // characters, and the closing ">>" follows its last blank without a line break.
        const L_PDF_Slot& dictionary = s.single[23];
        ASSERT_GT(dictionary.width, 0u);
        EXPECT_EQ(t.substr(dictionary.position - 12, 12), "14 0 obj\n<<\n");
        EXPECT_EQ(t.substr(dictionary.position, dictionary.width + 3),
                  std::string(dictionary.width, ' ') + ">>\n");
        EXPECT_EQ(d.driver.disk()->numbers.sig_number, 14u);
        EXPECT_EQ(d.driver.disk()->numbers.first_page_number, 15u);
    }
    // A rotation the widget cannot be placed on fails before the page object is written.
    SecuredDocument d;
    d.sign();
    // The widget object has been opened by the time the rotation is refused, so the section ends
    // with its number and "<<" and has no "endobj". The expected tail pins exactly that state.
    EXPECT_EQ(d.up_to_first_page(45), FMTLIB_L_PDF_ERR_SPACE);
    const std::string t = d.driver.section("tmp_FIRSTPAGE");
    EXPECT_EQ(t.find("/Type /Page\n"), std::string::npos);
    const std::string tail = "12 0 obj\n[ 13 0 R ]\nendobj\n13 0 obj\n<<\n";
    EXPECT_EQ(t.substr(t.size() - tail.size()), tail);
}

}  // namespace
