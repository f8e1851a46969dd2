// Whole documents on the security and signature roads with the test back end over libcrypto:
// the reader deciphers the enciphered file with its data key, and the signature of the first
// trailer verifies over the file's bytes.
#include <gtest/gtest.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_secuinfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvd_siginfo.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvddocdriver.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/testing/kvdtestallocators.h"

namespace kvdlib {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::checkWithReader;
using testing::DocInput;
using testing::HeapAllocator;
using testing::PageInput;
using testing::writeDocument;

// Two pages: one with a uniform (compressed) thumbnail and OCR text, one with a noisy (raw)
// thumbnail.
std::vector<PageInput> pages(const fmtlib_testing::TempDir& dir) {
    std::vector<PageInput> out(2);
    for (int i = 0; i < 2; ++i) {
        PageInput& p = out[static_cast<std::size_t>(i)];
        // Sizes 1000 and 1037 and the pattern k * 7 are rebuilt in the enciphered document's
        // script, so both places must change together.
        p.data.resize(1000 + 37 * static_cast<std::size_t>(i));
        for (std::size_t k = 0; k < p.data.size(); ++k)
            p.data[k] = static_cast<std::uint8_t>(k * 7);
        p.thumbSize[0] = p.thumbSize[1] = 16;
        // A fixed seed makes the noise the same in every run; the unsigned multiplication simply
        // wraps.
        std::uint32_t noise = 12345;
        for (int r = 0; r < 16; ++r) {
            // A row is 16 pixels of 3 bytes. On the first page it stays 0x55 throughout, which
            // compresses well.
            std::vector<std::uint8_t> row(48, 0x55);
            // The test on i sits in the loop condition, so only the second page's rows are
            // overwritten with noise.
            for (std::size_t k = 0; i == 1 && k < row.size(); ++k) {
                noise = noise * 1103515245u + 12345u;
                row[k] = static_cast<std::uint8_t>(noise >> 16);
            }
            p.thumbRows.push_back(row);
        }
    }
    const std::string text =
        "V;1,0\nR;0\nS;0\nL;SJIS,JA\nG;\nW;10,10,40,30,0,3,abc\nW;50,12,90,31,0,2,de\nG;\n"
        "W;10,60,80,90,0,2,fg\n";
    // Only the first page gets OCR input, so it yields four objects (image, thumbnail, text,
    // rectangles) and the second page two, six in all.
    out[0].navo = dir.file("p.navo");
    fmtlib_testing::write_file(out[0].navo, Bytes(text.begin(), text.end()));
    return out;
}

// The value of trailer element tag of a KVD file, found from its end.
Bytes trailerElement(const Bytes& file, std::uint8_t tag) {
    // The last four bytes hold the trailer's length, low byte first, counted without the trailer's
    // own header. In a file of 5000 bytes with a length of 600 the walk starts at 4400, on the
    // first element. The file must end in a complete trailer.
    const std::size_t n = file.size();
    const std::uint32_t body = file[n - 4] | file[n - 3] << 8 | file[n - 2] << 16 |
                               static_cast<std::uint32_t>(file[n - 1]) << 24;
    for (std::size_t at = n - body; at < n;) {
        const std::uint8_t t = file[at++];
        std::size_t length = file[at++];
        // A length byte below 0x80 is the length itself; above that it tells how many length bytes
        // follow, high byte first. 82 01 00 gives two bytes and the length 256.
        if (length >= 0x80) {
            const std::size_t count = length - 0x80;
            length = 0;
            for (std::size_t k = 0; k < count; ++k) length = length << 8 | file[at++];
        }
        if (t == tag)
            return Bytes(file.begin() + static_cast<long>(at),
                         file.begin() + static_cast<long>(at + length));
        at += length;
    }
    // An absent tag gives an empty result, just as an element of length zero would.
    return {};
}

// Writes the high half of each byte first, the order in which Python's bytes.fromhex reads it back
// in the scripts.
std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Holds two identities: the reader, for whom documents are enciphered and whose private key opens
// them again, and the signer, whose certificate and key sit in the context handed to the security
// and signature objects. The tests thus recover the data key from the finished file alone.
class DocumentLayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        secfmt_testing::reset_calls();
        ASSERT_TRUE(secfmt_testing::make_identity("KVD reader", &cert, &key));
        // The context shares this pointer with the fixture; the certificate is released once,
        // through cert, in TearDown.
        context.recipients.push_back(cert);
        ASSERT_TRUE(
            secfmt_testing::make_identity("KVD signer", &context.signer_cert, &context.signer_key));
        unsigned char* der = nullptr;
        // With a null pointer i2d_X509 allocates the buffer itself and returns its length; the
        // bytes are copied before OPENSSL_free releases it.
        const int n = i2d_X509(cert, &der);
        context.certificate.assign(der, der + n);
        OPENSSL_free(der);
    }
    void TearDown() override {
        // TearDown also runs when an assertion stopped SetUp early; the free functions of
        // libcrypto accept the null that cert and key start with.
        X509_free(cert);
        EVP_PKEY_free(key);
        X509_free(context.signer_cert);
        EVP_PKEY_free(context.signer_key);
        secfmt_testing::reset_calls();
    }

    // The data key from the security data: the enveloped data opened with the reader's key.
    Bytes dataKey(const Bytes& data) {
        // Steps over the outer DER headers by hand to reach the enveloped data. A header is 4
        // bytes with a two-byte length (30 82 xx xx) and 3 with a one-byte length (30 81 xx); the
        // additions of 7 and 11 pass over parts of fixed size. A change in the layout of the
        // security data has to be followed here.
        std::size_t at = data[1] == 0x82 ? 4 : 3;
        at += 7;
        at += data[at + 1] == 0x82 ? 4 : 3;
        at += 11;
        at += data[at + 1] == 0x82 ? 4 : 3;
        at += data[at + 1] == 0x82 ? 4 : 3;
        const unsigned char* p = data.data() + at;
        PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(data.size() - at));
        // Data that does not parse gives an empty key, which the callers' check for 16 bytes
        // reports.
        if (p7 == nullptr) return {};
        BIO* out = BIO_new(BIO_s_mem());
        const bool opened = PKCS7_decrypt(p7, key, cert, out, 0) == 1;
        char* bytes = nullptr;
        const long n = BIO_get_mem_data(out, &bytes);
        // BIO_get_mem_data only points into the BIO's own memory, so the content is copied before
        // the BIO is freed.
        Bytes plain(bytes, bytes + n);
        BIO_free(out);
        PKCS7_free(p7);
        // The key sits in front of the 13-byte cipher identifier.
        if (!opened || plain.size() < 29) return {};
        // The last 29 bytes are 16 of key and 13 of identifier, so the key runs from size - 29 up
        // to size - 13.
        return Bytes(plain.end() - 29, plain.end() - 13);
    }

    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    secfmt_testing::Context context;
    // A member and not a local, because openUsers refers to it for as long as the fixture lives.
    const std::int64_t index[1] = {0};
    const FMTLIBCertificate openUsers{1, 1, nullptr, index};
    const FMTLIBCertificate fullAccess{1, 0, nullptr, nullptr};
};

