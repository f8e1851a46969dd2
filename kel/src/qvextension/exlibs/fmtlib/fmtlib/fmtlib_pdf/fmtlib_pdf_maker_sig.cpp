// The signature field: the interactive form, the widget annotation with the field list
// (object 4) and the page's annotation list (object 5), and the signature dictionary (object
// 6) with the cross-reference table and trailer rendered in advance for its digest.
#include <cstdlib>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"

namespace {

using namespace fmtlib_pdf_maker;

// Progress of the dictionary being written, kept in m.object.annot_state and shared by the form,
// widget and signature steps. A step that returns FMTLIB_PDF_MAKER_MORE is called again and
// resumes at the stored state, so each step must end at kDicNotStarted or the next one would skip
// its own object start.
enum { kDicNotStarted = 0, kDicReading = 1, kDicRead = 2 };

FMTLIBPdfSigRef ref(int32_t number) { return static_cast<uint32_t>(number); }

// The handle exists even while encryption is off, so the flag decides; the signer calls get null
// for a plain file.
FMTLIBPdfEncHdl* encryption(const FMTLIBPdfMakerParam& m) {
    return m.enc.on == 1 ? m.enc.hdl : nullptr;
}

// Refuses null arguments and an open image layer first, which is what makes the read of
// annot_state behind it possible.
int check_dic_call(int kind, const FMTLIBPdfMakerParam* m, const FMTLIBPdfOutBuf* pbuf,
                   const char* name) {
    const int r = check_step(kind, m, pbuf, name, true);
    if (r != 0) return r;
    if (m->object.annot_state > kDicRead) {
        MAKER_ERR(kind, "%s() Unknown Dic Read Status(status = %d).\n", name,
                  m->object.annot_state);
        return FMTLIB_PDF_ERR_STATUS;
    }
    return 0;
}

// Accounts for the bytes a signer call placed in the free part of the output buffer.
int take_written(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t written) {
    // A count outside the free part is refused before used moves, so the buffer's fill level never
    // passes its size.
    if (written < 0 || written > pbuf->size - pbuf->used) return FMTLIB_PDF_ERR_INTERNAL;
    // The signer has already placed the bytes, so nothing is copied. The piece must take its
    // address before used advances, or it would point behind the new bytes.
    const FMTLIBPdfMakerData piece{static_cast<uint32_t>(written), pbuf->buf + pbuf->used};
    pbuf->used += written;
    return FmtLibPdfMakerOutPutData(kind, &m, &piece);
}

// State 2 of a dictionary read: the dictionary's end once there is room.
int close_dictionary(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno) {
    // The state stays at kDicRead here, so the repeated call comes straight back to this line and
    // does not ask the signer again.
    if (room_low(*pbuf)) return FMTLIB_PDF_MAKER_MORE;
    const int r = put_line(kind, m, pbuf, objno, ">>\nendobj\n");
    if (r == 0) m.object.annot_state = kDicNotStarted;
    return r;
}

// Writes the two fixed-number lists and then opens the widget they both name. The widget's number
// is predicted as count + 1, which holds only while the two reserved objects leave count alone and
// no other object starts in between: with count 30 both lists read "[ 31 0 R ]" and the widget
// becomes object 31.
int put_annotation_lists(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    const int32_t widget = m.object.count + 1;
    for (const int32_t objno : {kFieldsObj, kAnnotsObj}) {
        int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_RESERVED, objno);
        if (r == 0) r = put_line(kind, m, pbuf, objno, "[ %d 0 R ]\nendobj\n", widget);
        if (r != 0) return r;
    }
    // Number 0 asks for the next free number, so count names the widget afterwards. It is stored
    // because later calls need it to continue and close the object.
    const int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    m.sig.annot_objno = m.object.count;
    return r;
}

