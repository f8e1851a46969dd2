// Document objects of the plain file: header, catalog, PDF/A output intent and its ICC
// profile, page tree, encryption dictionary and trailer.
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"

namespace {

using namespace fmtlib_pdf_maker;

constexpr uint32_t kPdfA = 2;

// The catalog entry, the intent and the profile all depend on this one test, so the file never
// refers to an intent or profile that is then left out.
bool has_output_intent(const FMTLIBPdfMakerParam& m) {
    return m.archive.type == kPdfA && m.archive.color_space == 1;
}

// The page references from index `from`; 5 with the index kept when the buffer runs low.
int put_kids(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t from) {
    for (int32_t i = from; i < m.page.num; ++i) {
        if (room_low(*pbuf)) {
            // Page i has not been written yet, so the next call starts with it and no reference is
            // lost or doubled.
            m.resume = i;
            return FMTLIB_PDF_MAKER_MORE;
        }
        int r = 0;
        // Breaks the line after every ten references, before index 10, 20 and so on.
        if (i > 0 && i % 10 == 0) r = put_line(kind, m, pbuf, kPagesObj, "\n");
        if (r == 0) r = put_line(kind, m, pbuf, kPagesObj, "%d 0 R ", m.page.objno_tbl[i]);
        if (r != 0) return r;
    }
    return 0;
}

}  // namespace

extern "C" {

const char FMTLIBPdfOutputIntentEntries[] =
    "/Type/OutputIntent\n/S/GTS_PDFA1\n"
    "/OutputConditionIdentifier(sRGB IEC 61966-2.1 Default RGB color space)\n"
    "/Info(sRGB IEC 61966-2.1)\n/RegistryName(http://www.color.org)\n";

int FmtLibPdfMakerFileHeader(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    if (maker == nullptr || pbuf == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileHeader() Data error(pparam, pbuf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    // The header has to be the first thing in the file, so any byte already written is a sequence
    // error.
    if (m.object.file_size != 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileHeader() Sequence(position = %ld).\n",
                  static_cast<long>(m.object.file_size));
        return FMTLIB_PDF_ERR_STATUS;
    }
    // The minor version is in the second byte: 1 | (6 << 8) gives "%PDF-1.6".
    const int r = put_line(kind, m, pbuf, 0, "%%PDF-%d.%d\n", m.version & 0xFF, m.version >> 8);
    // A comment with four bytes above 127, by which other programs recognize the file as binary.
    // The doubled percent sign is printed as one.
    return r == 0 ? put_line(kind, m, pbuf, 0, "%%\xE2\xE3\xCF\xD3\n") : r;
}

int FmtLibPdfMakerFileCatalog(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileCatalog", true);
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // For PDF/A only 0, which gives no output intent, and 1 are accepted.
    if (m.archive.type == kPdfA && m.archive.color_space > 1) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileCatalog() archive.color_space =%d Error.\n",
                  static_cast<int>(m.archive.color_space));
        return FMTLIB_PDF_ERR_SPACE;
    }
    // The catalog has a reserved object number, as do the objects it names by constant, so it can
    // refer to them whether or not they have been written.
    r = FmtLibPdfMakerPutObjectStart(kind, maker, pbuf,
                                     FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, kCatalogObj);
    if (r == 0)
        r = put_line(kind, m, pbuf, kCatalogObj, "/Type /Catalog\n/Pages %d 0 R\n", kPagesObj);
    if (r == 0 && m.sig.on == 1) {
        // The form's number has to be known by now, so it must be assigned before the catalog is
        // written.
        r = put_line(kind, m, pbuf, kCatalogObj, "/AcroForm %d 0 R\n", m.sig.acroform_objno);
    }
    if (r == 0 && has_output_intent(m)) {
        r = put_line(kind, m, pbuf, kCatalogObj, "/OutputIntents [ %d 0 R ]\n", kOutputIntentObj);
    }
    if (r == 0 && m.archive.type == kPdfA && (m.version >> 8) >= 4) {
        r = put_line(kind, m, pbuf, kCatalogObj, "/Metadata %d 0 R\n", kMetadataObj);
    }
    return r == 0 ? put_lines(kind, m, pbuf, kCatalogObj, {">>\n", "endobj\n"}) : r;
}

