// The signer's text output, spill-file draining and the form and annotation entries.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer_internal.h"

namespace fmtlib_pdf_signer {

namespace {

// Pieces small enough that an AES vector and the escaped cipher text of a piece always fit
// the 128-byte encipherment area.
constexpr int32_t kCipherPiece = 32;

// Copies what fits behind the bytes already in the area and sends the rest to the spill file. With
// an area of 10, *count at 8 and 5 bytes to put, 2 are copied and 3 spilled. From then on the room
// is 0, so later pieces go wholly to the spill file and the order of the text is kept.
int put_plain(int kind, Sink& sink, const uint8_t* data, int32_t length) {
    const FMTLIBPdfBuffer& area = *sink.area;
    // Must come before the subtraction below, which is unsigned: a *count beyond the area would
    // wrap to a huge room and the copy would run past the buffer.
    if (*sink.count < 0 || area.size < static_cast<uint32_t>(*sink.count))
        return FMTLIB_PDF_ERR_INTERNAL;
    const uint32_t room = area.size - static_cast<uint32_t>(*sink.count);
    // `length` is not negative here, as FmtLibPdfSignerPutDataMain() refuses negative ones, so the
    // unsigned comparison is sound.
    const int32_t fit = static_cast<uint32_t>(length) < room ? length : static_cast<int32_t>(room);
    if (fit > 0) std::memcpy(area.buf + *sink.count, data, static_cast<std::size_t>(fit));
    *sink.count += fit;
    // Grows by the full length, unlike *count, because put_anterior_half() compares the whole
    // output with the measured length.
    sink.total += length;
    if (fit == length) return 0;
    // Without a spill file a text that does not fit is an error, though its first part is already
    // in the area and counted.
    if (sink.spill == nullptr) return FMTLIB_PDF_ERR_INTERNAL;
    return FmtLibPdfDiskWrite(kind, sink.spill, data + fit, length - fit);
}

// The digest gets the bytes exactly as they were put, spilled ones included, and gets nothing when
// putting them failed.
int put_piece(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, const uint8_t* data,
              int32_t length, bool digest) {
    int r = put_plain(kind, sink, data, length);
    if (r == 0 && digest) r = FmtLibPdfSigAddDigest(kind, hdl, data, length);
    return r;
}

// Runs one start, proceed, end sequence of the encryption handle per string, under the object
// reference the string belongs to. A text of 70 bytes goes through in pieces of 32, 32 and 6. What
// is put and digested is the cipher text, so the digest matches the bytes of the file.
int put_enciphered(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, const uint8_t* data,
                   int32_t length, FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef string_ref, bool digest) {
    const FMTLIBPdfObjRef ref = to_obj_ref(string_ref);
    int r = FmtLibPdfEncEncryptStart(kind, enc, &ref, 1);
    if (r != 0) return r;
    // Each step overwrites this area from its start, so its output has to be put before the next
    // step.
    const FMTLIBPdfBuffer out{sizeof hdl->enc_area, hdl->enc_area};
    for (int32_t done = 0; done < length;) {
        const int32_t n = length - done < kCipherPiece ? length - done : kCipherPiece;
        const int produced = FmtLibPdfEncEncryptProceed(kind, enc, &out, data + done, n);
        if (produced < 0) {
            // Ends the started encipherment on failure too; its result is dropped so that the
            // first error is the one reported.
            FmtLibPdfEncEncryptEnd(kind, enc, &out);
            return produced;
        }
        r = put_piece(kind, hdl, sink, hdl->enc_area, produced, digest);
        if (r != 0) {
            FmtLibPdfEncEncryptEnd(kind, enc, &out);
            return r;
        }
        done += n;
    }
    // The end step can yield bytes of its own, which still belong to the string. It also runs for
    // a length of 0, when the loop above does nothing.
    const int last = FmtLibPdfEncEncryptEnd(kind, enc, &out);
    if (last < 0) return last;
    return put_piece(kind, hdl, sink, hdl->enc_area, last, digest);
}

}  // namespace

// Object number 0 is refused, so a reference of 0 can stand for "none". Halves with their top bit
// set turn negative in to_obj_ref() and are refused as well.
bool valid_ref(FMTLIBPdfSigRef ref) {
    const FMTLIBPdfObjRef r = to_obj_ref(ref);
    return r.number >= 1 && r.generation >= 0;
}

// The low 32 bits hold the object number and the high 32 bits the generation: 0x0000000200000005
// is object 5, generation 2, written "5 2 R".
FMTLIBPdfObjRef to_obj_ref(FMTLIBPdfSigRef ref) {
    return FMTLIBPdfObjRef{static_cast<int32_t>(static_cast<uint32_t>(ref)),
                           static_cast<int32_t>(static_cast<uint32_t>(ref >> 32))};
}

// The entry that all text goes through; it chooses between measuring, enciphering and plain
// output. `encipher` without an encryption handle means plain output, so callers can ask for it on
// every string and leave the choice to `enc`.
int FmtLibPdfSignerPutDataMain(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink,
                               const uint8_t* data, int32_t length, FMTLIBPdfEncHdl* enc,
                               FMTLIBPdfSigRef string_ref, bool encipher, bool digest) {
    if (length < 0 || (data == nullptr && length > 0)) return FMTLIB_PDF_ERR_DATA;
    const bool enciphered = encipher && enc != nullptr;
    // Measuring comes before the handle check and touches neither cipher nor digest, so a
    // measuring pass may run the same code as the real one. An enciphered text of 20 bytes counts
    // as (40 + 64) / 32 * 32 = 96, a plain one as 20.
    if (sink.area == nullptr && sink.spill == nullptr) {
        // The worst case of an escaped AES string with its vector.
        const int32_t grow = enciphered ? (2 * length + 64) / 32 * 32 : length;
        *sink.count += grow;
        sink.total += grow;
        return 0;
    }
    // The handle supplies the encipherment area and the digest state; plain undigested text does
    // without it.
    if ((enciphered || digest) && hdl == nullptr) return FMTLIB_PDF_ERR_DATA;
    if (enciphered) return put_enciphered(kind, hdl, sink, data, length, enc, string_ref, digest);
    return put_piece(kind, hdl, sink, data, length, digest);
}

int FmtLibPdfSignerPutWordMain(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, const char* text,
                               FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef string_ref, bool encipher,
                               bool digest) {
    return FmtLibPdfSignerPutDataMain(kind, hdl, sink, reinterpret_cast<const uint8_t*>(text),
                                      static_cast<int32_t>(std::strlen(text)), enc, string_ref,
                                      encipher, digest);
}

// `had_bytes` tells drain_dictionary() whether an earlier call left output behind. If so, this
// call only hands that on and the dictionary is not produced a second time.
int drain_spill(int kind, FMTLIBPdfSignerParam_t*, const FMTLIBPdfBuffer* area, int32_t* written,
                FMTLIBPdfDiskParam* spill, bool* had_bytes) {
    *written = 0;
    int32_t held = 0;
    int r = FmtLibPdfDiskGetSize(kind, spill, &held);
    if (r != 0) return r;
    *had_bytes = held > 0;
    if (held == 0) return 0;
    // The smaller of the two sizes: 100 bytes held and an area of 64 give 64. The area size is
    // cast only when it is not above `held`, so it fits an int32_t.
    const int32_t n =
        static_cast<uint32_t>(held) < area->size ? held : static_cast<int32_t>(area->size);
    r = FmtLibPdfDiskRead(kind, spill, area->buf, n);
    if (r < 0) return r;
    *written = r;
    return 0;
}

// Follows both a fresh production and a later drain. The read flag is set last, once nothing is
// held and the spill file is deleted; from then on the status checks refuse another read of that
// dictionary.
int finish_drain(int kind, FMTLIBPdfSignerParam_t* hdl, FMTLIBPdfDiskParam* spill, uint8_t flag) {
    int32_t held = 0;
    int r = FmtLibPdfDiskGetSize(kind, spill, &held);
    if (r != 0) return r;
    if (held > 0) return FMTLIB_PDF_SIG_MORE;
    r = FmtLibPdfDiskDelete(kind, spill);
    if (r != 0) return r;
    hdl->read_flags |= flag;
    return 0;
}

}  // namespace fmtlib_pdf_signer