// The dictionary tail, the cross-reference table and the trailer, rendered into the free part
// of the output buffer without counting and appended to the signature work file.
int prerender(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    // The scratch buffer has its own fill level, so pbuf->used does not move and the signature
    // dictionary later overwrites this area.
    FMTLIBPdfOutBuf scratch{pbuf->size - pbuf->used, 0, pbuf->buf + pbuf->used};
    FMTLIBPdfDiskParam* disk = m.sig.sign_disk;
    // Appends what scratch holds to the work file and adds the file's growth to the given length.
    // Emptying scratch lets each piece reuse the same space.
    const auto flush = [&](int32_t* length) {
        int32_t before = 0;
        FmtLibPdfDiskGetSize(kind, disk, &before);
        const int w = FmtLibPdfDiskWrite(kind, disk, scratch.buf, scratch.used);
        scratch.used = 0;
        int32_t after = 0;
        FmtLibPdfDiskGetSize(kind, disk, &after);
        *length += after - before;
        return w < 0 ? w : 0;
    };
    int r = put_line(kind, m, &scratch, kSignatureObj, ">>\nendobj\n");
    if (r == 0) r = flush(&m.sig.tail_length);
    // The table may need several rounds: FMTLIB_PDF_MAKER_MORE means that scratch is full, so it
    // is flushed and the table continued. MORE with nothing written would repeat forever and is
    // turned into an error.
    while (r == 0) {
        r = FmtLibPdfMakerFileXref(kind, &m, &scratch);
        if (r == FMTLIB_PDF_MAKER_MORE && scratch.used == 0) return FMTLIB_PDF_ERR_INTERNAL;
        // The last piece is flushed here too, before the loop is left. After a failure nothing is
        // flushed and the error leaves through the break.
        const int w = r >= 0 ? flush(&m.sig.xref_length) : 0;
        if (w != 0) return w;
        if (r != FMTLIB_PDF_MAKER_MORE) break;
        r = 0;
    }
    if (r == 0) r = FmtLibPdfMakerFileTrailer(kind, &m, &scratch);
    if (r == 0) r = flush(&m.sig.trailer_length);
    return r;
}

// Prepares everything the signer needs before its first byte. The order matters: the object header
// goes out while counting is still as it was, the dictionary size is fetched before the table and
// trailer are rendered, and the work file is closed before its path is handed over. Too little
// room is reported before anything is written, so the whole function can simply be repeated.
int start_signature(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    // The table is rendered into the free space, which must take more than one entry.
    if (pbuf->size - pbuf->used <= FMTLIB_PDF_MAKER_LOW_ROOM + 64) return FMTLIB_PDF_MAKER_MORE;
    int r = FmtLibPdfMakerPutObjectStart(
        kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, kSignatureObj);
    if (r != 0) return r;
    // Both switches go off so that the text rendered in advance is not taken for bytes of the
    // file. Only count_on is set again below.
    m.sig.digest_on = m.sig.count_on = 0;
    // A PDF records the byte offset of its cross-reference table, and that table lies behind this
    // dictionary, so the length must be known before the dictionary exists.
    r = FmtLibPdfSigGetSigDicSize(kind, m.sig.hdl, &m.sig.dic_size, encryption(m),
                                  ref(kSignatureObj));
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileSignature() FmtLibPdfSigGetSigDicSize err.\n");
        return r;
    }
    r = prerender(kind, m, pbuf);
    if (r != 0) return r;
    r = FmtLibPdfDiskClose(kind, m.sig.sign_disk);
    if (r != 0) return r;
    const char* path = FmtLibPdfDiskGetFilePath(kind, m.sig.sign_disk);
    if (path == nullptr || path[0] == '\0') {
        MAKER_ERR(kind, "FmtLibPdfMakerFileSignature() HDD Error.\n");
        return FMTLIB_PDF_ERR_STREAM;
    }
    m.sig.count_on = 1;
    // Makes the first read pass the path of the work file; later reads pass null.
    m.sig.path_given = 0;
    m.object.annot_state = kDicReading;
    return 0;
}

// Fetches one piece of the signature dictionary per call. The state stays at kDicReading while the
// signer reports more, and dic_written adds up the pieces across calls.
int read_signature(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    const FMTLIBPdfBuffer area = free_area(*pbuf);
    int32_t written = 0;
    const char* path =
        m.sig.path_given == 0 ? FmtLibPdfDiskGetFilePath(kind, m.sig.sign_disk) : nullptr;
    const int r = FmtLibPdfSigReadSigDic(kind, m.sig.hdl, &area, &written, encryption(m), path,
                                         ref(kSignatureObj));
    m.sig.path_given = 1;
    if (r < 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileSignature() FmtLibPdfSigReadSigDic err.\n");
        return r;
    }
    m.sig.dic_written += written;
    // Done before the test for more, since a partial piece also has to be accounted for.
    const int t = take_written(kind, m, pbuf, written);
    if (t != 0) return t;
    if (r == FMTLIB_PDF_SIG_MORE) return FMTLIB_PDF_MAKER_MORE;
    // The table and trailer were rendered for dic_size bytes. If 8000 were announced and 7990
    // arrived, every offset behind the dictionary would be off by 10, so a difference ends the
    // file.
    if (m.sig.dic_written != m.sig.dic_size) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileSignature() Signature Dictionary size err.\n");
        MAKER_ERR(kind, "GetSigDicSize() = %d, ReadSigDic() = %d\n", m.sig.dic_size,
                  m.sig.dic_written);
        return FMTLIB_PDF_ERR_SPACE;
    }
    m.object.annot_state = kDicRead;
    return 0;
}