TEST_F(DocumentLayersTest, AnEncipheredDocumentDeciphersWithItsDataKey) {
    HeapAllocator allocator;
    fmtlib_testing::TempDir dir;
    KvdSecuInfo security(allocator);
    ASSERT_EQ(security.setTypeOfSecurity(3), 0);
    ASSERT_EQ(security.setRestriction(0, 0, 0, 0), 0);
    ASSERT_EQ(security.setCertificates(&openUsers, &fullAccess, &context), 0);
    DocInput in;
    in.pages = pages(dir);
    in.security = &security;
    in.secuPattern = dir.file("data_s0_%d.tmp");
    in.thumbFile = dir.file("data_t0.tmp");
    auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(out.finalVersion, 8);
    // The writer reports the final version only as a result, so the test puts it into the header
    // byte from which the script reads version 8.
    out.file[4] = static_cast<std::uint8_t>(out.finalVersion);
    // The OCR input p.navo lies in the same directory, so an empty listing requires that it is
    // gone too, not just the security and thumbnail files.
    EXPECT_EQ(fmtlib_testing::run_command("ls " + dir.path()), "") << "temporary files left";

    const Bytes key = dataKey(trailerElement(out.file, 0x89));
    ASSERT_EQ(key.size(), 16u);
    // In the script, s is the layout read without the key and full the reading with it. The tree
    // must be absent from s.
    std::string checks = "key = bytes.fromhex('" + hex(key) + "')\n";
    checks += "pages = [bytes((k * 7) & 255 for k in range(n)) for n in (1000, 1037)]\n";
    // The uniform thumbnail must unpack to 54 + 48 * 16 = 822 bytes, while the noisy one has no
    // raw length because it is stored as it is. Object 4 is the second page's image, as the first
    // page takes objects 0 to 3. The MAC input is a 20-byte SHA-1 and 12 zero bytes, 32 in all, so
    // it fills whole AES blocks.
    checks += R"(
import hashlib
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
assert s['enciphered'] and 'tree' not in s
t = s['trailer']
assert t['elements'] == ['80', '81', '82', '83', '84', '85', '88', '89', '8a', '8b', '8c',
                         '86'], t['elements']
assert data[slice(*t['label'])] == b'NQSSDES\0'
assert all(o.get('enciphered') for o in s['objects']) and len(s['objects']) == 6
# The MAC: the SHA-1 of the security data, zero-padded to 32 bytes, enciphered.
mac = hashlib.sha1(data[slice(*t['security_data'])]).digest() + bytes(12)
e = Cipher(algorithms.AES(key), modes.CBC(bytes(16))).encryptor()
assert data[slice(*t['mac'])] == e.update(mac) + e.finalize()
full = kvd_read.read_file(data, dump, key)
roles = [o['role'] for o in full['objects']]
assert roles == ['image', 'thumbnail', 'ocr_text', 'ocr_rects', 'image', 'thumbnail'], roles
for n, page in ((0, pages[0]), (4, pages[1])):
    assert open('%s/object-%d.bin' % (dump, n), 'rb').read() == page
raws = [o.get('raw_length') for o in full['objects']]
assert raws[1] == 54 + 48 * 16 and raws[5] is None, raws
assert open('%s/object-2.raw' % dump, 'rb').read() == b'abcde\r\nfg\0'
bodies = [st for st in full['tree']['storages'] if st['id'] == 0x8010]
refs = bodies[0]['refs']
assert sorted(refs) == ['58', '63', '64', '7'], refs
assert all(len(r[4]) == 16 and len(r[6]) == 16 for r in refs.values())
assert len({r[4] for r in refs.values()}) == 4, 'one start vector per object'
assert bodies[1]['refs']['58'][2] == 54 + 48 * 16 + full['objects'][5]['data_offset']
assert full['header']['version'] == 8
)";
    // checkWithReader returns an empty string when every assertion held, so a failure shows the
    // reader's output.
    EXPECT_EQ(checkWithReader(out.file, checks), "");
    // Without the key only the layout is checked; a wrong key fails the tree digest.
    Bytes wrong = key;
    // One flipped bit keeps the key at 16 bytes, so the refusal must come from the deciphered
    // content and not from the key's size.
    wrong[0] ^= 1;
    EXPECT_NE(checkWithReader(out.file, "kvd_read.read_file(data, dump, bytes.fromhex('" +
                                            hex(wrong) + "'))\n"),
              "");
}

