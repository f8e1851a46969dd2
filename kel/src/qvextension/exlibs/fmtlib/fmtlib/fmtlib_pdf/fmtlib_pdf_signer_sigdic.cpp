// The signature dictionary: first half, hexadecimal contents, byte range and fill.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_signer;

// Room for the widest line: 12 characters of "/ByteRange [", four numbers of up to 10 digits, 3
// spaces and "]" make 12 + 40 + 3 + 1 = 56.
constexpr int32_t kRangeLineWidth = 56;
// 1 + 1 + 56 + 1. The size is fixed so that offsets and lengths are known before the numbers in
// the line are.
constexpr int32_t kLastHalfSize = 59;  // ">", "\n" and the byte range line with its "\n"
constexpr int32_t kHexPiece = 32;      // source bytes per piece of contents

// Serves both the measuring pass and the real one, so the two cannot differ in what they put. The
// digest flag has no effect while measuring.
int create_anterior_half(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, FMTLIBPdfEncHdl* enc,
                         FMTLIBPdfSigRef string_ref) {
    static const char* const kHead[] = {"/Filter /QRDN.PPKMS\n", "/SubFilter /adbe.pkcs7.sha1\n",
                                        "/Type /Sig\n"};
    int r = 0;
    for (const char* word : kHead) {
        if (r == 0) r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, word, nullptr, 0, false, true);
    }
    // The text in the second column is enciphered when `enc` is set; the key and the closing
    // parenthesis are put apart from it and stay plain.
    const char* const strings[][2] = {{"/Name(", ""}, {"/M(", hdl->date}};
    for (const auto& s : strings) {
        if (r == 0) r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, s[0], nullptr, 0, false, true);
        if (r == 0)
            r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, s[1], enc, string_ref, true, true);
        if (r == 0) r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, ")\n", nullptr, 0, false, true);
    }
    if (r == 0)
        r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, "/Contents", nullptr, 0, false, true);
    // The only undigested piece of this half: the gap in the byte range starts at "<", so the
    // digested count must stop right before it.
    if (r == 0) r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, "<", nullptr, 0, false, false);
    return r;
}

// Puts the first half; its shortfall against the measured length becomes the fill.
int put_anterior_half(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, FMTLIBPdfEncHdl* enc,
                      FMTLIBPdfSigRef string_ref) {
    // Relies on first_half_length, which FmtLibPdfSigGetSigDicSize() sets, so that call has to
    // come first and with the same encryption choice.
    const int r = create_anterior_half(kind, hdl, sink, enc, string_ref);
    if (r != 0) {
        SIG_ERR(kind, "FmtLibPdfSigReadSigDic() CreateAnteriorHalf error.\n");
        return r;
    }
    // More output than measured would break the size already reported to the caller, and the fill
    // cannot be negative.
    if (sink.total > hdl->first_half_length) {
        SIG_ERR(kind, "FmtLibPdfSigReadSigDic() Internal error.\n");
        return FMTLIB_PDF_ERR_INTERNAL;
    }
    // With 300 bytes measured and 268 put, the fill is 32. It goes behind the last half, so the
    // dictionary keeps its reported size.
    hdl->fill = hdl->first_half_length - static_cast<int32_t>(sink.total);
    return 0;
}