namespace {

using namespace fmtlib_pdf_signer;

// Pointers are checked before the status, since the status is read through `hdl`. Each dictionary
// has its own bit in read_flags, so having read one does not block another.
int check_reading(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                  const int32_t* written, uint8_t flag, const char* function) {
    if (hdl == nullptr || area == nullptr || area->buf == nullptr || written == nullptr) {
        SIG_ERR(kind, "%s Data error(hdl, buf).\n", function);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (hdl->status != FMTLIB_PDF_SIG_PARAM_SET || (hdl->read_flags & flag) != 0) {
        SIG_ERR(kind, "%s Status error.\n", function);
        return FMTLIB_PDF_ERR_STATUS;
    }
    return 0;
}

// Plain and undigested, in the order given, ending at the first error.
int put_words(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, const char* const* words,
              std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int r =
            FmtLibPdfSignerPutWordMain(kind, hdl, sink, words[i], nullptr, 0, false, false);
        if (r != 0) return r;
    }
    return 0;
}

// `format` must take exactly two ints, number then generation. The longest one used, "/Fields %d
// %d R\n", needs at most 8 + 11 + 1 + 11 + 3 = 34 characters, well within the line.
int put_ref_line(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, const char* format,
                 FMTLIBPdfSigRef ref) {
    const FMTLIBPdfObjRef r = to_obj_ref(ref);
    char line[64];
    std::snprintf(line, sizeof line, format, r.number, r.generation);
    return FmtLibPdfSignerPutWordMain(kind, hdl, sink, line, nullptr, 0, false, false);
}

// "(", the string, enciphered when asked, and ")\n".
int put_string(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, const char* key, const char* text,
               FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef string_ref, bool digest) {
    int r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, key, nullptr, 0, false, digest);
    // Only the text between the parentheses is enciphered; the delimiters stay plain so that a
    // reader can find the string. `key` therefore has to end with the opening parenthesis.
    if (r == 0)
        r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, text, enc, string_ref, true, digest);
    if (r == 0) r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, ")\n", nullptr, 0, false, digest);
    return r;
}

