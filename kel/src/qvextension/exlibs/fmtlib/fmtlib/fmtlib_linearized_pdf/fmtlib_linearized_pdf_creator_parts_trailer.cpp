// The trailer section: page tree, PDF/A output intent and ICC profile, XMP metadata, document
// information, main cross-reference table and trailer, after the later pages in the remaining
// section. Everything that can be refused is refused before the first byte is written.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_meta_text.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_type1_program.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_xmp_packet.h"

namespace {

using namespace fmtlib_l_pdf_parts;

constexpr const char* kOp = "Parts_Trailer";

// The custom work tables of the creator.
struct CustomTables {
    // Parallel arrays lent by the caller: index i in each belongs to the same custom item. They
    // may be null as long as the document has no custom list.
    L_PDF_CustomName* names;
    uint8_t* name_prefix;
    uint32_t* name_lengths;
    L_PDF_CustomValue* values;
    uint8_t* value_prefix;
    uint32_t* value_lengths;
};

// What the preparation gives the writing steps.
struct Prepared {
    L_PDF_MetaText text[FMTLIB_PDF_META_TEXTS];  // FMTLIB_PDF_META_* order
    // True for any non-null field, even an empty one. Such a field is still written to the
    // information dictionary, holding just the byte-order mark.
    bool present[FMTLIB_PDF_META_TEXTS];
    char pdf_date[FMTLIB_PDF_DATE_SIZE + 8];
    char iso_date[FMTLIB_PDF_ISO_DATE_SIZE + 6];
    uint32_t custom_count;
    // Measured during preparation, 0 when no packet is written. put_metadata sends this many bytes
    // after building the packet again.
    std::size_t xmp_size;
};

bool archive(const FileParam& doc) { return doc.pdf.archive_type == 2; }
// Narrower than archive(): a document with an output intent also gets metadata, but metadata can
// come without an output intent.
bool output_intent(const FileParam& doc) {
    return archive(doc) && doc.pdf.archive_color_space == 1;
}

// Both forms come from the same doc.pdf.time, so the date in the XMP packet and the one in the
// information dictionary describe the same moment. Errors of the date helpers are translated into
// this module's codes.
int prepare_dates(int kind, const FileParam& doc, Prepared& p) {
    int r = FmtLibPdfUtilTm2IsoDate(kind, doc.pdf.time, p.iso_date, sizeof p.iso_date);
    if (r != 0) {
        PARTS_ERR(kind, "FmtLibPdfUtilTm2IsoDate() ret error.\n");
        return FmtLib_L_PDF_cvtErrorNum(kind, r);
    }
    r = FmtLibPdfUtilTm2PdfDate(kind, doc.pdf.time, p.pdf_date, sizeof p.pdf_date);
    if (r != 0) {
        PARTS_ERR(kind, "FmtLibPdfUtilTm2PdfDate() ret error.\n");
        return FmtLib_L_PDF_cvtErrorNum(kind, r);
    }
    return 0;
}

int prepare_texts(int kind, const FileParam& doc, Prepared& p) {
    using SetterFn = int (*)(int, const void*, int32_t, L_PDF_MetaText*);
    struct Field {
        int index;
        const void* text;
        SetterFn set;
    };
    const FMTLIBPdfFileParam& f = doc.pdf;
    // Prepared is not initialised, and later loops read every index below FMTLIB_PDF_META_TEXTS,
    // so a new text kind needs a row here as well as a key in put_info.
    const Field fields[] = {{FMTLIB_PDF_META_AUTHOR, f.author, Parts_StringSet},
                            {FMTLIB_PDF_META_KEYWORDS, f.keywords, Parts_KeywordStringSet},
                            {FMTLIB_PDF_META_TITLE, f.title, Parts_TitleStringSet},
                            {FMTLIB_PDF_META_SUBJECT, f.subject, Parts_SubtitleStringSet}};
    for (const Field& field : fields) {
        p.present[field.index] = field.text != nullptr;
        // Called for a null text too: the setter then stores the mark and an empty xmp string,
        // which leaves no entry of p.text undefined.
        const int r = field.set(kind, field.text, f.char_set, &p.text[field.index]);
        if (r != 0) return r;
    }
    return 0;
}

int prepare_custom(int kind, const FileParam& doc, const CustomTables& t, Prepared& p) {
    // Set first so that a document without a custom list returns success with nothing for put_info
    // to loop over.
    p.custom_count = 0;
    const void* const* list = doc.pdf.customMeta;
    if (list == nullptr) return 0;
    if (t.names == nullptr || t.values == nullptr) {
        PARTS_ERR(kind, "Parts_CustomNameStringSet() Info_out_Size NULL.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    uint32_t count = 0;
    // The list ends with a null pointer. It is counted completely before any item is converted, so
    // a list that is too long is refused without touching the tables.
    while (list[count] != nullptr) {
        // The work tables hold 100 entries.
        if (++count > FMTLIB_L_PDF_CUSTOM_MAX) {
            PARTS_ERR(kind, "Parts_Trailer() customMeta count over %d.\n", FMTLIB_L_PDF_CUSTOM_MAX);
            return FMTLIB_L_PDF_ERR_SPACE;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const auto* item = static_cast<const FMTLIBPdfCustomMeta*>(list[i]);
        // A missing side array is passed on as a null pointer instead of indexing from null; the
        // setter then refuses the item and the whole preparation fails.
        int r = Parts_CustomNameStringSet(kind, item->name, doc.pdf.char_set, t.names[i],
                                          t.name_prefix != nullptr ? &t.name_prefix[i] : nullptr,
                                          t.name_lengths != nullptr ? &t.name_lengths[i] : nullptr);
        if (r == 0) {
            r = Parts_CustomValStringSet(
                kind, item->val, doc.pdf.char_set, t.values[i],
                t.value_prefix != nullptr ? &t.value_prefix[i] : nullptr,
                t.value_lengths != nullptr ? &t.value_lengths[i] : nullptr);
        }
        if (r != 0) return r;
    }
    // Stored only once every item has been converted, so the count never covers a half-filled
    // entry.
    p.custom_count = count;
    return 0;
}

// PDF/A-1b is claimed only where the file keeps it; the fonts are those of page 1's section.
bool claim(const L_PDF_PartsContext& parts) {
    const L_PDF_DiskNumbers& n = parts.disk->numbers;
    // The language of page 1's section decides, and that of the later pages is used only when the
    // first is 0.
    const int32_t lang = n.first_font_lang != 0 ? n.first_font_lang : n.later_font_lang;
    uint32_t char_set = 0;
    int32_t width_class = 0;
    // False both when no language is recorded and when the language has no font table. In either
    // case both font flags passed below are false; otherwise exactly one of them is true, chosen
    // by the width class.
    const bool text = lang != 0 && Parts_charSetSet(0, lang, &char_set, &width_class) == 0;
    const FMTLIBPdfFileParam& f = parts.doc->pdf;
    return fmtlib_pdf_font::pdfa_claim_holds(
        f.archive_color_space, f.icc_length, FmtLib_L_PDF_EncryptSwitch(parts.doc) != 0,
        text && width_class == 1, text && width_class != 1, f.font_length);
}

// Collects the input of the XMP packet. It is called once to measure and once to write, and both
// calls must see the same values or the packet would no longer match p.xmp_size. The result points
// into p and doc, so it must not outlive them.
fmtlib_pdf_xmp::PacketTexts packet_texts(const L_PDF_PartsContext& parts, const Prepared& p) {
    const FileParam& doc = *parts.doc;
    fmtlib_pdf_xmp::PacketTexts t{doc.pdf.creator, p.iso_date, {}, false, claim(parts)};
    for (int i = 0; i < FMTLIB_PDF_META_TEXTS; ++i)
        t.text[i] = p.present[i] ? p.text[i].xmp : nullptr;
    return t;
}

// Clears the full capacity, not just the entries about to be used, so nothing from an earlier
// document stays in the caller's tables.
void clear_tables(const CustomTables& t) {
    const std::size_t n = FMTLIB_L_PDF_CUSTOM_MAX;
    if (t.names != nullptr) std::memset(t.names, 0, n * sizeof *t.names);
    if (t.name_prefix != nullptr) std::memset(t.name_prefix, 0, n);
    if (t.name_lengths != nullptr) std::memset(t.name_lengths, 0, n * sizeof *t.name_lengths);
    if (t.values != nullptr) std::memset(t.values, 0, n * sizeof *t.values);
    if (t.value_prefix != nullptr) std::memset(t.value_prefix, 0, n);
    if (t.value_lengths != nullptr) std::memset(t.value_lengths, 0, n * sizeof *t.value_lengths);
}

int prepare(int kind, const L_PDF_PartsContext& parts, const CustomTables& t, Prepared& p) {
    const FileParam& doc = *parts.doc;
    // A null ICC pointer is accepted as long as its length is 0. The creator must be present
    // because put_info takes its length without another check.
    if (doc.pdf.creator == nullptr || doc.page_num < 1 || doc.page_num > FMTLIB_L_PDF_PAGE_MAX ||
        (output_intent(doc) && doc.pdf.icc_data == nullptr && doc.pdf.icc_length > 0)) {
        PARTS_ERR(kind, "Parts_Trailer() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    // Has to come before prepare_custom, which fills these same tables.
    clear_tables(t);
    int r = prepare_dates(kind, doc, p);
    if (r == 0) r = prepare_texts(kind, doc, p);
    if (r == 0) r = prepare_custom(kind, doc, t, p);
    if (r != 0) return r;
    // With a null buffer the packet is only measured. That makes the size check below possible
    // before any output exists.
    p.xmp_size =
        archive(doc) ? fmtlib_pdf_xmp::build_packet(packet_texts(parts, p), nullptr, 0) : 0;
    // put_metadata builds the packet in the work buffer, so it has to fit there in one piece; an
    // exact fit is accepted.
    if (p.xmp_size > parts.buffers.work.size) {
        PARTS_ERR(kind, "Parts_Trailer() XMP packet size error(size = %d).\n",
                  static_cast<int>(p.xmp_size));
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    return 0;
}

// Writes one dictionary entry. Only the data is handled as a string; the key and the delimiters
// around it go out as plain text, so they stay readable syntax whatever happens to the data.
int entry(const Section& w, const char* key, const void* data, uint32_t length, const char* close) {
    int r = w.text(key);
    if (r == 0) r = w.string(data, length);
    return r == 0 ? w.text(close) : r;
}

int put_page_tree(const Section& w, const uint32_t* first_objects, uint32_t* page_tree) {
    const uint32_t pages = w.parts.doc->page_num;
    *page_tree = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_PAGE_TREE);
    // /Count covers page 1 as well, although its reference is only a placeholder at this point.
    if (r == 0) r = w.line("/Type /Pages\n/Count %u\n/Kids[\n", pages);
    // The first page's reference is known only once page 1 is written.
    if (r == 0) r = w.field("", 14, 0);
    for (uint32_t page = 2; r == 0 && page <= pages; ++page) {
        // first_objects is indexed from page 1, so page 2 uses element 1 and element 0 is not read
        // here. A document of three pages writes the placeholder and then elements 1 and 2; a
        // single page writes the placeholder alone.
        r = w.line("%u 0 R\n", first_objects[page - 1]);
    }
    if (r == 0) r = w.text("]\n");
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_PAGE_TREE) : r;
}

int put_output_intent(const Section& w) {
    const FMTLIBPdfFileParam& f = w.parts.doc->pdf;
    // Taken before the object is started, the counter gives the number this object will have.
    const uint32_t own = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_OUTPUT_INTENT);
    if (r == 0) r = w.text(FMTLIBPdfOutputIntentEntries);
    // Points to the profile before it exists, which holds only because the ICC object is the next
    // one numbered. Another numbered object between the two would break the reference.
    if (r == 0) r = w.line("/DestOutputProfile %u 0 R\n", own + 1);
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_OUTPUT_INTENT);
    if (r == 0) r = w.start(FMTLIB_L_PDF_KIND_ICC);
    if (r == 0) {
        // The length is known in advance, so it is written directly and needs no length object as
        // the metadata does. Three components go with the DeviceRGB alternate.
        r = w.line("/Filter/FlateDecode\n/Length %u\n/N 3\n/Alternate /DeviceRGB\n", f.icc_length);
    }
    if (r == 0) r = w.stream_start();
    if (r == 0) {
        // Already deflated by the caller: copied as it is.
        int32_t total = 0;
        const L_PDF_PartsContext& p = w.parts;
        r = Parts_Stream(w.kind, p.disk, p.flate, p.enc, &p.buffers.comp, &p.buffers.enc, p.counter,
                         FMTLIB_L_PDF_DATA_STREAM, 0, FmtLib_L_PDF_EncryptSwitch(p.doc), f.icc_data,
                         f.icc_length, &total);
        if (r != 0) PARTS_ERR(w.kind, "Parts_Stream() ret error.\n");
    }
    if (r == 0) r = w.stream_end();
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_ICC) : r;
}

int put_metadata(const Section& w, const Prepared& p) {
    const uint32_t own = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_METADATA);
    // The number of bytes written is known only after the stream ends, so /Length refers to a
    // separate object, which must be the very next one numbered.
    if (r == 0) r = w.line("/Type /Metadata\n/Subtype /XML\n/Length %u 0 R\n", own + 1);
    if (r == 0) r = w.stream_start();
    Stream s{w.parts, 0};
    if (r == 0) r = s.start(w.kind, FMTLIB_L_PDF_DATA_STREAM);
    if (r == 0) {
        const FMTLIBPdfBuffer& work = w.parts.buffers.work;
        // The packet is built a second time, now into the work buffer. Its size was checked
        // against this buffer in prepare().
        fmtlib_pdf_xmp::build_packet(packet_texts(w.parts, p), reinterpret_cast<char*>(work.buf),
                                     work.size);
        r = s.block(w.kind, work.buf, static_cast<uint32_t>(p.xmp_size));
    }
    if (r == 0) r = s.end(w.kind);
    if (r == 0) r = w.stream_end();
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_METADATA);
    // Written straight after the metadata object, so it receives the number own + 1 promised in
    // /Length.
    return r == 0 ? put_length_object(w.kind, w.parts, FMTLIB_L_PDF_KIND_METADATA_LENGTH, s.written)
                  : r;
}