TEST_F(DocumentLayersTest, TheSignatureOfTheFirstTrailerVerifies) {
    HeapAllocator allocator;
    fmtlib_testing::TempDir dir;
    KvdSigInfo signature;
    signature.setTypeOfSignature(1);
    const std::int64_t signer[1] = {0};
    const FMTLIBCertificate who{1, 1, nullptr, signer};
    signature.setCertificate(&who, &context);
    // The script finds the signature on page 2, with the negative x turned into 21000 - 3000 =
    // 18000 and y kept at 2000. The 600 and 200 come back unchanged in attribute 2001.
    signature.setPosition(2, -3000, 2000, 600, 200);
    FMTLIBTime time{};
    time.tm_year = 124;
    time.tm_mday = 5;
    signature.setSignedTime(time);
    ASSERT_EQ(signature.setSlotNum(4), 0);
    // Called once type, certificate, position, time and slot are set, and paired with cancelDoc at
    // the end of the test.
    ASSERT_EQ(signature.startDoc(), 0);
    DocInput in;
    in.pages = pages(dir);
    // Without OCR text each page has only its image and thumbnail, and this test is about the
    // signature alone.
    in.pages[0].navo.clear();
    in.signature = &signature;
    in.thumbFile = dir.file("data_t0.tmp");
    auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(out.finalVersion, 8);
    ASSERT_GT(out.firstTrailerEnd, 0);
    // The storage's header update: the final version in byte 4.
    out.file[4] = static_cast<std::uint8_t>(out.finalVersion);
    // The signature must verify over exactly the bytes before end, and changing the last of them
    // must break it, which pins the boundary from inside. In the expected storages the extra
    // 0x1302 and 0x8043 follow the second page, the one given to setPosition. The info ends in two
    // DER integers: 02 02 00 C8 is 200, its leading zero keeping it positive, and 02 02 02 58 is
    // 600. The metafile has 9 header words, six records of 5 and a last one of 3, so 42 words or
    // 84 bytes.
    const std::string checks = "end = " + std::to_string(out.firstTrailerEnd) + "\n" + R"(
import struct, subprocess
t = s['trailer']
assert t['elements'][-5:] == ['8c', '8e', '8f', '90', '86'] or \
    t['elements'][-4:] == ['8e', '8f', '90', '86'], t['elements']
assert t['first_trailer_end'] == end and t['signed'] == 1
assert s['first_trailer']['elements'][-1] == '86' and '8e' not in s['first_trailer']['elements']
def verify(content):
    open(dump + '/sig.der', 'wb').write(data[slice(*t['signature'])])
    open(dump + '/content', 'wb').write(content)
    return subprocess.run(['openssl', 'smime', '-verify', '-binary', '-noverify', '-inform',
                           'DER', '-in', dump + '/sig.der', '-content', dump + '/content',
                           '-out', '/dev/null'], capture_output=True).returncode == 0
assert verify(data[:end])
assert not verify(data[:end - 1] + bytes([data[end - 1] ^ 1]))
st = s['tree']['storages']
ids = [x['id'] for x in st]
assert ids == [0xC013, 0x1303, 0x1301, 0x1302, 0x8010, 0x1301, 0x1302, 0x8010, 0x1302, 0x8043,
               0x1304, 0x1306, 0x1305], ['%x' % i for i in ids]
assert st[2]['attributes']['2001'] == 1 and st[5]['attributes']['2001'] == 2
assert st[8]['attributes'] == {'52': [21000 - 3000, 2000], '2001': [600, 200]}, st[8]
o = st[9]
a = o['attributes']
assert (a['3'], a['5'], a['55'], a['56'], a['62'], a['2001'], a['2005'], a['2006']) == \
    (2, [600, 200], 1, 1, 0, 102, 'SC 1.0', 0), a
assert len(a['2002']) == 24
assert [e[2] for e in o['table']] == ['%smid', '%smin', '%spd', '%pdbv', '%sigver', '%sigpos']
info = bytes.fromhex(o['hex']['2003'])
assert info[:1] == b'\x30' and info[-8:] == bytes.fromhex('020200c802020258'), info[-8:].hex()
# The empty page descriptors carry the compressed empty metafile.
wmf = struct.pack('<HHHIHIH', 1, 9, 0x300, 42, 0, 5, 0)
for fn, p in ((0x20B, (0, 0)), (0x20C, (2000, 2000)), (0x102, (1, 0)), (0x209, (0, 0)),
              (0x102, (1, 0)), (0x209, (1, 0)), (0, ())):
    wmf += struct.pack('<IH', 3 + len(p), fn) + b''.join(struct.pack('<H', v) for v in p)
for tag in ('7', '2004'):
    pd = bytes.fromhex(o['hex'][tag])
    assert kvd_read.extract(pd[-42:], 84) == wmf
)";
    EXPECT_EQ(checkWithReader(out.file, checks), "");
    signature.cancelDoc();
}