// The font name must match the /Helv resource in produce_field(). Size 0 lets the viewer choose
// the size.
constexpr const char* kHelv = "/Helv 0 Tf 0 g ";

// Puts the entries without an enclosing << >>, which whoever writes the object has to supply.
int produce_field(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, FMTLIBPdfEncHdl* enc,
                  FMTLIBPdfSigRef fields, FMTLIBPdfSigRef string_ref) {
    int r = put_ref_line(kind, hdl, sink, "/Fields %d %d R\n", fields);
    if (r == 0) r = put_string(kind, hdl, sink, "/DA(", kHelv, enc, string_ref, false);
    // The two ">>" lines close /Font and then /DR. /SigFlags 3 joins bit 1, signatures exist, and
    // bit 2, the file may only be appended to.
    static const char* const kResources[] = {
        "/DR <<\n",
        "/Font <<\n",
        "/Helv <</Subtype/Type1/Name/Helv/BaseFont/Helvetica/Type/Font>>\n",
        "/ZaDb <</Subtype/Type1/Name/ZaDb/BaseFont/ZapfDingbats/Type/Font>>\n",
        ">>\n",
        ">>\n",
        "/SigFlags 3\n"};
    if (r == 0) r = put_words(kind, hdl, sink, kResources, std::size(kResources));
    return r;
}

// `page` and `value` must be valid references. `appearance` may have number 0 for none, and
// `string_ref` matters only when strings are enciphered.
struct AnnotRefs {
    FMTLIBPdfSigRef page, value, appearance, string_ref;
};