// A hexadecimal string: with encryption the cipher of the value's bytes, whose digits a string
// cipher would turn into binary inside the angle brackets.
int put_custom_value(const Section& w, const CustomTables& t, uint32_t i) {
    // Prefix and value lie next to each other in the block and are written in one go: 4 digits of
    // "FEFF" and 4 for a single letter make 8.
    const uint32_t digits = t.value_prefix[i] + t.value_lengths[i];
    if (FmtLib_L_PDF_EncryptSwitch(w.parts.doc) == 0)
        return entry(w, " <", t.values[i], digits, ">\n");
    // The information dictionary is still open here, so the counter names the object this string
    // belongs to. That number and generation go into the cipher, as PDF encryption works per
    // object.
    const L_PDF_ObjCounter& c = *w.parts.counter;
    const FMTLIBPdfBuffer& work = w.parts.buffers.work;
    const int n = fmtlib_pdf_meta::encrypt_hex_value(
        w.kind, w.parts.enc,
        FMTLIBPdfObjRef{static_cast<int32_t>(c.number), static_cast<int32_t>(c.generation)},
        t.values[i] + t.value_prefix[i], static_cast<int32_t>(t.value_lengths[i]),
        w.parts.buffers.enc, reinterpret_cast<char*>(work.buf), static_cast<int32_t>(work.size));
    if (n < 0) {
        PARTS_ERR(w.kind, "Parts_CustomValStringSet() encryption error.\n");
        return FmtLib_L_PDF_cvtErrorNum(w.kind, n);
    }
    int r = w.text(" <");
    if (r == 0) r = w.text(reinterpret_cast<const char*>(work.buf));
    return r == 0 ? w.text(">\n") : r;
}

