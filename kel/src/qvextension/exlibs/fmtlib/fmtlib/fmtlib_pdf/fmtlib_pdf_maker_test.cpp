/*
 * Tests the maker's settings and its lowest output layer: version choice, refused settings,
 * escaping and deflating of data, size limits and the spill of the cross-reference table to disk.
 * A Task sets the maker up in the order the calls need, hands data to it through put, and ends it
 * in its destructor. Most tests then compare the bytes in the output buffer, or the maker's own
 * counters, with values worked out by hand. FileSettings and set_param do the same for the
 * per-file settings, where the defaults stand for a plain file.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/testing/fmtlib_test_support.h"

namespace {

using fmtlib_testing::TempDir;

constexpr uint32_t kAll = 0xFFFFFFFFu;

// A task's maker with its work files in a fresh folder and a 64 KiB output buffer.
struct Task {
    // Declared first and so destroyed last; the folder is still there when the destructor ends the
    // maker.
    TempDir dir;
    FMTLIBPdfAllocator system{};
    std::unique_ptr<FMTLIBPdfMakerParam> maker = std::make_unique<FMTLIBPdfMakerParam>();
    std::vector<uint8_t> out = std::vector<uint8_t>(65536);
    // Points into out, so out must be declared before it and must not be resized.
    FMTLIBPdfOutBuf pbuf{65536, 0, out.data()};

    // The three calls build on each other: the task with its page limit, the work folder, then the
    // state of a single file. 8191 is the largest page count the tests show to be accepted.
    explicit Task(uint32_t abilities = kAll) {
        EXPECT_EQ(FmtLibPdfMakerInit(7, maker.get(), 8191, abilities, &system), 0);
        EXPECT_EQ(FmtLibPdfMakerInit2(7, maker.get(), 0, dir.path().c_str()), 0);
        EXPECT_EQ(FmtLibPdfMakerInitParam(7, maker.get()), 0);
    }
    ~Task() { EXPECT_EQ(FmtLibPdfMakerEnd(7, maker.get(), &system), 0); }
    std::string bytes() const { return std::string(out.begin(), out.begin() + pbuf.used); }
    // Passes the string as one piece for object 25. A nonzero more says that further pieces
    // follow; the last piece of a stream needs 0.
    int put(const std::string& s, int type, int more, int filtered = 0) {
        const FMTLIBPdfMakerData piece{static_cast<uint32_t>(s.size()),
                                       reinterpret_cast<const uint8_t*>(s.data())};
        return FmtLibPdfMakerPutDataMain(7, maker.get(), &pbuf, &piece, 25, type, more, filtered);
    }
};

// The defaults describe a plain file, which gets version 1.3; a test names only the settings it
// changes.
struct FileSettings {
    uint8_t feature = 4;
    uint32_t archive = 0;
    uint32_t security = 0;
    uint32_t encrypt = 0;
    uint8_t signature = 0;
    uint32_t ind_version = 0;
};

// Builds the parameter structures around one file's settings. The certificate, its index and the
// time are static and outlive the call, while sec, sig and file end with it, so later checks must
// not follow pointers to those.
int set_param(Task& t, const FileSettings& s) {
    const FMTLIBPdfSecParam sec{s.security, s.encrypt, 0, nullptr, "user", nullptr, nullptr};
    static const int64_t index[] = {0};
    static const FMTLIBCertificate cert{1, 1, nullptr, index};
    static const FMTLIBTime time{};
    const FMTLIBPdfSigParam sig{s.signature, 0, &cert, 1, 0, 0, 0, 0, nullptr};
    FMTLIBPdfFileParam file{};
    file.time = &time;
    file.sec_param = &sec;
    file.sig_param = &sig;
    file.feature = s.feature;
    file.archive_type = s.archive;
    file.ind_version = s.ind_version;
    return FmtLibPdfMakerSetParam(7, t.maker.get(), &file);
}

// One maker serves all cases, so each starts with FmtLibPdfMakerInitParam to drop what the case
// before it set.
TEST(FmtLibPdfMaker, VersionChoiceAndRefusalsWithTheSystemBackEnd) {
    struct Case {
        const char* what;
        FileSettings settings;
        int result;
        int minor;  // expected minor version on success
    };
    // ind_version only ever raises the version: 2 to 5 give minor 4 to 7, while 1 leaves a file
    // that already needs 1.4 at 1.4. In the refused cases FMTLIB_PDF_ERR_ENC_TYPE marks a security
    // and encryption pair that is not accepted, and FMTLIB_PDF_ERR_SECLIB marks settings that got
    // past that check and failed later.
    const Case cases[] = {
        {"plain", {}, 0, 3},
        {"feature 10", {.feature = 10}, 0, 4},
        {"feature 11", {.feature = 11}, 0, 4},
        {"ind_version 0", {.ind_version = 0}, 0, 3},
        {"ind_version 1", {.ind_version = 1}, 0, 3},
        {"ind_version 1 keeps 1.4", {.feature = 10, .ind_version = 1}, 0, 4},
        {"ind_version 2", {.ind_version = 2}, 0, 4},
        {"ind_version 3", {.ind_version = 3}, 0, 5},
        {"ind_version 4", {.ind_version = 4}, 0, 6},
        {"ind_version 5", {.ind_version = 5}, 0, 7},
        {"ind_version 6", {.ind_version = 6}, FMTLIB_PDF_ERR_DATA, 0},
        {"encrypt type 4", {.security = 1, .encrypt = 4}, FMTLIB_PDF_ERR_ENC_TYPE, 0},
        {"public key RC4 40", {.security = 2, .encrypt = 1}, FMTLIB_PDF_ERR_ENC_TYPE, 0},
        {"security type 3 reaches the identifier",
         {.security = 3, .encrypt = 4},
         FMTLIB_PDF_ERR_SECLIB,
         0},
        {"password RC4 40", {.security = 1, .encrypt = 1}, FMTLIB_PDF_ERR_SECLIB, 0},
        {"password AES", {.security = 1, .encrypt = 3}, FMTLIB_PDF_ERR_SECLIB, 0},
        {"PDF/A-1b", {.archive = 2}, FMTLIB_PDF_ERR_SECLIB, 0},
        {"signature", {.signature = 1}, FMTLIB_PDF_ERR_SECLIB, 0},
    };
    Task t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(FmtLibPdfMakerInitParam(7, t.maker.get()), 0);
        EXPECT_EQ(set_param(t, c.settings), c.result);
        if (c.result == 0) {
            // The major version sits in the low byte and the minor in the next, so 1.4 is 1 + 4 *
            // 256 = 1025.
            EXPECT_EQ(t.maker->version, 1 | (c.minor << 8));
        }
        // Checked after refused cases too: a failed encrypted file must leave encryption off and
        // the handle ready for the next one.
        EXPECT_EQ(t.maker->enc.on, 0);
        EXPECT_EQ(t.maker->enc.hdl->state, FMTLIB_PDF_ENC_READY);
    }
}

// A plain file's bytes after a refused encrypted or PDF/A file equal a fresh task's.
TEST(FmtLibPdfMaker, RefusedFileLeavesTheNextFileUnaffected) {
    // Writes three objects with the next free numbers and one with the fixed number 2. A count or
    // an encryption setting left over from a refused file would change these bytes.
    const auto plain_file = [](Task& t) {
        EXPECT_EQ(FmtLibPdfMakerInitParam(7, t.maker.get()), 0);
        EXPECT_EQ(set_param(t, {}), 0);
        // The buffer is reused, so only this file's bytes are compared.
        t.pbuf.used = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(FmtLibPdfMakerPutObjectStart(7, t.maker.get(), &t.pbuf, 1, 0), 0);
            EXPECT_EQ(t.put("/Title (x)\n>>\nendobj\n", 0, 0), 0);
        }
        EXPECT_EQ(FmtLibPdfMakerPutObjectStart(7, t.maker.get(), &t.pbuf, 3, 2), 0);
        return t.bytes();
    };
    Task fresh;
    const std::string expected = plain_file(fresh);
    for (const FileSettings refused :
         {FileSettings{.security = 1, .encrypt = 2}, FileSettings{.archive = 2}}) {
        Task t;
        EXPECT_EQ(set_param(t, refused), FMTLIB_PDF_ERR_SECLIB);
        EXPECT_EQ(plain_file(t), expected);
        // The size has to restart at zero with the new file, or offsets taken from it would be
        // wrong.
        EXPECT_EQ(t.maker->object.file_size, expected.size());
    }
}

TEST(FmtLibPdfMaker, TaskAndPageSettingsRefused) {
    FMTLIBPdfAllocator system{};
    // Zero, the first count above the limit, and 65536, which would become 0 if cut to 16 bits.
    for (const uint32_t pages : {0u, 8192u, 65536u}) {
        auto m = std::make_unique<FMTLIBPdfMakerParam>();
        EXPECT_EQ(FmtLibPdfMakerInit(7, m.get(), pages, kAll, &system), FMTLIB_PDF_ERR_DATA);
    }
    Task t;  // 8,191 pages
    FMTLIBPdfMakerPageParam page{};
    page.rotate = 45;
    EXPECT_EQ(FmtLibPdfMakerSetPageParam(7, t.maker.get(), &page), FMTLIB_PDF_ERR_DATA);
    page.rotate = 270;
    page.ocr = 1;
    page.ocr_file = "page.navo";
    page.ocr_lang = 3;
    EXPECT_EQ(FmtLibPdfMakerSetPageParam(7, t.maker.get(), &page), FMTLIB_PDF_ERR_DATA);
    // The refused language has left the class at 0; the accepted one below sets it together with
    // the two font object numbers.
    EXPECT_EQ(t.maker->page.lang_class, 0u);
    page.ocr_lang = 0x800000;
    page.textComp = 12;
    ASSERT_EQ(FmtLibPdfMakerSetPageParam(7, t.maker.get(), &page), 0);
    EXPECT_EQ(t.maker->page.lang_class, 0x10000u);
    EXPECT_EQ(t.maker->page.font_objno[0], 15);
    EXPECT_EQ(t.maker->page.font_objno[1], 16);
    EXPECT_EQ(t.maker->flate.content, 1);
    EXPECT_EQ(t.maker->page.rotate, 270);
    // Only skew differs from the accepted page. The call is refused but has already stored the
    // value, so a refusal does not mean that the maker is unchanged.
    page.skew = 1;
    EXPECT_EQ(FmtLibPdfMakerSetPageParam(7, t.maker.get(), &page), FMTLIB_PDF_ERR_DATA);
    EXPECT_EQ(t.maker->page.skew, 1);
}

// Inflates one complete zlib stream of at most 1 MiB of text. uncompress takes the room in n and
// returns the length there; a stream whose end was never flushed fails the Z_OK check.
std::string inflate_all(const std::string& in) {
    std::string out(1 << 20, '\0');
    uLongf n = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                         reinterpret_cast<const Bytef*>(in.data()), in.size()),
              Z_OK);
    out.resize(n);
    return out;
}

// Type 1 turns the parentheses, the backslash and the four control characters into two-character
// escapes, so 15 bytes become 22. The other types are copied, except type 4 with the content flag
// set, which is deflated.
TEST(FmtLibPdfMaker, PutDataMainByDataTypeAndFlateFlags) {
    const std::string special = "a(b)c\\d\te\nf\fg\rh";
    const std::string escaped = "a\\(b\\)c\\\\d\\te\\nf\\fg\\rh";
    struct Case {
        int type;
        bool content_flate;
        const char* expect;  // null: a deflated stream of the input
    };
    const Case cases[] = {{0, false, nullptr}, {1, false, nullptr}, {2, false, nullptr},
                          {3, false, nullptr}, {4, false, nullptr}, {4, true, nullptr},
                          {1, true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Task t;
        t.maker->flate.content = c.content_flate ? 1 : 0;
        // Written in pieces with more-follows set, then an empty last piece.
        ASSERT_EQ(t.put(special.substr(0, 5), c.type, 1, 1), 0);
        // The second piece continues the same stream, so the result must not depend on where the
        // input was split.
        ASSERT_EQ(t.put(special.substr(5), c.type, 1, 1), 0);
        // Without this closing piece a deflated stream would have no end and could not be
        // inflated.
        ASSERT_EQ(t.put("", c.type, 0, 1), 0);
        if (c.type == 4 && c.content_flate) {
            EXPECT_EQ(inflate_all(t.bytes()), special);
        } else {
            EXPECT_EQ(t.bytes(), c.type == 1 ? escaped : special);
        }
        // The file size counts bytes as written, after escaping or deflating, not bytes as handed
        // in.
        EXPECT_EQ(t.maker->object.file_size, static_cast<uint32_t>(t.pbuf.used));
    }
}

// For data type 3 the kind of the current image layer picks the deflate flag, so a mask layer
// follows flate.mask.
TEST(FmtLibPdfMaker, DeflatedImageLayersAndLargeStreams) {
    Task t;
    t.maker->image.status = FMTLIB_PDF_IMAGE_DATA;
    // Layers are counted from 1: current = 1 goes with param_tbl[0].
    t.maker->image.current = 1;
    t.maker->image.param_tbl[0] = FMTLIBPdfMakerLayer{};
    t.maker->image.param_tbl[0].kind = FMTLIB_PDF_LAYER_MASK;
    t.maker->image.param_tbl[0].bits = 1;
    t.maker->flate.mask = 1;
    const std::vector<uint8_t> data = fmtlib_testing::content_text(25000, 7);
    const std::string text(data.begin(), data.end());
    // 25000 bytes go in as three pieces of 7000 and one of 4000, all marked as having more to
    // come; the empty piece after the loop ends the stream.
    for (std::size_t at = 0; at < text.size(); at += 7000) {
        ASSERT_EQ(t.put(text.substr(at, 7000), 3, 1), 0);
    }
    ASSERT_EQ(t.put("", 3, 0), 0);
    EXPECT_EQ(inflate_all(t.bytes()), text);
    t.maker->flate.mask = 0;  // the flag off: data type 3 is copied
    t.pbuf.used = 0;
    ASSERT_EQ(t.put("raw", 3, 0), 0);
    EXPECT_EQ(t.bytes(), "raw");
}

// A piece is taken whole or not at all, and the room is measured on the escaped form.
TEST(FmtLibPdfMaker, PieceThatDoesNotFitAndFileSizeLimit) {
    Task t;
    t.pbuf.size = 8;
    EXPECT_EQ(t.put("123456789", 0, 0), FMTLIB_PDF_ERR_SPACE);
    // Five parentheses need ten bytes once escaped, and the buffer has eight.
    EXPECT_EQ(t.put("(((((", 1, 0), FMTLIB_PDF_ERR_SPACE);  // fits only unescaped
    EXPECT_EQ(t.pbuf.used, 0);
    EXPECT_EQ(t.put("12345678", 0, 0), 0);
    t.pbuf.size = 65536;
    t.pbuf.used = 0;
    // Seven more bytes reach 2147483647, the largest size accepted; the next single byte is
    // refused.
    t.maker->object.file_size = 2147483640u;
    EXPECT_EQ(t.put("1234567", 0, 0), 0);
    EXPECT_EQ(t.maker->object.file_size, 2147483647u);
    EXPECT_EQ(t.put("8", 0, 0), FMTLIB_PDF_ERR_FILE_SIZE);
    // Adding 20 would wrap to 4 in 32 bits and look small, so the sum has to be checked in a way
    // that cannot wrap.
    t.maker->object.file_size = 0xFFFFFFF0u;  // a sum that would wrap in 32 bits
    EXPECT_EQ(t.put("0123456789abcdef0123", 0, 0), FMTLIB_PDF_ERR_FILE_SIZE);
}

// The reserved numbers already count, so this many objects fill the first table block exactly, and
// the block stays in memory.
TEST(FmtLibPdfMaker, ExactlyOneBlockOfObjectsNeverTouchesTheWorkFile) {
    Task t;
    for (int k = 0; k < FMTLIB_PDF_MAKER_XREF_BLOCK - FMTLIB_PDF_MAKER_RESERVED; ++k) {
        // The output is of no interest here; emptying it keeps the many objects from filling the
        // buffer.
        t.pbuf.used = 0;
        ASSERT_EQ(FmtLibPdfMakerPutObjectStart(7, t.maker.get(), &t.pbuf, 0, 0), 0);
    }
    EXPECT_EQ(t.maker->object.count, FMTLIB_PDF_MAKER_XREF_BLOCK);
    EXPECT_FALSE(fmtlib_testing::run_command("ls " + t.dir.path()).find("xref") !=
                 std::string::npos);
    t.pbuf.used = 0;
    // One object past the block makes the table's work file appear.
    ASSERT_EQ(FmtLibPdfMakerPutObjectStart(7, t.maker.get(), &t.pbuf, 0, 0), 0);
    EXPECT_NE(fmtlib_testing::run_command("ls " + t.dir.path()).find("0fmtl_pdf_makerxref.tmp"),
              std::string::npos);
}

}  // namespace