// The security file's pattern is filled, never used as a format: a stray conversion in it is
// refused.
TEST_F(DocumentLayersTest, APatternWithAStrayConversionIsRefused) {
    HeapAllocator allocator;
    fmtlib_testing::TempDir dir;
    KvdSecuInfo security(allocator);
    ASSERT_EQ(security.setTypeOfSecurity(3), 0);
    ASSERT_EQ(security.setRestriction(0, 0, 0, 0), 0);
    ASSERT_EQ(security.setCertificates(&openUsers, &fullAccess, &context), 0);
    DocInput in;
    in.security = &security;
    // The permitted %d is there as well, so only %s and %n can be the reason for the refusal. The
    // document still gets as far as the trailer, the step that fails.
    in.secuPattern = dir.file("a%s%n_%d.tmp");
    const auto out = writeDocument(allocator, in);
    EXPECT_LT(out.status, 0);
    EXPECT_EQ(out.failedStep, "getFileTrailer");
}

// Both layers: the enciphered file is signed over its first trailer, and reads with its key.
TEST_F(DocumentLayersTest, AnEncipheredDocumentSigned) {
    HeapAllocator allocator;
    fmtlib_testing::TempDir dir;
    KvdSecuInfo security(allocator);
    ASSERT_EQ(security.setTypeOfSecurity(3), 0);
    ASSERT_EQ(security.setRestriction(0, 0, 0, 0), 0);
    ASSERT_EQ(security.setCertificates(&openUsers, &fullAccess, &context), 0);
    KvdSigInfo signature;
    signature.setTypeOfSignature(1);
    signature.setCertificate(&openUsers, &context);
    // On page 1 the signature's storage follows that page's own: 0xC013, 0x1303, 0x1301, 0x1302,
    // 0x8010 and 0x1302 come before it, which is the index 6 the script expects.
    signature.setPosition(1, 100, 200, 60, 20);
    ASSERT_EQ(signature.setSlotNum(4), 0);
    ASSERT_EQ(signature.startDoc(), 0);
    DocInput in;
    in.pages = pages(dir);
    in.security = &security;
    in.secuPattern = dir.file("data_s0_%d.tmp");
    in.thumbFile = dir.file("data_t0.tmp");
    in.signature = &signature;
    auto out = writeDocument(allocator, in);
    ASSERT_EQ(out.status, 0) << out.failedStep;
    EXPECT_EQ(out.finalVersion, 8);
    // Byte 4 lies inside the signed range, so the signature is checked against the patched version
    // and the patch must come first.
    out.file[4] = static_cast<std::uint8_t>(out.finalVersion);
    const Bytes key = dataKey(trailerElement(out.file, 0x89));
    ASSERT_EQ(key.size(), 16u);
    // The first six elements, 80 to 85, are skipped in the comparison. The signature is verified
    // over the enciphered bytes as they stand in the file, so that step needs no data key; the key
    // serves only to read the tree afterwards.
    const std::string checks = "end = " + std::to_string(out.firstTrailerEnd) + "\n" +
                               "key = bytes.fromhex('" + hex(key) + "')\n" + R"(
import subprocess
t = s['trailer']
assert t['elements'][6:] == ['88', '89', '8a', '8b', '8c', '8e', '8f', '90', '86'], t['elements']
open(dump + '/sig.der', 'wb').write(data[slice(*t['signature'])])
open(dump + '/content', 'wb').write(data[:end])
assert subprocess.run(['openssl', 'smime', '-verify', '-binary', '-noverify', '-inform', 'DER',
                       '-in', dump + '/sig.der', '-content', dump + '/content', '-out',
                       '/dev/null'], capture_output=True).returncode == 0
full = kvd_read.read_file(data, dump, key)
ids = [x['id'] for x in full['tree']['storages']]
assert ids.count(0x8043) == 1 and ids.index(0x8043) == 6, ids
)";
    EXPECT_EQ(checkWithReader(out.file, checks), "");
    signature.cancelDoc();
}