// Writes the information dictionary: dates, texts, custom entries, then creator and producer. Its
// number is returned through info before the object is started.
int put_info(const Section& w, const Prepared& p, const CustomTables& t, uint32_t* info) {
    static const char* const kKeys[FMTLIB_PDF_META_TEXTS] = {"/Author (", "/Keywords (", "/Title (",
                                                             "/Subject ("};
    const char* creator = w.parts.doc->pdf.creator;
    const uint32_t date = static_cast<uint32_t>(std::strlen(p.pdf_date));
    *info = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_INFO);
    if (r == 0) r = entry(w, "/CreationDate (", p.pdf_date, date, ")\n");
    if (r == 0) r = entry(w, "/ModDate (", p.pdf_date, date, ")\n");
    for (int i = 0; r == 0 && i < FMTLIB_PDF_META_TEXTS; ++i) {
        // The length is passed along because UTF-16 text contains zero bytes, at which a string
        // function would stop. kKeys has to follow the order of the FMTLIB_PDF_META_* indices.
        if (p.present[i]) r = entry(w, kKeys[i], p.text[i].info, p.text[i].info_length, ")\n");
    }
    for (uint32_t i = 0; r == 0 && i < p.custom_count; ++i) {
        r = w.text(t.names[i]);  // the name stands as it is
        if (r == 0) r = put_custom_value(w, t, i);
    }
    const uint32_t creator_length = static_cast<uint32_t>(std::strlen(creator));
    if (r == 0) r = entry(w, "/Creator (", creator, creator_length, ")\n");
    if (r == 0) r = entry(w, "/Producer (", creator, creator_length, ")\n");
    return r == 0 ? w.end(FMTLIB_L_PDF_KIND_INFO) : r;
}