int FmtLibPdfMakerFileOutputIntent(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileOutputIntent", true);
    // Without an intent this returns 0 and writes nothing, which lets the caller run the step for
    // every file.
    if (r != 0 || !has_output_intent(*maker)) return r;
    FMTLIBPdfMakerParam& m = *maker;
    r = FmtLibPdfMakerPutObjectStart(
        kind, maker, pbuf, FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, kOutputIntentObj);
    if (r == 0) {
        r = put_lines(kind, m, pbuf, kOutputIntentObj, {FMTLIBPdfOutputIntentEntries});
    }
    if (r == 0) {
        r = put_line(kind, m, pbuf, kOutputIntentObj, "/DestOutputProfile %d 0 R\n>>\n", kIccObj);
    }
    return r == 0 ? put_line(kind, m, pbuf, kOutputIntentObj, "endobj\n") : r;
}

int FmtLibPdfMakerFileICCProfile(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileICCProfile", true);
    if (r != 0 || !has_output_intent(*maker)) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // A null pointer is accepted only together with length 0.
    if (m.archive.icc_data == nullptr && m.archive.icc_length > 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileICCProfile() Data error(pparam, pbuf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    r = FmtLibPdfMakerPutObjectStart(kind, maker, pbuf,
                                     FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, kIccObj);
    if (r == 0) {
        // The profile is declared as deflated and passed on as it is, so icc_data must already be
        // compressed and icc_length must be the compressed size. The 3 is the number of colour
        // components, matching the RGB alternate.
        r = put_line(kind, m, pbuf, kIccObj, "/Filter/FlateDecode\n/Length %u\n/N 3\n",
                     m.archive.icc_length);
    }
    if (r == 0) r = put_lines(kind, m, pbuf, kIccObj, {"/Alternate /DeviceRGB\n>>\n", "stream\n"});
    const FMTLIBPdfMakerData profile{m.archive.icc_length, m.archive.icc_data};
    if (r == 0) {
        r = FmtLibPdfMakerPutDataMain(kind, maker, pbuf, &profile, kIccObj, FMTLIB_PDF_DATA_IMAGE,
                                      0, 1);
    }
    return r == 0 ? put_lines(kind, m, pbuf, kIccObj, {"\nendstream\n", "endobj\n"}) : r;
}

// Can take several calls: if the buffer runs low before index 25, put_kids keeps 25 in resume and
// returns FMTLIB_PDF_MAKER_MORE, and the next call skips the dictionary start and goes on with
// that page.
int FmtLibPdfMakerFilePages(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFilePages", true);
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    if (m.page.num == 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFilePages() Sequence(page_num = 0).\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    int32_t from = m.resume;
    // Cleared before writing, so that it is set afterwards only if put_kids stops early again. A
    // negative value means that the object has not been started.
    m.resume = -1;
    if (from < 0) {
        from = 0;
        r = FmtLibPdfMakerPutObjectStart(kind, maker, pbuf,
                                         FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, kPagesObj);
        if (r == 0) {
            r = put_line(kind, m, pbuf, kPagesObj, "/Type /Pages\n/Count %d\n/Kids [ ", m.page.num);
        }
        if (r != 0) return r;
    }
    r = put_kids(kind, m, pbuf, from);
    if (r != 0) return r;
    r = put_lines(kind, m, pbuf, kPagesObj, {"]\n", ">>\n", "endobj\n"});
    // Marks the tree as finished; a further call then ends in the sequence error above.
    if (r == 0) m.page.num = 0;
    return r;
}

int FmtLibPdfMakerFileEncrypt(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileEncrypt", false);
    if (r != 0 || maker->enc.on != 1) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // A negative number means that the object has not been started. Later calls skip this and
    // continue the same dictionary.
    if (m.enc.objno < 0) {
        r = FmtLibPdfMakerPutObjectStart(kind, maker, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
        if (r != 0) return r;
        m.enc.objno = m.object.count;
    }
    // The dictionary is read straight into the free part of the output buffer, so the fill count
    // is advanced by hand and the bytes are then reported to FmtLibPdfMakerOutPutData.
    const FMTLIBPdfBuffer room = free_area(*pbuf);
    uint32_t count = 0;
    const int read = FmtLibPdfEncReadDic(kind, m.enc.hdl, &room, &count);
    if (read < 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileEncrypt() FmtLibPdfEncReadDic err.\n");
        return read;
    }
    pbuf->used += static_cast<int32_t>(count);
    const FMTLIBPdfMakerData written{count, room.buf};
    r = FmtLibPdfMakerOutPutData(kind, maker, &written);
    if (r != 0) return r;
    // Low room also counts as unfinished, because the closing lines still have to fit; the next
    // call asks the reader again before it writes them.
    if (read == FMTLIB_PDF_ENC_MORE || room_low(*pbuf)) return FMTLIB_PDF_MAKER_MORE;
    return put_lines(kind, m, pbuf, m.enc.objno, {">>\n", "endobj\n"});
}

// The text needs room for 76 bytes: 6 + 32 + 2 + 32 + 3 characters and the terminating zero. Both
// identifiers are the same, as is usual for a newly made file.
int FmtLibPdfMakerPutFileId(const uint8_t* file_id, char* text) {
    char digits[33];
    // Each call writes two digits and a zero, which the next one overwrites; the last zero lands
    // in digits[32].
    for (int i = 0; i < 16; ++i) std::snprintf(digits + 2 * i, 3, "%02X", file_id[i]);
    return std::sprintf(text, "/ID [<%s><%s>]\n", digits, digits);
}

int FmtLibPdfMakerFileTrailer(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileTrailer", true);
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // In a signed file with trailer bytes still pending, these are copied instead of building a
    // trailer here. The disk file is deleted only once copying returns 0, since an unfinished copy
    // still needs it.
    if (m.sig.on == 1 && m.sig.trailer_left > 0) {
        r = copy_pending(kind, m, pbuf, &m.sig.trailer_left);
        if (r == 0) r = FmtLibPdfDiskDelete(kind, m.sig.sign_disk);
        return r;
    }
    // Zero means that no cross-reference table has been written, so there is no position to point
    // to.
    if (m.object.startxref == 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerFileTrailer() Sequence(Nothing xref).\n");
        return FMTLIB_PDF_ERR_STATUS;
    }
    // The size includes object 0, the head of the free list: 12 objects give 13.
    r = put_line(kind, m, pbuf, 0, "trailer\n<<\n/Size %d\n/Root %d 0 R\n", m.object.count + 1,
                 kCatalogObj);
    if (r == 0 && m.enc.on == 1) r = put_line(kind, m, pbuf, 0, "/Encrypt %d 0 R\n", m.enc.objno);
    // Encryption needs the identifier because it goes into the key, and PDF/A requires one in
    // every file.
    if (r == 0 && (m.enc.on == 1 || m.archive.type == kPdfA)) {
        FmtLibPdfMakerPutFileId(m.file_id, m.word);
        r = FmtLibPdfMakerPutWordMain(kind, maker, pbuf, m.word, 0, 0, 0, 0);
    }
    if (r == 0) {
        r = put_line(kind, m, pbuf, 0, "/Info %d 0 R\n>>\nstartxref\n%ld\n", kInfoObj,
                     static_cast<long>(m.object.startxref));
    }
    // Written as a plain word, not as a format, so both percent signs of the end marker are kept.
    if (r == 0) r = FmtLibPdfMakerPutWordMain(kind, maker, pbuf, "%%EOF\n", 0, 0, 0, 0);
    // Makes a second trailer fail the check above until a new table has been written.
    if (r == 0) m.object.startxref = 0;
    return r;
}

}  // extern "C"