// A type-2 signature needs no version the writer knows: the final version is an error and the
// first trailer finds no slot to sign with.
TEST_F(DocumentLayersTest, ASignatureWithoutAVersionStopsAtTheFirstTrailer) {
    HeapAllocator allocator;
    KvdSigInfo signature;
    // Type 2 takes the place of type 1 here, and setSlotNum is not called, unlike in the other
    // signature tests.
    signature.setTypeOfSignature(2);
    signature.setCertificate(&openUsers, &context);
    ASSERT_EQ(signature.startDoc(), 0);
    DocInput in;
    in.signature = &signature;
    const auto out = writeDocument(allocator, in);
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.failedStep, "getFileTrailer");
    // The first trailer was never completed, so there is no end position to report.
    EXPECT_EQ(out.firstTrailerEnd, -1);
    signature.cancelDoc();
}

// A signature larger than the document keeps room for stops the trailer.
TEST_F(DocumentLayersTest, AnOversizedSignatureStopsTheTrailer) {
    HeapAllocator allocator;
    KvdSigInfo signature;
    signature.setTypeOfSignature(1);
    const FMTLIBCertificate who{1, 1, nullptr, index};
    signature.setCertificate(&who, &context);
    ASSERT_EQ(signature.setSlotNum(4), 0);
    ASSERT_EQ(signature.startDoc(), 0);
    // One byte above the limit of 10240, the smallest size that has to be refused.
    secfmt_testing::set_signed_data_size(10241);
    DocInput in;
    in.signature = &signature;
    ::testing::internal::CaptureStdout();
    const auto out = writeDocument(allocator, in);
    // Fetching the captured text also ends the capture, so it comes before the other expectations,
    // whose messages then reach the normal output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "kvdlib: 10241 bytes SignedData is larger than my max 10240\n");
    EXPECT_EQ(out.status, -103);
    // startDoc is paired with cancelDoc even after a document that failed.
    signature.cancelDoc();
}

}  // namespace
}  // namespace kvdlib
