/*
 * Checks the encrypting stream pipeline against an independent Python implementation. Strings and
 * streams are written through Parts_Stream into a page section, once with RC4 and once with AES,
 * and the appended bytes are read back from disk. Each case becomes one text line with the base
 * key, object number, plain text and cipher text. The script derives the object key itself,
 * decrypts, inflates where needed and compares.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_lpdf_section_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fmtlib_testing::TempDir;

// The script splits each line at white space, so an empty field would vanish and shift the ones
// after it; "-" keeps its place.
std::string hex(const uint8_t* p, std::size_t n) {
    return n == 0 ? "-" : fmtlib_testing::hex_digits(p, n);
}

// A literal string's bytes without its escapes.
Bytes unescape(const Bytes& text) {
    // Only t, n, f and r after a backslash stand for control characters; any other character
    // stands for itself, so "\(" gives "(". A lone backslash at the end is kept.
    Bytes out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        uint8_t c = text[at];
        if (c == '\\' && at + 1 < text.size()) {
            const uint8_t e = text[++at];
            c = e == 't' ? '\t' : e == 'n' ? '\n' : e == 'f' ? '\f' : e == 'r' ? '\r' : e;
        }
        out.push_back(c);
    }
    return out;
}

// Decrypts each line's bytes with the object key (and inflates deflated ones) and compares.
constexpr const char* kOracle = R"PY(
import hashlib, struct, sys, zlib
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives import padding
def b(h): return b"" if h == "-" else bytes.fromhex(h)
bad = 0
for line in open(sys.argv[1]):
    kind, key, obj, deflated, plain, cipher = line.split()
    key, obj, plain, cipher = b(key), int(obj), b(plain), b(cipher)
    salt = b"sAlT" if kind == "aes" else b""
    okey = hashlib.md5(key + struct.pack("<I", obj)[:3] + b"\0\0" + salt).digest()
    okey = okey[:min(len(key) + 5, 16)]
    if kind == "aes":
        d = Cipher(algorithms.AES(okey), modes.CBC(cipher[:16])).decryptor()
        u = padding.PKCS7(128).unpadder()
        got = u.update(d.update(cipher[16:]) + d.finalize()) + u.finalize()
    else:
        got = Cipher(algorithms.ARC4(okey), None).decryptor().update(cipher)
    if deflated == "1":
        got = zlib.decompress(got)
    if got != plain:
        bad += 1
        print("mismatch:", line.strip())
print("checked" if bad == 0 else "failed")
)PY";

TEST(LinearizedPipelineCrypto, StringsAndStreamsDecryptUnderTheObjectKey) {
    struct Cipher {
        const char* name;
        uint32_t type;
        uint8_t minor;
    };
    struct Block {
        uint32_t data_kind;
        int32_t comp;
        std::string plain;
    };
    // The string holds parentheses, a backslash and line ends, which matter to literal-string
    // escaping. The last block is 3024 bytes, mostly one repeated letter, and is the only one to
    // be deflated (comp 12).
    const Block blocks[] = {
        {FMTLIB_L_PDF_DATA_STRING, 0, "Adobe (Japan1) \\ \r\n"},
        {FMTLIB_L_PDF_DATA_STREAM, 0, "BT\n/F0 1 Tf\n3 Tr\nET\n"},
        {FMTLIB_L_PDF_DATA_STREAM, 12, std::string(3000, 'q') + "deflated then enciphered"},
    };
    const uint8_t parray[32] = {};
    const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::ostringstream lines;
    TempDir work;
    // The name also selects the script's branch: "aes" adds the salt and takes the first 16 cipher
    // bytes as the initialization vector, and anything else is decrypted as RC4.
    for (const Cipher c : {Cipher{"rc4", 2, 4}, Cipher{"aes", 3, 6}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fmtlib_testing::LpdfSectionDriver driver(dir.path(), 3);
        ASSERT_EQ(driver.start(), 0);
        L_PDF_PageParam page = fmtlib_testing::lpdf_test_page(2).param;
        ASSERT_EQ(FmtLib_L_PDF_Disk_PagesInit(0, driver.disk(), &page, &driver.counter()), 0);
        FMTLIBPdfAllocator system{};
        FMTLIBPdfEncHdl* enc = nullptr;
        ASSERT_EQ(FmtLibPdfEncCreate(0, &enc, &system), 0);
        ASSERT_EQ(FmtLibPdfEncDiskInit(0, enc, 0, dir.path().c_str()), 0);
        const FMTLIBPdfSecParam sec{1, c.type, 0, parray, "user", "owner", nullptr};
        const FMTLIBPdfVersion version{1, c.minor};
        ASSERT_EQ(FmtLibPdfEncInitInfo(0, enc, &sec, &version, id, nullptr), 0);
        const L_PDF_PartsContext parts = driver.parts(page);
        std::size_t before = 0;
        for (const Block& b : blocks) {
            // The object number goes into the key hash, so moving the counter gives each block its
            // own key and shows that the pipeline follows the counter.
            driver.counter().number += 3;
            int32_t total = 0;
            ASSERT_EQ(Parts_Stream(0, driver.disk(), parts.flate, enc, &parts.buffers.comp,
                                   &parts.buffers.enc, &driver.counter(), b.data_kind, b.comp, 1,
                                   reinterpret_cast<const uint8_t*>(b.plain.data()),
                                   static_cast<uint32_t>(b.plain.size()), &total),
                      0);
            // The section is read back by file name, so bytes still buffered in the open stream
            // must reach the file first.
            std::fflush(driver.disk()->pages.fp);
            const Bytes section = fmtlib_testing::read_file(dir.file("tmp_PAGES"));
            // The reported total must match the file's growth exactly; the same offset then cuts
            // this block's bytes out of the section.
            ASSERT_EQ(section.size(), before + static_cast<std::size_t>(total));
            Bytes cipher(section.begin() + static_cast<long>(before), section.end());
            before = section.size();
            // Strings are escaped after encryption, so the escapes have to be removed before
            // decrypting.
            if (b.data_kind == FMTLIB_L_PDF_DATA_STRING) cipher = unescape(cipher);
            // The base key comes from the handle itself, so the script tests the object key
            // derivation and the ciphers, not how the passwords lead to the base key.
            lines << c.name << ' ' << hex(enc->baseKey, static_cast<std::size_t>(enc->key_length))
                  << ' ' << driver.counter().number << ' ' << (b.comp == 12 ? 1 : 0) << ' '
                  << hex(reinterpret_cast<const uint8_t*>(b.plain.data()), b.plain.size()) << ' '
                  << hex(cipher.data(), cipher.size()) << '\n';
        }
        FmtLibPdfEncDestroy(0, enc, &system);
    }
    const std::string text = lines.str();
    fmtlib_testing::write_file(work.file("cases.txt"), Bytes(text.begin(), text.end()));
    // Starts as a failure value, so the check below cannot pass unless the run sets it.
    int status = -1;
    const std::string out = fmtlib_testing::run_python(kOracle, work.file("cases.txt"), &status);
    EXPECT_EQ(status, 0) << out;
    // A mismatch is only printed and the script still exits normally, so this comparison catches
    // wrong bytes, while the status catches a script that broke off, for example on bad padding.
    EXPECT_EQ(out, "checked\n");
}

}  // namespace