// The byte range from the digested count, the last half in its area; its digested part fed.
int create_last_half(int kind, FMTLIBPdfSignerParam_t* hdl, int64_t second_length) {
    int32_t* range = hdl->byte_range;
    range[0] = 0;
    // Taken before the last half is fed below, so it is the length of the first signed range and
    // the offset of "<".
    range[1] = hdl->digested;
    // The 2 stands for "<" and ">", which are outside the signed ranges along with the digits.
    // With 1000 bytes digested and 4096 digits, the second range starts at 1000 + 4096 + 2 = 5098,
    // the line feed after ">".
    const int64_t second_start = static_cast<int64_t>(range[1]) + hdl->contents_length + 2;
    // The sums are made in 64 bits and checked here because the ranges are stored as int32_t. A
    // negative length arises when the caller's file size ends before the second range starts.
    if (second_start > INT32_MAX || second_length > INT32_MAX || second_length < 0) {
        return FMTLIB_PDF_ERR_INTERNAL;
    }
    range[2] = static_cast<int32_t>(second_start);
    range[3] = static_cast<int32_t>(second_length);
    char line[FMTLIB_PDF_SIG_LAST_HALF_SIZE + 8];
    const int n = std::snprintf(line, sizeof line, "/ByteRange [%d %d %d %d]", range[0], range[1],
                                range[2], range[3]);
    if (n < 0 || n > kRangeLineWidth) {
        SIG_ERR(kind, "FmtLibPdfSigCreateLastHalf() sprintf error\n");
        return FMTLIB_PDF_ERR_INTERNAL;
    }
    uint8_t* half = hdl->last_half;
    half[0] = '>';
    half[1] = '\n';
    std::memcpy(half + 2, line, static_cast<std::size_t>(n));
    // Blanks keep the line at 56 whatever the digits: "/ByteRange [0 1000 5098 2032]" has 29
    // characters and gets 27 blanks.
    std::memset(half + 2 + n, ' ', static_cast<std::size_t>(kRangeLineWidth - n));
    half[2 + kRangeLineWidth] = '\n';
    // Skips the ">" at half[0], which belongs to the gap, and feeds the other 58 bytes.
    return FmtLibPdfSigAddDigest(kind, hdl, half + 1, kLastHalfSize - 1);
}

// fill - 1 spaces and a line feed, digested or put.
int fill_bytes(int kind, FMTLIBPdfSignerParam_t* hdl, Sink* sink) {
    // No fill means no line feed either; a fill of 1 is the line feed alone. The bytes put and the
    // bytes digested come from this one routine and so stay identical.
    if (hdl->fill == 0) return 0;
    uint8_t spaces[FMTLIB_PDF_SIG_LINE_SIZE];
    std::memset(spaces, ' ', sizeof spaces);
    for (int32_t left = hdl->fill - 1; left > 0;) {
        const int32_t n = left < FMTLIB_PDF_SIG_LINE_SIZE ? left : FMTLIB_PDF_SIG_LINE_SIZE;
        // The putting pass does not digest, as the same bytes were fed in the earlier pass with a
        // null sink.
        const int r = sink != nullptr ? FmtLibPdfSignerPutDataMain(kind, hdl, *sink, spaces, n,
                                                                   nullptr, 0, false, false)
                                      : FmtLibPdfSigAddDigest(kind, hdl, spaces, n);
        if (r != 0) return r;
        left -= n;
    }
    const uint8_t lf = '\n';
    return sink != nullptr
               ? FmtLibPdfSignerPutDataMain(kind, hdl, *sink, &lf, 1, nullptr, 0, false, false)
               : FmtLibPdfSigAddDigest(kind, hdl, &lf, 1);
}

// Feeds what follows the dictionary in the file, up to the end of the tail file. It borrows
// hdl->work as its buffer, so it has to finish before create_pkcs7() uses that area for the
// signature.
int digest_tail(int kind, FMTLIBPdfSignerParam_t* hdl) {
    for (;;) {
        const int n = FmtLibPdfDiskRead(kind, hdl->read_disk, hdl->work, FMTLIB_PDF_SIG_WORK_SIZE);
        if (n < 0) return n;
        if (n == 0) break;
        const int r = FmtLibPdfSigAddDigest(kind, hdl, hdl->work, n);
        if (r != 0) return r;
    }
    return FmtLibPdfDiskClose(kind, hdl->read_disk);
}

