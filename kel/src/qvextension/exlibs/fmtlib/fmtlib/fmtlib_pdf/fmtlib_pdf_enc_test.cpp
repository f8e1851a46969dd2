/*
 * Runs the encryption layer through its public calls and checks the results against independent
 * implementations. The password tests collect dictionary entries, keys and ciphertexts as text
 * lines, which a Python script recomputes with pypdf and the cryptography package; the public-key
 * test opens the envelope with OpenSSL and derives the file key again. Other tests cover refused
 * settings and reading the dictionary through a small buffer. In each test a Handle is created,
 * given its settings with FmtLibPdfEncInitInfo, and then used to encrypt or to read the
 * dictionary.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fmtlib_testing::TempDir;

// Holds both brackets, the backslash, white space and a zero byte, so code that treated the
// identifier as text, or stopped at the zero, would derive another key.
const uint8_t kId[16] = {0x28, 0x29, 0x5C, 9, 10, 12, 13, 0, 1, 2, 3, 4, 5, 6, 7, 8};

std::string hex(const uint8_t* p, std::size_t n) { return fmtlib_testing::hex_digits(p, n); }
// An empty value becomes "-" because the script splits its lines at white space; an empty field
// would vanish and shift those after it. The script's b() turns "-" back into no bytes.
std::string hex(const Bytes& b) { return b.empty() ? "-" : hex(b.data(), b.size()); }
std::string hex(const std::string& s) {
    return s.empty() ? "-" : hex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The literal string that follows `key` in PDF text, unescaped.
Bytes literal_after(const std::string& text, const std::string& key) {
    std::size_t at = text.find(key);
    // A missing key is reported but does not stop the test; the caller then compares an empty
    // result.
    EXPECT_NE(at, std::string::npos) << key;
    Bytes out;
    if (at == std::string::npos) return out;
    // Stops at the first closing bracket without a backslash and does not count nested brackets,
    // so the text must have its brackets escaped.
    for (at += key.size(); at < text.size() && text[at] != ')'; ++at) {
        char c = text[at];
        if (c == '\\') {
            // Stepping past the backslash here keeps an escaped closing bracket from ending the
            // loop. Only one-letter escapes are decoded; an octal one would come out as its
            // digits.
            const char e = text[++at];
            c = e == 't' ? '\t' : e == 'n' ? '\n' : e == 'f' ? '\f' : e == 'r' ? '\r' : e;
        }
        out.push_back(static_cast<uint8_t>(c));
    }
    return out;
}

// Owns a handle and the directory for its disk file. The destructor body runs before the members
// are destroyed, so the directory still exists while the handle is being released.
struct Handle {
    TempDir dir;
    FMTLIBPdfAllocator system{};
    FMTLIBPdfEncHdl* hdl = nullptr;
    Handle() {
        EXPECT_EQ(FmtLibPdfEncCreate(7, &hdl, &system), 0);
        EXPECT_EQ(FmtLibPdfEncDiskInit(7, hdl, 5, dir.path().c_str()), 0);
    }
    ~Handle() { FmtLibPdfEncDestroy(7, hdl, &system); }
    std::string dictionary() const {
        // The length comes from dic_length, as the password handler appends its text without a
        // terminator.
        return std::string(reinterpret_cast<const char*>(hdl->encDicData), hdl->dic_length);
    }
    // A string or stream of the object through Start, Proceed in pieces and End.
    Bytes encrypt(int32_t object, uint32_t type, const std::string& plain) {
        const FMTLIBPdfObjRef ref{object, 0};
        EXPECT_EQ(FmtLibPdfEncEncryptStart(7, hdl, &ref, type), 0);
        Bytes area(4096), out;
        const FMTLIBPdfBuffer buf{static_cast<uint32_t>(area.size()), area.data()};
        // Pieces of 5 bytes do not line up with the 16-byte AES block, so the layer has to carry a
        // remainder from call to call. The 45-byte text used below takes nine calls and ends 13
        // bytes into its third block.
        for (std::size_t at = 0; at < plain.size(); at += 5) {
            const std::string piece = plain.substr(at, 5);
            const int n = FmtLibPdfEncEncryptProceed(7, hdl, &buf,
                                                     reinterpret_cast<const uint8_t*>(piece.data()),
                                                     static_cast<int32_t>(piece.size()));
            EXPECT_GE(n, 0);
            // A negative n is already reported above; max keeps it from forming an invalid range.
            out.insert(out.end(), area.begin(), area.begin() + std::max(n, 0));
        }
        const int n = FmtLibPdfEncEncryptEnd(7, hdl, &buf);
        EXPECT_GE(n, 0);
        out.insert(out.end(), area.begin(), area.begin() + std::max(n, 0));
        // Type 1 output is escaped for a literal string. It is unescaped here, with brackets added
        // so that literal_after finds a start and an end, and the script gets plain cipher bytes
        // for both types.
        if (type != 1) return out;
        std::string text = "(" + std::string(out.begin(), out.end()) + ")";
        return literal_after(text, "(");
    }
};

// Checks each line against pypdf's standard handler and python cryptography's ciphers.
constexpr const char* kOracle = R"PY(
import hashlib, struct, sys
from pypdf._encryption import AlgV4
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives import padding
def b(h): return b"" if h == "-" else bytes.fromhex(h)
bad = 0
for line in open(sys.argv[1]):
    f = line.split()
    if f[0] == "handler":
        rev, keylen, p = int(f[1]), int(f[2]), int(f[3])
        ident, user, owner, O, U, key = map(b, f[4:10])
        rc4_key = AlgV4.compute_O_value_key(owner or user, rev, keylen * 8)
        want_o = AlgV4.compute_O_value(rc4_key, user, rev)
        want_key = AlgV4.compute_key(user, rev, keylen * 8, want_o, p & 0xFFFFFFFF, ident, True)
        want_u = AlgV4.compute_U_value(want_key, rev, ident)
        ok = O == want_o and key == want_key and (U == want_u if rev == 2 else U[:16] == want_u[:16])
    else:
        kind, key, obj, plain, cipher = f[0], b(f[1]), int(f[2]), b(f[3]), b(f[4])
        salt = b"sAlT" if kind == "aes" else b""
        okey = hashlib.md5(key + struct.pack("<I", obj)[:3] + b"\0\0" + salt).digest()
        okey = okey[:min(len(key) + 5, 16)]
        if kind == "aes":
            d = Cipher(algorithms.AES(okey), modes.CBC(cipher[:16])).decryptor()
            u = padding.PKCS7(128).unpadder()
            got = u.update(d.update(cipher[16:]) + d.finalize()) + u.finalize()
        else:
            d = Cipher(algorithms.ARC4(okey), None).decryptor()
            got = d.update(cipher)
        ok = got == plain
    if not ok:
        bad += 1
        print("mismatch:", line.strip())
print("checked" if bad == 0 else "failed")
)PY";

struct PasswordCase {
    const char* what;
    uint8_t minor;
    uint32_t type;
    const char* user;
    const char* owner;
    int result;
};

// Each case adds one line for the handler entries and seven for encrypted data: three objects in
// two types, and one empty stream. Nothing is compared with the outside implementations until the
// script runs over all lines at the end.
TEST(FmtLibPdfEnc, PasswordHandlerMatchesOutsideImplementations) {
    // Byte 0 is set although it has no bit in P, so the expected value also shows that it is
    // ignored. The bytes that count are 2, 4, 5, 8 and 11.
    uint8_t parray[32] = {1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1};
    // The last user password has 32 characters that count, followed by a 6 and a control
    // character. Success is expected, so what lies beyond the 32nd character must be neither used
    // nor refused.
    const PasswordCase cases[] = {
        {"R2 user only", 3, 1, "user", nullptr, 0},
        {"R3 owner only", 4, 1, nullptr, "owner", 0},
        {"R3 both", 4, 2, "user", "owner", 0},
        {"R4 AES", 5, 3, "u(s)e\\r", "own(e)r", 0},
        {"R4 RC4", 6, 2, "user", "owner", 0},
        {"33 characters", 4, 2, "abcdefghijklmnopqrstuvwxyz0123456\x01", "owner", 0},
    };
    TempDir work;
    std::ostringstream lines;
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.what);
        Handle h;
        const FMTLIBPdfSecParam sec{1, c.type, 0, parray, c.user, c.owner, nullptr};
        const FMTLIBPdfVersion version{1, c.minor};
        ASSERT_EQ(FmtLibPdfEncInitInfo(7, h.hdl, &sec, &version, kId, nullptr), c.result);
        const std::string dic = h.dictionary();
        EXPECT_LT(h.hdl->dic_length, 256u);
        // The PDF minor version decides the revision: 3 gives 2, 4 gives 3, and both 5 and 6 give
        // 4.
        const int r = c.minor == 3 ? 2 : c.minor == 4 ? 3 : 4;
        EXPECT_NE(dic.find("/R " + std::to_string(r) + "\n"), std::string::npos) << dic;
        const int32_t p = h.hdl->P;
        // Without an owner password the array is ignored and all but assembly is allowed. With
        // one, the array above gives -3904 + 2356 = -1548 from revision 3 on.
        const int32_t want_p = c.owner == nullptr ? (r == 2 ? -4 : -1028)
                               : r == 2           ? -64 + 4 + 16 + 32
                                                  : -3904 + 4 + 16 + 32 + 256 + 2048;
        EXPECT_EQ(p, want_p);
        // Cut to 32 bytes, as the handler itself does before padding.
        const std::string user = c.user == nullptr ? "" : std::string(c.user).substr(0, 32);
        const std::string owner = c.owner == nullptr ? "" : c.owner;
        // The order of the fields must match the script, which reads revision, key length and P as
        // numbers and the next six fields as hex: identifier, user, owner, O, U and key.
        lines << "handler " << r << ' ' << h.hdl->key_length << ' ' << p << ' ' << hex(kId, 16)
              << ' ' << hex(user) << ' ' << hex(owner) << ' ' << hex(literal_after(dic, "/O ("))
              << ' ' << hex(literal_after(dic, "/U (")) << ' '
              << hex(h.hdl->baseKey, static_cast<std::size_t>(h.hdl->key_length)) << '\n';
        const std::string kind = c.type == 3 ? "aes" : "rc4";
        const std::string key = hex(h.hdl->baseKey, static_cast<std::size_t>(h.hdl->key_length));
        const std::string plain = "a (string) \\ with\tall\nof\fthem\r and more bytes";
        // Only the low three bytes of an object number enter the object key, so 16777216 (2 to the
        // power 24) must behave like 0.
        for (const int32_t obj : {0, 7, 16777216}) {
            for (const uint32_t type : {1u, 3u}) {
                lines << kind << ' ' << key << ' ' << obj << ' ' << hex(plain) << ' '
                      << hex(h.encrypt(obj, type, plain)) << '\n';
            }
        }
        // Empty input still has to give 32 bytes with AES, the IV and one whole block of padding,
        // while RC4 gives nothing and is written as "-".
        lines << kind << ' ' << key << " 9 - " << hex(h.encrypt(9, 3, "")) << '\n';
    }
    const std::string text = lines.str();
    fmtlib_testing::write_file(work.file("cases.txt"), Bytes(text.begin(), text.end()));
    int status = -1;
    const std::string out = fmtlib_testing::run_python(kOracle, work.file("cases.txt"), &status);
    EXPECT_EQ(status, 0) << out;
    // The script prints a line for each mismatch and ends with "failed", so this exact text means
    // that every line agreed.
    EXPECT_EQ(out, "checked\n");
}

TEST(FmtLibPdfEnc, SettingsRefused) {
    uint8_t good[32] = {};
    uint8_t unused_two[32] = {};
    // Byte 31 has no bit in P, yet a 2 there must be refused: the check covers the whole array,
    // not just the bytes in use.
    unused_two[31] = 2;
    const FMTLIBPdfSecCert cert{};
    // The bad array belongs to the second recipient, so a check that stopped after the first would
    // miss it.
    const FMTLIBPdfSecRecipient recipients[] = {{&cert, good}, {&cert, unused_two}};
    struct Case {
        const char* what;
        FMTLIBPdfSecParam sec;
        uint8_t minor;
        int result;
    };
    // Each row pairs settings with the error expected for them. The row with 101 recipients points
    // at a list of two, so the count has to be refused before the list is walked.
    const Case cases[] = {
        {"no security", {0, 1, 0, good, "u", nullptr, nullptr}, 3, FMTLIB_PDF_ERR_SEC_TYPE},
        {"security 3", {3, 1, 0, good, "u", nullptr, nullptr}, 3, FMTLIB_PDF_ERR_SEC_TYPE},
        {"encrypt 4", {1, 4, 0, good, "u", nullptr, nullptr}, 3, FMTLIB_PDF_ERR_ENC_TYPE},
        {"no password", {1, 1, 0, good, "", nullptr, nullptr}, 3, FMTLIB_PDF_ERR_PASSWD},
        {"same passwords", {1, 1, 0, good, "pw", "pw", nullptr}, 3, FMTLIB_PDF_ERR_PASSWD},
        {"owner without array", {1, 1, 0, nullptr, "u", "o", nullptr}, 3, FMTLIB_PDF_ERR_PARRAY},
        {"2 in an unused byte", {1, 1, 0, unused_two, "u", "o", nullptr}, 3, FMTLIB_PDF_ERR_PARRAY},
        {"user control character",
         {1, 1, 0, good, "u\x1f", "o", nullptr},
         3,
         FMTLIB_PDF_ERR_PASSWD_USER},
        {"owner 0x7f", {1, 1, 0, good, "u", "o\x7f", nullptr}, 3, FMTLIB_PDF_ERR_PASSWD_OWNER},
        {"RC4 40 at revision 4", {1, 1, 0, good, "u", "o", nullptr}, 5, FMTLIB_PDF_ERR_ENC_TYPE},
        {"PDF 1.7", {1, 2, 0, good, "u", "o", nullptr}, 7, FMTLIB_PDF_ERR_VERSION},
        {"101 recipients",
         {2, 3, 101, nullptr, nullptr, nullptr, recipients},
         5,
         FMTLIB_PDF_ERR_RECIPIENTS},
        {"no recipient list",
         {2, 3, 1, nullptr, nullptr, nullptr, nullptr},
         5,
         FMTLIB_PDF_ERR_CERT},
        {"recipient array with a 2",
         {2, 3, 2, nullptr, nullptr, nullptr, recipients},
         5,
         FMTLIB_PDF_ERR_PARRAY},
        {"public key at 1.4",
         {2, 3, 0, nullptr, nullptr, nullptr, recipients},
         4,
         FMTLIB_PDF_ERR_VERSION},
    };
    // One handle serves all rows, so a refusal must leave it fit for the next call.
    Handle h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FMTLIBPdfVersion version{1, c.minor};
        EXPECT_EQ(FmtLibPdfEncInitInfo(7, h.hdl, &c.sec, &version, kId, nullptr), c.result);
        EXPECT_NE(h.hdl->state, FMTLIB_PDF_ENC_PREPARED);
    }
    // The handle is not prepared at this point either; the expected result is the data error for
    // the negative object number.
    const FMTLIBPdfObjRef negative{-1, 0};
    EXPECT_EQ(FmtLibPdfEncEncryptStart(7, h.hdl, &negative, 1), FMTLIB_PDF_ERR_DATA);
}

TEST(FmtLibPdfEnc, DictionaryHandedOutInParts) {
    Handle h;
    const uint8_t parray[32] = {};
    const FMTLIBPdfSecParam sec{1, 3, 0, parray, "user", "owner", nullptr};
    const FMTLIBPdfVersion version{1, 6};
    ASSERT_EQ(FmtLibPdfEncInitInfo(7, h.hdl, &sec, &version, kId, nullptr), 0);
    // Far smaller than the dictionary, so that several reads are needed.
    uint8_t part[10];
    const FMTLIBPdfBuffer buf{sizeof part, part};
    std::string joined;
    uint32_t count = 0;
    int r = FMTLIB_PDF_ENC_MORE;
    while (r == FMTLIB_PDF_ENC_MORE) {
        r = FmtLibPdfEncReadDic(7, h.hdl, &buf, &count);
        // More may be announced only with a full buffer; a short part must be the last.
        EXPECT_TRUE(r != FMTLIB_PDF_ENC_MORE || count == 10u);
        joined.append(reinterpret_cast<char*>(part), count);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(joined, h.dictionary());
    EXPECT_NE(joined.find("/CF<</StdCF<</CFM /AESV2>>>>\n/StrF /StdCF\n/StmF /StdCF\n"),
              std::string::npos);
    // Reading on after the end is not an error: it succeeds with a count of 0.
    EXPECT_EQ(FmtLibPdfEncReadDic(7, h.hdl, &buf, &count), 0);
    EXPECT_EQ(count, 0u);
}

// Checks the key from the reader's side: decrypt the envelope, take the seed, hash it with the
// envelope bytes and compare with baseKey.
TEST(FmtLibPdfEnc, PublicKeyHandlerEnvelopesTheSeedOfTheFileKey) {
    secfmt_testing::Context context;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ASSERT_TRUE(secfmt_testing::make_identity("recipient", &cert, &key));
    context.recipients.push_back(cert);
    Handle h;
    const uint8_t parray[32] = {};
    // Reaches the envelope request through the certificate's value; the context holds its one
    // certificate at position 0.
    const uint32_t index = 0;
    const FMTLIBPdfSecCert rcert{{}, nullptr, &index};
    const FMTLIBPdfSecRecipient recipient{&rcert, parray};
    const FMTLIBPdfSecParam sec{2, 3, 1, nullptr, nullptr, nullptr, &recipient};
    const FMTLIBPdfVersion version{1, 6};
    ASSERT_EQ(FmtLibPdfEncInitInfo(7, h.hdl, &sec, &version, kId, &context), 0);
    uint8_t all[4096];
    const FMTLIBPdfBuffer buf{sizeof all, all};
    uint32_t count = 0;
    // One read must return everything, hence 0 and not FMTLIB_PDF_ENC_MORE. The text is fetched
    // this way because the public-key handler writes it to disk and not to encDicData, which
    // dictionary() reads.
    ASSERT_EQ(FmtLibPdfEncReadDic(7, h.hdl, &buf, &count), 0);
    const std::string dic(reinterpret_cast<char*>(all), count);
    EXPECT_EQ(dic.rfind("/Filter /Adobe.PubSec\n/SubFilter /adbe.pkcs7.s5\n/V 4\n/Length 128\n", 0),
              0u);
    const Bytes envelope = literal_after(dic, "/Recipients [\n(");
    // d2i_PKCS7 moves the pointer it is given, so it gets a copy; the envelope bytes are needed
    // again for the hash.
    const unsigned char* p = envelope.data();
    PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(envelope.size()));
    ASSERT_NE(p7, nullptr);
    BIO* out = BIO_new(BIO_s_mem());
    ASSERT_EQ(PKCS7_decrypt(p7, key, cert, out, 0), 1);
    char* message = nullptr;
    const long n = BIO_get_mem_data(out, &message);
    // 20 bytes of seed and 4 permission bytes, which are all 0xFF although the recipient's array
    // is all zero.
    ASSERT_EQ(n, 24);
    EXPECT_EQ(Bytes(message + 20, message + 24), Bytes(4, 0xFF));
    // The hash input is the seed without the permission bytes, then the unescaped envelope.
    Bytes hashed(message, message + 20);
    hashed.insert(hashed.end(), envelope.begin(), envelope.end());
    uint8_t sha1[20];
    EVP_Digest(hashed.data(), hashed.size(), sha1, nullptr, EVP_sha1(), nullptr);
    EXPECT_EQ(Bytes(h.hdl->baseKey, h.hdl->baseKey + 16), Bytes(sha1, sha1 + 16));
    // Runs while the handle is still alive, so the files must have been removed by the calls above
    // and not by its destructor. The -A option lists hidden names too.
    EXPECT_EQ(fmtlib_testing::run_command("ls -A " + h.dir.path()), "");  // both files gone
    // message points into this BIO, so it can be freed only after the last use of the decrypted
    // bytes.
    BIO_free(out);
    PKCS7_free(p7);
    X509_free(cert);
    EVP_PKEY_free(key);
}

}  // namespace