// Objects 0 to the information dictionary; each entry's offset is filled in at output. The
// unnumbered pieces leave the counter as it is.
int put_xref(const Section& w) {
    // The information dictionary was the last numbered object, so the counter is now one past it,
    // which is the table size including object 0. If that dictionary is object 12, size is 13: one
    // free entry and entries 1 to 12.
    const uint32_t size = w.parts.counter->number;
    int r = w.start(FMTLIB_L_PDF_KIND_XREF_HEAD);
    if (r == 0) r = w.line("xref\r\n0 %u\r\n", size);
    if (r == 0) r = w.start(FMTLIB_L_PDF_KIND_XREF_FREE);
    // Object 0 heads the free list with generation 65535, as the PDF format requires.
    if (r == 0) r = w.text("0000000000 65535 f\r\n");
    for (uint32_t n = 1; r == 0 && n < size; ++n) {
        r = w.start(FMTLIB_L_PDF_KIND_XREF_ENTRY);
        // Ten digits of offset and the ten characters behind them make 20 bytes, the fixed size of
        // a cross-reference entry. Readers find an entry by multiplying, so both line-end bytes
        // must stay.
        if (r == 0) r = w.field("", 10, 22, " 00000 n\r\n");
    }
    if (r == 0) r = w.start(FMTLIB_L_PDF_KIND_TRAILER);
    if (r == 0) r = w.line("trailer\r\n<<\r\n/Size %u\r\n", size);
    if (r == 0 && FmtLib_L_PDF_EncryptSwitch(w.parts.doc) != 0) {
        r = w.field("/Encrypt ", 14, 6, "\r\n");
    }
    if (r == 0) r = w.text(">>\r\nstartxref\r\n");
    if (r == 0) r = w.field("", 10, 7, "\r\n");
    // Goes through text() and not line(), whose format handling would turn the two percent signs
    // into one and spoil the end marker.
    return r == 0 ? w.text("%%EOF\r\n") : r;
}