// The tail from the start of the work file; the next two steps copy the table and trailer.
int put_tail(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    // The tail has to fit in one go, because a partial copy is treated as an internal error below.
    // Nothing has changed yet, so the call can be repeated.
    if (pbuf->size - pbuf->used < m.sig.tail_length) return FMTLIB_PDF_MAKER_MORE;
    // The path lives inside the disk object being reopened, so the open call gets a copy and not a
    // pointer into its own target.
    char path[FMTLIB_PDF_DISK_PATH_MAX + 1];
    std::strcpy(path, m.sig.sign_disk->path);
    int r = FmtLibPdfDiskOpen(kind, m.sig.sign_disk, path);
    if (r != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileSignature() DiskOpen err\n");
        return r;
    }
    // copy_pending counts its argument down to zero; the local copy keeps tail_length intact.
    int32_t tail = m.sig.tail_length;
    r = copy_pending(kind, m, pbuf, &tail);
    if (r != 0) return r < 0 ? r : FMTLIB_PDF_ERR_INTERNAL;
    // The read position now stands behind the tail, at the start of the table, so the table has to
    // be copied before the trailer.
    m.sig.xref_left = m.sig.xref_length;
    m.sig.trailer_left = m.sig.trailer_length;
    m.object.annot_state = kDicNotStarted;
    return 0;
}

}  // namespace