// Ends the signed data into the work area and puts the reserved contents as hex digits.
int create_pkcs7(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink) {
    // Clears what the digest pass left there, so that reserved bytes the signature does not fill
    // come out as "00".
    std::memset(hdl->work, 0, sizeof hdl->work);
    const int32_t r = SecFmtEndPKCS7SignedData(hdl->context, hdl->work);
    // Reset before the result is looked at: the context counts as ended even when ending it
    // failed.
    hdl->context = -1;
    if (r < 0) {
        SIG_ERR(kind, "FmtLibPdfSigCreatePKCS7() SecuLib SecFmtEndPKCS7SignedData error\n");
        return FmtLibPdfUtilCvtSecLibErr(kind, r);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    char hex[2 * kHexPiece];
    // contents_length counts hex digits, two to a byte: 4096 digits are 2048 bytes, which the work
    // area must be able to hold.
    const int32_t bytes = hdl->contents_length / 2;
    for (int32_t done = 0; done < bytes;) {
        const int32_t n = bytes - done < kHexPiece ? bytes - done : kHexPiece;
        for (int32_t i = 0; i < n; ++i) {
            // High half first: 0x3a becomes "3a".
            hex[2 * i] = kHex[hdl->work[done + i] >> 4];
            hex[2 * i + 1] = kHex[hdl->work[done + i] & 0x0F];
        }
        const int e = FmtLibPdfSignerPutDataMain(kind, hdl, sink, reinterpret_cast<uint8_t*>(hex),
                                                 2 * n, nullptr, 0, false, false);
        if (e != 0) return e;
        done += n;
    }
    return 0;
}

// Output order and digest order differ. The contents come before the last half in the file but
// depend on the digest of everything after them, so last half, fill and tail are fed first, and
// only then are contents, last half and fill put.
int produce_sig_dic(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, FMTLIBPdfEncHdl* enc,
                    const char* tail_path, FMTLIBPdfSigRef string_ref) {
    int r = put_anterior_half(kind, hdl, sink, enc, string_ref);
    if (r == 0) r = FmtLibPdfDiskOpen(kind, hdl->read_disk, tail_path);
    if (r != 0) {
        SIG_ERR(kind, "FmtLibPdfSigCreateLastHalf() DiskOpen err\n");
        return r;
    }
    int32_t tail = 0;
    r = FmtLibPdfDiskGetSize(kind, hdl->read_disk, &tail);
    // The second range is fill, last half without its ">" (59 - 1 = 58) and tail: 32 + 58 + 1942 =
    // 2032.
    if (r == 0) r = create_last_half(kind, hdl, static_cast<int64_t>(hdl->fill) + 58 + tail);
    if (r == 0) r = fill_bytes(kind, hdl, nullptr);
    if (r == 0) r = digest_tail(kind, hdl);
    if (r == 0) r = create_pkcs7(kind, hdl, sink);
    if (r == 0) {
        // Put whole, including the ">" that closes the contents, and not digested again.
        r = FmtLibPdfSignerPutDataMain(kind, hdl, sink, hdl->last_half, kLastHalfSize, nullptr, 0,
                                       false, false);
    }
    if (r == 0) r = fill_bytes(kind, hdl, &sink);
    return r;
}

int check_sig_dic(int kind, FMTLIBPdfSignerParam_t* hdl, FMTLIBPdfEncHdl* enc,
                  FMTLIBPdfSigRef string_ref) {
    if (hdl->status != FMTLIB_PDF_SIG_PARAM_SET ||
        (hdl->read_flags & FMTLIB_PDF_SIG_READ_SIG) != 0) {
        SIG_ERR(kind, "FmtLibPdfSigReadSigDic() Status error.\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (enc != nullptr && !valid_ref(string_ref)) {
        SIG_ERR(kind, "FmtLibPdfSigReadSigDic() Data error(reference).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    return 0;
}

}  // namespace

extern "C" {

// Measures the first half without output or digest and keeps the result for put_anterior_half().
// The size covers the "<" and any later fill: 300 measured, 4096 digits and 59 give 4455.
int FmtLibPdfSigGetSigDicSize(int kind, FMTLIBPdfSignerParam_t* hdl, int32_t* size,
                              FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef string_ref) {
    if (hdl == nullptr || size == nullptr) return FMTLIB_PDF_ERR_DATA;
    if (hdl->status != FMTLIB_PDF_SIG_PARAM_SET) return FMTLIB_PDF_ERR_STATUS;
    if (enc != nullptr && !valid_ref(string_ref)) return FMTLIB_PDF_ERR_DATA;
    int32_t measured = 0;
    Sink sink{nullptr, nullptr, &measured, 0};
    const int r = create_anterior_half(kind, hdl, sink, enc, string_ref);
    if (r != 0) return r;
    hdl->first_half_length = measured;
    *size = measured + hdl->contents_length + kLastHalfSize;
    return 0;
}

int FmtLibPdfSigReadSigDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                           int32_t* written, FMTLIBPdfEncHdl* enc, const char* tail_path,
                           FMTLIBPdfSigRef string_ref) {
    if (hdl == nullptr || area == nullptr || area->buf == nullptr || written == nullptr) {
        SIG_ERR(kind, "FmtLibPdfSigReadSigDic() Data error(hdl, buf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    int r = check_sig_dic(kind, hdl, enc, string_ref);
    if (r != 0) return r;
    int32_t held = 0;
    r = FmtLibPdfDiskGetSize(kind, hdl->sig_disk, &held);
    if (r != 0) return r;
    // The tail file is needed only by the call that produces the dictionary. Later calls just
    // drain the spill file and may pass none.
    if (held == 0 && (tail_path == nullptr || tail_path[0] == '\0')) {
        SIG_ERR(kind, "FmtLibPdfSigReadSigDic() Data error(tailPath).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    return drain_dictionary(
        kind, hdl, area, written, hdl->sig_disk, FMTLIB_PDF_SIG_READ_SIG,
        [&](Sink& sink) { return produce_sig_dic(kind, hdl, sink, enc, tail_path, string_ref); });
}

// The route for a caller that feeds the tail itself. This call puts the first half up to "<" and
// feeds first half, last half and fill; the caller then feeds the rest of the file and ends with
// FmtLibPdfSigReadOnlySigDic().
int FmtLibPdfSigAddDigestSigDic(int kind, FMTLIBPdfSignerParam_t* hdl, FMTLIBPdfEncHdl* enc,
                                const FMTLIBPdfBuffer* area, int32_t* written,
                                FMTLIBPdfSigRef string_ref, int32_t file_size) {
    if (hdl == nullptr || area == nullptr || area->buf == nullptr || written == nullptr) {
        return FMTLIB_PDF_ERR_DATA;
    }
    int r = check_sig_dic(kind, hdl, enc, string_ref);
    if (r != 0) return r;
    *written = 0;
    // No spill file on this route, so the first half must fit the area in one call.
    Sink sink{area, nullptr, written, 0};
    r = put_anterior_half(kind, hdl, sink, enc, string_ref);
    if (r != 0) return r;
    // Computed after the first half was fed, since its bytes count in `digested`. For a finished
    // file of 7130 bytes and a start of 5098, the second range is 2032 long.
    const int64_t second_start = static_cast<int64_t>(hdl->digested) + hdl->contents_length + 2;
    r = create_last_half(kind, hdl, static_cast<int64_t>(file_size) - second_start);
    if (r == 0) r = fill_bytes(kind, hdl, nullptr);
    return r;
}

// Ends the digest and puts contents, last half and fill in one go. It uses the last half and fill
// that FmtLibPdfSigAddDigestSigDic() left in the handle, so that call must come first.
int FmtLibPdfSigReadOnlySigDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                               int32_t* written) {
    if (hdl == nullptr || area == nullptr || area->buf == nullptr || written == nullptr) {
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->status != FMTLIB_PDF_SIG_PARAM_SET ||
        (hdl->read_flags & FMTLIB_PDF_SIG_READ_SIG) != 0) {
        return FMTLIB_PDF_ERR_STATUS;
    }
    *written = 0;
    Sink sink{area, nullptr, written, 0};
    int r = create_pkcs7(kind, hdl, sink);
    if (r != 0) return r;
    // Comes after the contents were put, so *written is their length. It reports a short area as
    // FMTLIB_PDF_ERR_SPACE instead of letting put_plain() fail with an internal error.
    if (area->size - static_cast<uint32_t>(*written) <
        static_cast<uint32_t>(FMTLIB_PDF_SIG_LAST_HALF_SIZE + (hdl->fill > 0 ? hdl->fill : 0))) {
        SIG_ERR(kind, "FmtLibPdfSigReadOnlySigDic() AddLastHalf error.\n");
        SIG_ERR(kind, "out_size=%d buf_size=%d.\n", *written, static_cast<int>(area->size));
        return FMTLIB_PDF_ERR_SPACE;
    }
    r = FmtLibPdfSignerPutDataMain(kind, hdl, sink, hdl->last_half, kLastHalfSize, nullptr, 0,
                                   false, false);
    if (r == 0) r = fill_bytes(kind, hdl, &sink);
    // Set here by hand because finish_drain() is not part of this route.
    if (r == 0) hdl->read_flags |= FMTLIB_PDF_SIG_READ_SIG;
    return r;
}

}  // extern "C"