// Runs the steps in file order and stops at the first error. The table has to come last, because
// it covers every object numbered before it.
int write_section(const Section& w, const Prepared& p, const CustomTables& t,
                  const uint32_t* first_objects, uint32_t* page_tree, uint32_t* info) {
    int r = put_page_tree(w, first_objects, page_tree);
    if (r == 0 && output_intent(*w.parts.doc)) r = put_output_intent(w);
    if (r == 0 && archive(*w.parts.doc)) r = put_metadata(w, p);
    if (r == 0) r = put_info(w, p, t, info);
    return r == 0 ? put_xref(w) : r;
}

}  // namespace

extern "C" {

int FmtLib_L_PDF_Creator_Parts_Trailer(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                       FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* work,
                                       const FMTLIBPdfBuffer* comp, const FMTLIBPdfBuffer* enc_buf,
                                       L_PDF_ObjCounter* counter, const FileParam* doc,
                                       const uint32_t* first_objects, uint32_t* page_tree,
                                       uint32_t* info, L_PDF_CustomName* names,
                                       uint8_t* name_prefix, uint32_t* name_lengths,
                                       L_PDF_CustomValue* values, uint8_t* value_prefix,
                                       uint32_t* value_lengths) {
    // The flate and encryption handles and the custom tables are not checked here. prepare_custom
    // asks for the tables only when the document has a custom list.
    if (disk == nullptr || work == nullptr || work->buf == nullptr || comp == nullptr ||
        enc_buf == nullptr || counter == nullptr || doc == nullptr || first_objects == nullptr ||
        page_tree == nullptr || info == nullptr) {
        PARTS_ERR(kind, "Parts_Trailer() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    const L_PDF_PartsContext parts{disk,    flate, enc,    {*work, *comp, *enc_buf},
                                   counter, doc,   nullptr};
    const CustomTables tables{names,  name_prefix,  name_lengths,
                              values, value_prefix, value_lengths};
    // Left uninitialised; its contents may be used only after prepare() has returned 0. If it
    // fails, page_tree and info keep the caller's values and the section gains no bytes.
    Prepared prepared;
    const int r = prepare(kind, parts, tables, prepared);
    const Section w{kind, parts, kOp};
    return r == 0 ? write_section(w, prepared, tables, first_objects, page_tree, info) : r;
}

}  // extern "C"
