// Whole files that need the working security back end: PDF/A-1b with its XMP packet and
// output intent, encrypted files, and a signed file, each read back by outside programs.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_pdf_maker_driver.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/secfmt_testing.h"

namespace {

using fmtlib_testing::DriverFile;
using fmtlib_testing::DriverPage;
using fmtlib_testing::MakerDriver;
using fmtlib_testing::run_command;
using fmtlib_testing::TempDir;
using Bytes = std::vector<uint8_t>;

// Builds whole PDF files with MakerDriver in a temporary directory and judges each one by
// searching its bytes and by running outside tools such as xmllint, qpdf, pdfinfo and pdfsig on
// it. The helpers turn output into searchable text, make gray pages and reduce a command to its
// exit status. The tests cover archive files with their metadata, a metadata packet too big to
// build, password encryption, the stream length under AES, and signing with a key and certificate
// made for the run.
std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes deflate(const Bytes& raw) { return fmtlib_testing::zlib_compress(raw); }

// The side * side gray bytes are deflated here because the layer is declared as Flate data.
DriverPage gray_page(std::size_t side) {
    return fmtlib_testing::single_image_page(static_cast<int32_t>(side), static_cast<int32_t>(side),
                                             72, FMTLIB_PDF_COMP_FLATE, FMTLIB_PDF_CS_GRAY, 8,
                                             deflate(fmtlib_testing::random_bytes(side * side, 5)));
}

int status_of(const std::string& command) {
    // Starting from -1 keeps a status that was never filled in from passing for the 0 of success.
    int status = -1;
    run_command(command + " > /dev/null 2>&1", &status);
    return status;
}

// The bytes of object 7's stream.
std::string xmp_packet(const std::string& file) {
    // The leading newline keeps an object such as 17 from matching.
    const std::size_t object = file.find("\n7 0 obj\n");
    // The 7 skips "stream" and its newline, so start is the first byte of the packet.
    const std::size_t start = file.find("stream\n", object) + 7;
    return file.substr(start, file.find("\nendstream", start) - start);
}

// Runs three mixes of title, author and colour space. Colour space 1 must bring an output intent
// and a PDF/A claim; colour space 0 must bring calibrated colour spaces and no claim.
TEST(FmtLibPdfMakerFileCrypto, PdfA1bCarriesAWellFormedXmpPacketAndTheOutputIntent) {
    const char* title = "Tom & Jerry <1>";
    struct Case {
        const char* title;
        const char* author;
        uint32_t colour_space;
    };
    // The middle case has neither title nor author, which is the one where the packet must not
    // even declare the dc namespace.
    const Case cases[] = {{title, "A. Author", 1}, {nullptr, nullptr, 1}, {title, nullptr, 0}};
    for (const Case& c : cases) {
        TempDir dir;
        MakerDriver d(dir.path());
        DriverFile f;
        // The characters & and < would break the XML if they were copied unescaped, so both the
        // creator and the title carry them.
        f.creator = "scan & <go>";
        f.title = c.title;
        f.author = c.author;
        f.archive_type = 2;
        f.archive_color_space = c.colour_space;
        f.icc = fmtlib_testing::srgb_profile();
        ASSERT_EQ(d.write(f, {gray_page(16)}), 0);
        const std::string file = text(d.output());
        fmtlib_testing::write_file(dir.file("a.pdf"), d.output());
        EXPECT_EQ(file.substr(0, 9), "%PDF-1.4\n");
        const bool intent = c.colour_space == 1;
        EXPECT_EQ(fmtlib_testing::check_pdf_file(dir.file("a.pdf")), "ok");
        // Calibrated colour spaces leave the page's gray fills and text colours uncalibrated.
        EXPECT_EQ(fmtlib_testing::claims_pdfa(dir.file("a.pdf")), intent);
        EXPECT_NE(file.find("/Metadata 7 0 R\n"), std::string::npos);
        EXPECT_NE(file.find("\n/ID [<"), std::string::npos);
        EXPECT_EQ(file.find("/OutputIntents [ 8 0 R ]\n") != std::string::npos, intent);
        // The gray page image shows the choice: with colour space 0 its dictionary holds the
        // CalGray array, with 1 it names a device space and relies on the output intent.
        EXPECT_EQ(file.find("/ColorSpace \n[\n/CalGray\n") != std::string::npos, !intent);
        const std::string packet = xmp_packet(file);
        fmtlib_testing::write_file(dir.file("xmp.xml"), Bytes(packet.begin(), packet.end()));
        // Parsing with an XML tool finds any unescaped character or unclosed element, including
        // ones the searches below do not look for.
        EXPECT_EQ(status_of("xmllint --noout " + dir.file("xmp.xml")), 0) << packet;
        EXPECT_NE(packet.find("<xap:CreatorTool>scan &amp; &lt;go&gt;</xap:CreatorTool>"),
                  std::string::npos);
        // The test sets no time in the driver file, and the date expected for that is the start of
        // the epoch.
        EXPECT_NE(packet.find("<xap:CreateDate>1970-01-01T00:00:00+00:00</xap:CreateDate>"),
                  std::string::npos);
        EXPECT_EQ(packet.find("dc:title") != std::string::npos, c.title != nullptr);
        if (c.title != nullptr) {
            EXPECT_NE(packet.find(">Tom &amp; Jerry &lt;1&gt;</rdf:li>"), std::string::npos);
        }
        // The namespace must be missing exactly when title and author are both null; a title
        // alone, as in the third case, is enough to need it.
        EXPECT_EQ(packet.find("xmlns:dc=") == std::string::npos,
                  c.title == nullptr && c.author == nullptr);
        // 19 is the length of the closing processing instruction, so nothing may follow it inside
        // the stream.
        EXPECT_EQ(packet.substr(packet.size() - 19), "<?xpacket end='w'?>");
        // Makes sure that 53 bytes exist before the next check looks at the newline behind them.
        EXPECT_EQ(packet.substr(0, 53).size(), 53u);
        EXPECT_EQ(packet[53], '\n');
    }
}

// Three fields of 1,000 ampersands grow to 15,000 bytes once escaped. The metadata step has to
// refuse them as a whole, leaving both the output buffer and the file size as they were.
TEST(FmtLibPdfMakerFileCrypto, AnXmpPacketPastTheWorkBufferIsRefusedBeforeItIsWritten) {
    TempDir dir;
    MakerDriver d(dir.path());
    const std::string amps(1000, '&');  // 5,000 bytes each once escaped
    DriverFile f;
    f.title = f.subject = f.author = amps.c_str();
    f.archive_type = 2;
    // The file is started and given a page by hand, not by write, so that the metadata step can be
    // called on its own and its state checked.
    ASSERT_EQ(d.start_file(f), 0);
    ASSERT_EQ(d.add_page(gray_page(4)), 0);
    FMTLIBPdfMakerParam& m = d.maker();
    // 65,536 bytes would hold the 15,000 escaped ones with ease, so the space error can't come
    // from the output buffer.
    Bytes out(1 << 16);
    FMTLIBPdfOutBuf pbuf{1 << 16, 0, out.data()};
    const uint32_t size = m.object.file_size;
    EXPECT_EQ(FmtLibPdfMakerFileMetadata(7, &m, &pbuf), FMTLIB_PDF_ERR_SPACE);
    EXPECT_EQ(pbuf.used, 0);
    EXPECT_EQ(m.object.file_size, size);
}

// Each encryption type is checked by the revision qpdf reports, by the strings that come back
// after decryption, and by a full read with the user password.
TEST(FmtLibPdfMakerFileCrypto, EncryptedFilesOpenWithTheirPassword) {
    // The list of custom entries is an array of pointers closed by a null one.
    const FMTLIBPdfCustomMeta dept{"Dept", "Hi"};
    const void* custom[] = {&dept, nullptr};
    struct Case {
        uint32_t encrypt_type;
        const char* revision;
    };
    const Case cases[] = {{FMTLIB_PDF_ENC_RC4_40, "R = 2"},
                          {FMTLIB_PDF_ENC_RC4_128, "R = 3"},
                          {FMTLIB_PDF_ENC_AES_128, "R = 4"}};
    for (const Case& c : cases) {
        TempDir dir;
        MakerDriver d(dir.path());
        DriverFile f;
        const uint8_t parray[32] = {};
        f.sec = FMTLIBPdfSecParam{
            FMTLIB_PDF_SEC_PASSWORD, c.encrypt_type, 0, parray, "user", "owner", nullptr};
        f.title = "Secret (title)";
        f.custom = custom;
        // The second page states its data length in advance, so the maker writes /Length as a
        // number in the image dictionary. That number must already allow for what AES adds.
        DriverPage declared = gray_page(32);
        declared.layers[0].layer.length = static_cast<int32_t>(declared.layers[0].data.size());
        ASSERT_EQ(d.write(f, {gray_page(24), declared}), 0) << c.revision;
        const std::string path = dir.file("e.pdf");
        fmtlib_testing::write_file(path, d.output());
        const std::string file = text(d.output());
        // This is "Hi" as UTF-16 hex digits with a byte order mark. Finding it would mean that the
        // custom entry went out unencrypted.
        EXPECT_EQ(file.find("FEFF00480069"), std::string::npos);
        EXPECT_NE(run_command("qpdf --show-encryption --password=user " + path).find(c.revision),
                  std::string::npos);
        // Asserted, because pdfinfo below reads the decrypted copy that this command writes.
        ASSERT_EQ(status_of("qpdf --password=user --decrypt " + path + " " + dir.file("d.pdf")), 0);
        EXPECT_EQ(fmtlib_testing::check_pdf_file(path, "user"), "ok") << c.revision;
        const std::string info = run_command("pdfinfo -custom " + dir.file("d.pdf"));
        EXPECT_NE(info.find("Dept:            Hi\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Title:           Secret (title)\n"), std::string::npos) << info;
        if (c.encrypt_type == FMTLIB_PDF_ENC_AES_128) {
            const int32_t declared_length = declared.layers[0].layer.length;
            // AES puts a 16-byte vector first and pads the data to the next multiple of 16, with
            // at least one byte of padding. The formula is the same as in written_length of the
            // image code.
            const int32_t written = (declared_length + 32) / 16 * 16;
            EXPECT_NE(file.find("/Length " + std::to_string(written) + "\n"), std::string::npos);
        }
    }
}

// 1,000 bytes are padded to 1,008, and the 16-byte vector makes 1,024. The data is no real JPEG,
// so only the dictionary text is checked and no outside reader is run.
TEST(FmtLibPdfMakerFileCrypto, AesLengthOfAThousandDeclaredBytesIsWrittenAs1024) {
    TempDir dir;
    MakerDriver d(dir.path());
    DriverFile f;
    const uint8_t parray[32] = {};
    f.sec = FMTLIBPdfSecParam{
        FMTLIB_PDF_SEC_PASSWORD, FMTLIB_PDF_ENC_AES_128, 0, parray, "u", "o", nullptr};
    DriverPage page = fmtlib_testing::single_image_page(10, 10, 72, FMTLIB_PDF_COMP_DCT,
                                                        FMTLIB_PDF_CS_GRAY, 8, Bytes(1000, 3));
    page.layers[0].layer.length = 1000;
    ASSERT_EQ(d.write(f, {page}), 0);
    EXPECT_NE(text(d.output()).find("/Filter /DCTDecode\n/Length 1024\n>>\n"), std::string::npos);
}

// Owns a fresh key and certificate and lends them to the context. The certificate entry points at
// this object's own index array, so the object must stay in place and outlive the writing of the
// file.
struct Signed {
    secfmt_testing::Context context;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    int64_t index[1] = {0};
    FMTLIBCertificate certificate{1, 1, nullptr, index};
    Signed() {
        EXPECT_TRUE(secfmt_testing::make_identity("signer", &cert, &key));
        context.signer_cert = cert;
        context.signer_key = key;
    }
    ~Signed() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

TEST(FmtLibPdfMakerFileCrypto, SignedFilePassesPdfsigWithAByteRangeOverAllButTheContents) {
    // The last run yields at every step that can: the pre-rendered table and trailer too.
    const std::pair<bool, int32_t> runs[] = {
        {false, 1436064}, {true, 1436064}, {true, FMTLIB_PDF_MAKER_LOW_ROOM + 1500}};
    // The small capacity goes with 700 pages, whose page objects alone need 14,000 bytes in the
    // cross-reference table at 20 bytes an entry.
    for (const auto& [appearance, capacity] : runs) {
        SCOPED_TRACE(capacity);
        TempDir dir;
        Signed s;
        const std::string image = dir.file("appearance.jpg");
        run_command(
            "/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (200, 100), "
            "(10, 90, 200)).save('" +
            image + "')\"");
        // The last two fields match the 200 by 100 pixels of the picture made above.
        const FMTLIBPdfSigAppea appea{0, image.c_str(), 0, 7, 8, 2, 3, 200, 100};
        MakerDriver d(dir.path(), capacity);
        DriverFile f;
        f.sig = FMTLIBPdfSigParam{
            1, 0, &s.certificate, 2, 2540, 5080, 5080, 5080, appearance ? &appea : nullptr};
        f.sec_context = reinterpret_cast<uintptr_t>(&s.context);
        FMTLIBTime time{};
        time.time = 1707440700u;
        f.time = &time;
        ASSERT_EQ(d.write(f, std::vector<DriverPage>(capacity < 100000 ? 700 : 2, gray_page(16))),
                  0);
        const std::string path = dir.file("s.pdf");
        fmtlib_testing::write_file(path, d.output());
        EXPECT_EQ(fmtlib_testing::check_pdf_file(path), "ok");
        const std::string file = text(d.output());
        EXPECT_NE(file.find("/Annots 5 0 R\n"), std::string::npos);
        // First and last match being the same means that exactly one page carries the annotation.
        EXPECT_EQ(file.find("/Annots 5 0 R\n"), file.rfind("/Annots 5 0 R\n"));
        EXPECT_EQ(file.find("/Subtype /Form\n") != std::string::npos, appearance);
        const std::string sig = run_command("pdfsig " + path + " 2>&1");
        EXPECT_NE(sig.find("Signature #1"), std::string::npos) << sig;
        EXPECT_EQ(sig.find("Signature #2"), std::string::npos) << sig;
        EXPECT_NE(sig.find("Signature Validation: Signature is Valid."), std::string::npos) << sig;
        // pdfsig prints this only when the signed ranges reach over the whole file.
        EXPECT_NE(sig.find("Total document signed"), std::string::npos) << sig;
        std::smatch ranges;
        ASSERT_TRUE(std::regex_search(
            sig, ranges, std::regex(R"(Signed Ranges: \[0 - (\d+)\], \[(\d+) - (\d+)\])")))
            << sig;
        // The first range ends just before the '<' of the signature contents and the second
        // resumes just after its '>'. With ranges [0 - 100] and [200 - 300], file[100] is '<',
        // file[199] is '>', and the 98 characters between them must all be hex digits.
        const std::size_t gap = std::stoul(ranges[1]), resume = std::stoul(ranges[2]);
        EXPECT_EQ(std::stoul(ranges[3]), file.size());
        EXPECT_EQ(file[gap], '<');
        EXPECT_EQ(file[resume - 1], '>');
        EXPECT_EQ(
            file.substr(gap + 1, resume - gap - 2).find_first_not_of("0123456789ABCDEFabcdef"),
            std::string::npos);
    }
}

}  // namespace