int produce_annot(int kind, FMTLIBPdfSignerParam_t* hdl, Sink& sink, FMTLIBPdfEncHdl* enc,
                  const AnnotRefs& refs, const double* rect) {
    char line[160];
    // The flag value 132 is 4 + 128, print and locked. Coordinates are written with two decimals.
    std::snprintf(line, sizeof line,
                  "/Type /Annot\n/Subtype /%s\n/F %d\n/Rect [ %.2f %.2f %.2f %.2f ]\n/FT /Sig\n",
                  "Widget", 132, rect[0], rect[1], rect[2], rect[3]);
    int r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, line, nullptr, 0, false, false);
    if (r == 0) r = put_ref_line(kind, hdl, sink, "/P %d %d R\n", refs.page);
    if (r == 0) r = put_string(kind, hdl, sink, "/T(", "Signature1", enc, refs.string_ref, false);
    if (r == 0) r = put_ref_line(kind, hdl, sink, "/V %d %d R\n", refs.value);
    if (r == 0)
        r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, "/MK <<>>\n", nullptr, 0, false, false);
    // One non-zero side is enough: [10 10 60 10] counts as shown, [10 10 10 10] does not. A
    // signature that is not shown gets neither /DA nor /AP.
    const bool shown = to_obj_ref(refs.appearance).number != 0 &&
                       (rect[2] - rect[0] != 0.0 || rect[3] - rect[1] != 0.0);
    if (r != 0 || !shown) return r;
    r = put_string(kind, hdl, sink, "/DA(", kHelv, enc, refs.string_ref, false);
    if (r == 0)
        r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, "/AP<<\n", nullptr, 0, false, false);
    if (r == 0) r = put_ref_line(kind, hdl, sink, "/N %d %d R\n", refs.appearance);
    if (r == 0) r = FmtLibPdfSignerPutWordMain(kind, hdl, sink, ">>\n", nullptr, 0, false, false);
    return r;
}

}  // namespace

extern "C" {

// Call again with the same arguments while it returns FMTLIB_PDF_SIG_MORE; the references are
// checked on each call, though only the producing call uses them.
int FmtLibPdfSigReadFieldDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                             int32_t* written, FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef fields,
                             FMTLIBPdfSigRef string_ref) {
    int r = check_reading(kind, hdl, area, written, FMTLIB_PDF_SIG_READ_FIELD,
                          "FmtLibPdfSigReadFieldDic()");
    if (r != 0) return r;
    if (!valid_ref(fields) || (enc != nullptr && !valid_ref(string_ref))) {
        SIG_ERR(kind, "FmtLibPdfSigReadFieldDic() Data error(reference).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // The lambda captures by reference, which is sound because it runs, if at all, before
    // drain_dictionary() returns.
    return drain_dictionary(
        kind, hdl, area, written, hdl->field_disk, FMTLIB_PDF_SIG_READ_FIELD,
        [&](Sink& sink) { return produce_field(kind, hdl, sink, enc, fields, string_ref); });
}

int FmtLibPdfSigReadAnnotDic(int kind, FMTLIBPdfSignerParam_t* hdl, const FMTLIBPdfBuffer* area,
                             int32_t* written, FMTLIBPdfEncHdl* enc, FMTLIBPdfSigRef page,
                             FMTLIBPdfSigRef value, FMTLIBPdfSigRef appearance,
                             const double rect[4], FMTLIBPdfSigRef string_ref) {
    int r = check_reading(kind, hdl, area, written, FMTLIB_PDF_SIG_READ_ANNOT,
                          "FmtLibPdfSigReadAnnotDic()");
    if (r != 0) return r;
    const FMTLIBPdfObjRef shown = to_obj_ref(appearance);
    // The appearance is checked less strictly than page and value: number 0 passes and means none,
    // while negative halves are refused.
    if (!valid_ref(page) || !valid_ref(value) || rect == nullptr || shown.number < 0 ||
        shown.generation < 0 || (enc != nullptr && !valid_ref(string_ref))) {
        SIG_ERR(kind, "FmtLibPdfSigReadAnnotDic() Data error(reference).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const AnnotRefs refs{page, value, appearance, string_ref};
    return drain_dictionary(
        kind, hdl, area, written, hdl->annot_disk, FMTLIB_PDF_SIG_READ_ANNOT,
        [&](Sink& sink) { return produce_annot(kind, hdl, sink, enc, refs, rect); });
}

}  // extern "C"