extern "C" {

// Converts a placement as seen on the displayed page (x, y, width, height, 2540 units to the inch)
// into left, bottom, right, top in points on the unrotated page. A negative x or y measures from
// the right or bottom edge instead. The media size is that of the unrotated page.
int FmtLibPdfMakerCnvRectangle(int kind, double result[4], const int32_t placement[4],
                               int16_t rotate, const double media[2]) {
    if (result == nullptr || placement == nullptr || media == nullptr) {
        MAKER_ERR(kind, result == nullptr ? "FmtLibPdfMakerCnvRectangle() Data error(pdfRect).\n"
                        : placement == nullptr
                            ? "FmtLibPdfMakerCnvRectangle() Data error(userRect).\n"
                            : "FmtLibPdfMakerCnvRectangle() Data error(mediasize).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (rotate != 0 && rotate != 90 && rotate != 180 && rotate != 270) {
        MAKER_ERR(kind, "FmtLibPdfMakerCnvRectangle() Rotate error(rotate = %d).\n", rotate);
        return FMTLIB_PDF_ERR_DATA;
    }
    const double W = media[0], H = media[1];
    const double w = points(placement[2], 2540), h = points(placement[3], 2540);
    const bool upright = rotate == 0 || rotate == 180;
    // A quarter turn swaps the sides of the page as displayed.
    const double shown_w = upright ? W : H, shown_h = upright ? H : W;
    // Position of the placement's top-left corner on the displayed page.
    const double ax = points(std::abs(placement[0]), 2540),
                 ay = points(std::abs(placement[1]), 2540);
    // With a shown width of 600, x = -2540 and width 5080 give 600 - 72 - 144 = 384.
    const double x = placement[0] >= 0 ? ax : shown_w - ax - w;
    const double y = placement[1] >= 0 ? ay : shown_h - ay - h;
    // PDF coordinates start at the bottom left, while x and y run from the displayed top left. At
    // 90 degrees the displayed top is the page's left edge and the displayed left is its bottom,
    // so y becomes the left coordinate and x the bottom one. At 180 the displayed top is the
    // page's bottom, at 270 its right edge.
    switch (rotate) {
        case 0:
            result[0] = x, result[1] = H - y - h, result[2] = x + w, result[3] = H - y;
            break;
        case 90:
            result[0] = y, result[1] = x, result[2] = y + h, result[3] = x + w;
            break;
        case 180:
            result[0] = W - x - w, result[1] = y, result[2] = W - x, result[3] = y + h;
            break;
        default:
            result[0] = W - y - h, result[1] = H - x - w, result[2] = W - y, result[3] = H - x;
    }
    return 0;
}

// Writes the form dictionary in resumable stages and does nothing when the file has no signature.
// The field list it refers to has a fixed number, so it can be named here although
// FmtLibPdfMakerFileAnnot writes it.
int FmtLibPdfMakerFileForm(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_dic_call(kind, maker, pbuf, "FmtLibPdfMakerFileForm");
    if (r != 0 || maker->sig.on != 1) return r;
    FMTLIBPdfMakerParam& m = *maker;
    if (m.object.annot_state == kDicNotStarted) {
        r = FmtLibPdfMakerPutObjectStart(kind, maker, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
        if (r != 0) return r;
        // Kept in the maker because count may not be relied on once the call has returned; the
        // reads and the closing line use this number.
        m.sig.acroform_objno = m.object.count;
        m.object.annot_state = kDicReading;
    }
    if (m.object.annot_state == kDicReading) {
        const FMTLIBPdfBuffer area = free_area(*pbuf);
        int32_t written = 0;
        r = FmtLibPdfSigReadFieldDic(kind, m.sig.hdl, &area, &written, encryption(m),
                                     ref(kFieldsObj), ref(m.sig.acroform_objno));
        if (r < 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerFileForm() FmtLibPdfSigReadFieldDic err.\n");
            return r;
        }
        const int t = take_written(kind, m, pbuf, written);
        if (t != 0) return t;
        if (r == FMTLIB_PDF_SIG_MORE) return FMTLIB_PDF_MAKER_MORE;
        m.object.annot_state = kDicRead;
    }
    return close_dictionary(kind, m, pbuf, m.sig.acroform_objno);
}

int FmtLibPdfMakerFileAnnot(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_dic_call(kind, maker, pbuf, "FmtLibPdfMakerFileAnnot");
    if (r != 0 || maker->sig.on != 1) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // Page numbers start at 1 and index objno_tbl below as pageNum - 1. The check comes before the
    // lists are written, so a refused page leaves the output untouched.
    if (m.sig.pageNum > m.page.num || m.sig.pageNum < 1) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileAnnot() Page error(sig.pageNum = %d).\n", m.sig.pageNum);
        MAKER_ERR(kind, "FmtLibPdfMakerFileAnnot() Page error(page.num = %d).\n", m.page.num);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (m.object.annot_state == kDicNotStarted) {
        r = put_annotation_lists(kind, m, pbuf);
        if (r != 0) return r;
        m.object.annot_state = kDicReading;
    }
    if (m.object.annot_state == kDicReading) {
        // The rectangle is local and is therefore worked out again on each resumed call, always
        // from the same settings.
        double rect[4];
        r = FmtLibPdfMakerCnvRectangle(kind, rect, m.sig.rect, m.sig.rotate, m.sig.media);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerFileAnnot() FmtLibPdfMakerCnvRectangle() err.\n");
            return r;
        }
        const FMTLIBPdfBuffer area = free_area(*pbuf);
        int32_t written = 0;
        // Number 0 tells the signer call that there is no appearance object.
        const int32_t appearance = m.sig.appea_on == 1 ? m.sig.top_objno : 0;
        r = FmtLibPdfSigReadAnnotDic(kind, m.sig.hdl, &area, &written, encryption(m),
                                     ref(m.page.objno_tbl[m.sig.pageNum - 1]), ref(kSignatureObj),
                                     ref(appearance), rect, ref(m.sig.annot_objno));
        if (r < 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerFileAnnot() FmtLibPdfSigReadAnnotDic err.\n");
            return r;
        }
        const int t = take_written(kind, m, pbuf, written);
        if (t != 0) return t;
        if (r == FMTLIB_PDF_SIG_MORE) return FMTLIB_PDF_MAKER_MORE;
        m.object.annot_state = kDicRead;
    }
    return close_dictionary(kind, m, pbuf, m.sig.annot_objno);
}

// Runs start, read and tail in one call when there is room. Any other result, MORE included,
// returns at once, and the stored state brings the next call back to the same stage; put_tail is
// reached only in state kDicRead.
int FmtLibPdfMakerFileSignature(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_dic_call(kind, maker, pbuf, "FmtLibPdfMakerFileSignature");
    if (r != 0 || maker->sig.on != 1) return r;
    FMTLIBPdfMakerParam& m = *maker;
    if (m.object.annot_state == kDicNotStarted) {
        r = start_signature(kind, m, pbuf);
        if (r != 0) return r;
    }
    if (m.object.annot_state == kDicReading) {
        r = read_signature(kind, m, pbuf);
        if (r != 0) return r;
    }
    return put_tail(kind, m, pbuf);
}

}  // extern "C"
