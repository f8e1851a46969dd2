/*
 * Runs the PDF maker on small tasks and checks the bytes and settings it produces: encrypted
 * strings and streams, file identifiers, version numbers and the signature digest. EncryptedTask
 * sets up a maker with its own folder and output buffer; a test applies settings, writes pieces
 * with put and collects them with take, which also empties the buffer. Encrypted output is checked
 * by undoing it, with unescape and aes_decrypt leading back to the input text. The last test needs
 * no maker and compares identifiers made in two processes.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;
using fmtlib_testing::TempDir;

struct EncryptedTask {
    // Members are destroyed in reverse order after the destructor body, so the folder outlives the
    // maker and its closing call.
    TempDir dir;
    FMTLIBPdfAllocator system{};
    std::unique_ptr<FMTLIBPdfMakerParam> maker = std::make_unique<FMTLIBPdfMakerParam>();
    Bytes out = Bytes(65536);
    // Points into out, which therefore has to be declared earlier and must not be resized.
    FMTLIBPdfOutBuf pbuf{65536, 0, out.data()};

    EncryptedTask() {
        // The 10 is the page limit that the signature test relies on: page 10 is accepted there
        // and page 11 refused.
        EXPECT_EQ(FmtLibPdfMakerInit(7, maker.get(), 10, 0xFFFFFFFFu, &system), 0);
        EXPECT_EQ(FmtLibPdfMakerInit2(7, maker.get(), 2, dir.path().c_str()), 0);
        EXPECT_EQ(FmtLibPdfMakerInitParam(7, maker.get()), 0);
    }
    ~EncryptedTask() { EXPECT_EQ(FmtLibPdfMakerEnd(7, maker.get(), &system), 0); }
    int set_param(uint32_t security, uint32_t type, uint32_t archive) {
        const uint8_t parray[32] = {};
        const FMTLIBPdfSecParam sec{security, type, 0, parray, "user", "owner", nullptr};
        // All zero, so no signature is requested.
        const FMTLIBPdfSigParam sig{};
        FMTLIBPdfFileParam file{};
        file.sec_param = &sec;
        file.sig_param = &sig;
        file.archive_type = archive;
        return FmtLibPdfMakerSetParam(7, maker.get(), &file);
    }
    // Writes a piece as part of object 30, the number aes_decrypt builds into its key. A nonzero
    // more says that further pieces follow; the call with 0 ends the data.
    int put(const std::string& s, int type, int more) {
        const FMTLIBPdfMakerData piece{static_cast<uint32_t>(s.size()),
                                       reinterpret_cast<const uint8_t*>(s.data())};
        return FmtLibPdfMakerPutDataMain(7, maker.get(), &pbuf, &piece, 30, type, more, 1);
    }
    Bytes take() {
        Bytes b(out.begin(), out.begin() + pbuf.used);
        pbuf.used = 0;
        return b;
    }
};

Bytes unescape(const Bytes& in) {
    Bytes out;
    for (std::size_t k = 0; k < in.size(); ++k) {
        uint8_t c = in[k];
        if (c == '\\') {
            // The input must not end in a single backslash, because the byte after it is read
            // without a test. Characters other than t, n, f and r stand for themselves, so an
            // escaped bracket gives the bracket.
            const uint8_t e = in[++k];
            c = e == 't' ? '\t' : e == 'n' ? '\n' : e == 'f' ? '\f' : e == 'r' ? '\r' : e;
        }
        out.push_back(c);
    }
    return out;
}

// Object 30, generation 0, AES: MD5 over the file key, the reference and "sAlT".
Bytes aes_decrypt(const uint8_t* file_key, const Bytes& data) {
    Bytes salted(file_key, file_key + 16);
    // Three bytes of object number, low byte first, then two of generation: with the 16 key bytes
    // and the four letters, 25 bytes are hashed.
    salted.insert(salted.end(), {30, 0, 0, 0, 0, 's', 'A', 'l', 'T'});
    uint8_t key[16];
    EVP_Digest(salted.data(), salted.size(), key, nullptr, EVP_md5(), nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The first 16 bytes of the data are the initialization vector, so the ciphertext starts at
    // offset 16.
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, data.data());
    Bytes plain(data.size());
    int n = 0, last = 0;
    EXPECT_EQ(EVP_DecryptUpdate(ctx, plain.data(), &n, data.data() + 16,
                                static_cast<int>(data.size() - 16)),
              1);
    // Also checks the padding, so a wrong key or a cut ciphertext will usually fail here already.
    EXPECT_EQ(EVP_DecryptFinal_ex(ctx, plain.data() + n, &last), 1);
    EVP_CIPHER_CTX_free(ctx);
    plain.resize(static_cast<std::size_t>(n + last));
    return plain;
}

TEST(FmtLibPdfMakerCrypto, EncryptedStringsAndDeflatedEncryptedStreams) {
    EncryptedTask t;
    ASSERT_EQ(t.set_param(1, 3, 0), 0);
    // The major version is in the low byte and the minor one above it, so this is 1.6.
    EXPECT_EQ(t.maker->version, 1 | (6 << 8));
    EXPECT_EQ(t.maker->enc.on, 1);
    EXPECT_EQ(t.maker->enc.aes, 1);
    EXPECT_NE(Bytes(t.maker->file_id, t.maker->file_id + 16), Bytes(16, 0));

    const std::string text = "a (string)\\ in\tthree\npieces";
    // The cut after ten characters falls between the closing bracket and the backslash. Cipher
    // state has to carry over to the next piece, and the empty last call lets the cipher write its
    // final block.
    ASSERT_EQ(t.put(text.substr(0, 10), FMTLIB_PDF_DATA_STRING, 1), 0);
    ASSERT_EQ(t.put(text.substr(10), FMTLIB_PDF_DATA_STRING, 1), 0);
    ASSERT_EQ(t.put("", FMTLIB_PDF_DATA_STRING, 0), 0);
    const Bytes written = t.take();
    // The file size counts the bytes as written, after encryption and escaping.
    EXPECT_EQ(t.maker->object.file_size, written.size());
    // Escaping was applied last, so it is undone first; the stream further down is not escaped and
    // goes straight to decryption.
    const Bytes plain = aes_decrypt(t.maker->enc.hdl->baseKey, unescape(written));
    EXPECT_EQ(std::string(plain.begin(), plain.end()), text);

    t.maker->flate.content = 1;
    const Bytes content = fmtlib_testing::content_text(30000, 3);
    const std::string stream(content.begin(), content.end());
    // Pieces of at most 9000 bytes make the compressor keep its state from call to call.
    for (std::size_t at = 0; at < stream.size(); at += 9000) {
        ASSERT_EQ(t.put(stream.substr(at, 9000), FMTLIB_PDF_DATA_CONTENT, 1), 0);
    }
    ASSERT_EQ(t.put("", FMTLIB_PDF_DATA_CONTENT, 0), 0);
    const Bytes deflated = aes_decrypt(t.maker->enc.hdl->baseKey, t.take());
    // The 16 spare bytes let a result that is slightly too long show up in the comparison. On
    // entry n is the room available, on return the real length.
    std::string inflated(stream.size() + 16, '\0');
    uLongf n = inflated.size();
    ASSERT_EQ(
        uncompress(reinterpret_cast<Bytef*>(inflated.data()), &n, deflated.data(), deflated.size()),
        Z_OK);
    inflated.resize(n);
    EXPECT_EQ(inflated, stream);

    // Dictionary text is never filtered.
    const FMTLIBPdfMakerData piece{3, reinterpret_cast<const uint8_t*>("<<\n")};
    ASSERT_EQ(FmtLibPdfMakerPutDataMain(7, t.maker.get(), &t.pbuf, &piece, 30, 0, 0, 0), 0);
    EXPECT_EQ(t.take(), Bytes({'<', '<', '\n'}));
}

TEST(FmtLibPdfMakerCrypto, ArchiveFileGetsAnIdentifierAndVersion14) {
    EncryptedTask t;
    ASSERT_EQ(t.set_param(0, 0, 2), 0);
    EXPECT_EQ(t.maker->version, 1 | (4 << 8));
    EXPECT_EQ(t.maker->enc.on, 0);
    EXPECT_NE(Bytes(t.maker->file_id, t.maker->file_id + 16), Bytes(16, 0));
    // Clears the settings so that the same task can take a second, conflicting set.
    ASSERT_EQ(FmtLibPdfMakerInitParam(7, t.maker.get()), 0);
    EXPECT_EQ(t.set_param(1, 3, 2), FMTLIB_PDF_ERR_INTERNAL);  // AES needs 1.6, PDF/A 1.4
}

TEST(FmtLibPdfMakerCrypto, SignatureSettingsAndTheDigestOfWrittenBytes) {
    secfmt_testing::Context context;
    ASSERT_TRUE(secfmt_testing::make_identity("signer", &context.signer_cert, &context.signer_key));
    const int64_t index[] = {0};
    const FMTLIBCertificate cert{1, 1, nullptr, index};
    const FMTLIBPdfSigAppea colour{0, "appearance.jpg", 0, 7, 8, 2, 3, 40, 20};
    FMTLIBPdfSigAppea rotated = colour;
    rotated.rotate = 90;
    FMTLIBPdfSigAppea gray_with_three = colour;
    // Only the colour space differs from the accepted appearance, so the error must come from its
    // combination with the other fields.
    gray_with_three.ColorSpace = 1;
    struct Case {
        const char* what;
        int32_t page;
        const FMTLIBPdfSigAppea* appea;
        int result;
    };
    const Case cases[] = {{"page 0", 0, nullptr, FMTLIB_PDF_ERR_DATA},
                          {"page past max_pages", 11, nullptr, FMTLIB_PDF_ERR_DATA},
                          {"rotated appearance", 1, &rotated, FMTLIB_PDF_ERR_DATA},
                          {"gray with three components", 1, &gray_with_three, FMTLIB_PDF_ERR_DATA},
                          {"colour appearance", 10, &colour, 0}};
    FMTLIBTime time{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh task for each case, so settings from a refused one can't affect the next.
        EncryptedTask t;
        const FMTLIBPdfSecParam sec{};
        const FMTLIBPdfSigParam sig{1, 0, &cert, c.page, 100, 200, 300, 400, c.appea};
        FMTLIBPdfFileParam file{};
        file.sec_param = &sec;
        file.sig_param = &sig;
        file.time = &time;
        file.sec_context = reinterpret_cast<uintptr_t>(&context);
        ASSERT_EQ(FmtLibPdfMakerSetParam(7, t.maker.get(), &file), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(t.maker->version, 1 | (5 << 8));
        EXPECT_EQ(t.maker->sig.appea.color_space, 0x30004);
        EXPECT_EQ(t.maker->sig.appea.compression, FMTLIB_PDF_COMP_DCT);
        ASSERT_EQ(FmtLibPdfMakerPutObjectStart(7, t.maker.get(), &t.pbuf, 1, 0), 0);
        ASSERT_EQ(t.put(">>\nendobj\n", 0, 0), 0);
        // Everything written so far, object start included, must have gone into the digest, so the
        // two counts agree.
        EXPECT_EQ(t.maker->sig.hdl->digested, static_cast<int32_t>(t.maker->object.file_size));
    }
    X509_free(context.signer_cert);
    EVP_PKEY_free(context.signer_key);
}

// A forked child shares the C library generator's state, so only a system random source
// gives the two processes different identifiers.
TEST(FmtLibPdfMakerCrypto, FileIdentifiersDifferAcrossProcesses) {
    uint8_t parent[16];
    int fds[2];
    // Made before the fork so that both processes hold its ends.
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        uint8_t id[16] = {};
        const int r = FmtLibPdfEncSetFileId(7, id);
        const bool ok = r == 0 && write(fds[1], id, sizeof id) == static_cast<ssize_t>(sizeof id);
        // Leaves without running exit handlers or flushing buffers copied from the parent, which
        // could repeat the test program's output.
        _exit(ok ? 0 : 1);
    }
    ASSERT_EQ(FmtLibPdfEncSetFileId(7, parent), 0);
    uint8_t other[16] = {};
    EXPECT_EQ(read(fds[0], other, sizeof other), static_cast<ssize_t>(sizeof other));
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    close(fds[1]);
    // Zero means that the child exited normally with code 0, so its identifier was made and
    // written in full.
    EXPECT_EQ(status, 0);
    EXPECT_NE(Bytes(parent, parent + 16), Bytes(other, other + 16));
}

}  // namespace
