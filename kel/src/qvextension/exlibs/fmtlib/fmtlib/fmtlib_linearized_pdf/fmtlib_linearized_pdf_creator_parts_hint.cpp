// The primary hint stream after the first-page trailer: the page offset, shared object and
// information dictionary hint tables, bit-packed, always deflated and encrypted with the
// document. Each table piece is built in the cleared work buffer and sent through the pipeline.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_doc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"

namespace {

using namespace fmtlib_l_pdf_parts;

constexpr const char* kOp = "Parts_Hint";
constexpr uint16_t kNumeratorBits = 4;

// Binary digits of d: 1 for 0 and 1, 2 for 2 and 3, 3 for 4 to 7, ...
uint16_t bits_for(uint32_t d) {
    uint16_t n = 1;
    for (; d >= 2; d >>= 1) ++n;
    return n;
}

// Big-endian header items and most-significant-bit-first groups in the work buffer.
class Piece {
public:
    explicit Piece(const FMTLIBPdfBuffer& work) : buf_(work.buf), room_(work.size) {
        std::memset(buf_, 0, room_);
    }
    void u32(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            buf_[bytes_++] = static_cast<uint8_t>(v >> shift);
    }
    void u16(uint16_t v) {
        buf_[bytes_++] = static_cast<uint8_t>(v >> 8);
        buf_[bytes_++] = static_cast<uint8_t>(v);
    }
    // One group: `count` values of `width` bits, padded with zero bits to a whole byte.
    template <typename Value>
    void group(uint32_t count, uint16_t width, Value value) {
        uint64_t bit = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = value(i);
            for (int b = width - 1; b >= 0; --b, ++bit) {
                if ((v >> b) & 1u)
                    buf_[bytes_ + bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
            }
        }
        bytes_ += static_cast<uint32_t>((bit + 7) / 8);
    }
    const uint8_t* data() const { return buf_; }
    uint32_t size() const { return bytes_; }

private:
    uint8_t* buf_;
    uint32_t room_;
    uint32_t bytes_ = 0;
};

// What the tables are built from, each value checked against its least and greatest.
struct Ranges {
    uint32_t pages;
    uint16_t objects_bits;  // Wo
    uint16_t length_bits;   // Wl
    uint16_t group_bits;    // Wg
    uint16_t count_bits;    // shared references of a page
    uint16_t ident_bits;    // a shared object identifier
};

// Page 1 owns the fonts; a later page whose /F0 names them refers to every one.
uint32_t shared_count(const L_PDF_HintData& h, uint32_t page) {
    return page > 0 && h.page_fonts[page] != 0 ? h.fp_font_count : 0;
}

bool within(const uint32_t* values, uint32_t n, uint32_t least, uint32_t greatest) {
    for (uint32_t i = 0; i < n; ++i) {
        if (values[i] < least || values[i] > greatest) return false;
    }
    return true;
}

int check_hint(int kind, const FileParam& doc, const L_PDF_HintData& h, Ranges* out) {
    const uint32_t pages = doc.page_num;
    const bool fits =
        pages >= 1 && pages <= FMTLIB_L_PDF_PAGE_MAX && h.fp_count <= FMTLIB_L_PDF_FP_OBJECT_MAX &&
        h.page_objects_min <= h.page_objects_max && h.page_length_min <= h.page_length_max &&
        h.fp_length_min <= h.fp_length_max &&
        within(h.page_objects, pages, h.page_objects_min, h.page_objects_max) &&
        within(h.page_length, pages, h.page_length_min, h.page_length_max) &&
        within(h.fp_length, h.fp_count, h.fp_length_min, h.fp_length_max) &&
        h.fp_font_count <= FMTLIB_L_PDF_FP_FONT_MAX &&
        (h.fp_font_count == 0 || within(h.fp_font, h.fp_font_count, 0, h.fp_count - 1));
    if (!fits) {
        PARTS_ERR(kind, "Parts_Hint() hint data error.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    uint32_t most_shared = 0, greatest_ident = 0;
    for (uint32_t i = 0; i < pages; ++i) {
        if (shared_count(h, i) > most_shared) most_shared = shared_count(h, i);
    }
    for (uint32_t i = 0; i < h.fp_font_count; ++i) {
        if (h.fp_font[i] > greatest_ident) greatest_ident = h.fp_font[i];
    }
    *out = Ranges{pages,
                  bits_for(h.page_objects_max - h.page_objects_min),
                  bits_for(h.page_length_max - h.page_length_min),
                  bits_for(h.fp_length_max - h.fp_length_min),
                  most_shared == 0 ? uint16_t{0} : bits_for(most_shared),
                  bits_for(greatest_ident)};
    return 0;
}

struct HintStream {
    const Section& w;
    Stream s;
    uint32_t decoded = 0;  // bytes of the tables before compression

    int send(const Piece& p) {
        decoded += p.size();
        return s.block(w.kind, p.data(), p.size());
    }
};

// Groups 3 to 5: each page's count of shared references, their identifiers (the fonts' places
// in the shared object table) and zero numerators, every page in turn. The largest group,
// 999 pages of 4 identifiers of 11 bits, fits the work buffer.
int put_shared_references(HintStream& out, const L_PDF_HintData& h, const Ranges& g) {
    const FMTLIBPdfBuffer& work = out.w.parts.buffers.work;
    Piece counts(work);
    counts.group(g.pages, g.count_bits, [&](uint32_t i) { return shared_count(h, i); });
    int r = out.send(counts);
    uint32_t total = 0;
    for (uint32_t i = 0; i < g.pages; ++i) total += shared_count(h, i);
    if (r == 0) {
        Piece idents(work);
        idents.group(total, g.ident_bits,
                     [&](uint32_t k) { return h.fp_font[k % h.fp_font_count]; });
        r = out.send(idents);
    }
    if (r == 0) {
        Piece numerators(work);
        numerators.group(total, kNumeratorBits, [](uint32_t) { return 0u; });
        r = out.send(numerators);
    }
    return r;
}

int put_page_offset_table(HintStream& out, const L_PDF_HintData& h, const Ranges& g) {
    const FMTLIBPdfBuffer& work = out.w.parts.buffers.work;
    Piece head(work);
    head.u32(h.page_objects_min);
    head.u32(h.first_page_offset);
    head.u16(g.objects_bits);
    head.u32(h.page_length_min);
    head.u16(g.length_bits);
    head.u32(0);  // content streams are not described apart
    head.u16(0);
    head.u32(0);
    head.u16(g.length_bits);
    head.u16(g.count_bits);
    head.u16(g.ident_bits);
    head.u16(kNumeratorBits);
    head.u16(8);
    int r = out.send(head);
    const auto objects = [&](uint32_t i) { return h.page_objects[i] - h.page_objects_min; };
    const auto lengths = [&](uint32_t i) { return h.page_length[i] - h.page_length_min; };
    if (r == 0) {
        Piece group(work);
        group.group(g.pages, g.objects_bits, objects);
        r = out.send(group);
    }
    if (r == 0) {
        Piece group(work);
        group.group(g.pages, g.length_bits, lengths);
        r = out.send(group);
    }
    if (r == 0) r = put_shared_references(out, h, g);
    // Group 6 is empty; group 7, the content stream lengths, repeats the page lengths.
    if (r == 0) {
        Piece group(work);
        group.group(g.pages, g.length_bits, lengths);
        r = out.send(group);
    }
    return r;
}

int put_shared_object_table(HintStream& out, const L_PDF_HintData& h, const Ranges& g) {
    const FMTLIBPdfBuffer& work = out.w.parts.buffers.work;
    Piece head(work);
    head.u32(0);
    head.u32(0);
    head.u32(h.fp_count);
    head.u32(h.fp_count);
    head.u16(0);
    head.u32(h.fp_length_min);
    head.u16(g.group_bits);
    int r = out.send(head);
    if (r == 0) {
        Piece lengths(work);
        lengths.group(h.fp_count, g.group_bits,
                      [&](uint32_t i) { return h.fp_length[i] - h.fp_length_min; });
        r = out.send(lengths);
    }
    if (r == 0) {
        Piece flags(work);  // no object is signed
        flags.group(h.fp_count, 1, [](uint32_t) { return 0u; });
        r = out.send(flags);
    }
    return r;
}

int put_info_table(HintStream& out, const L_PDF_HintData& h) {
    Piece table(out.w.parts.buffers.work);
    table.u32(h.info_number);
    table.u32(h.info_offset);
    table.u32(1);
    table.u32(h.info_length);
    return out.send(table);
}

int put_tables(HintStream& out, const L_PDF_HintData& h, const Ranges& g, uint32_t* shared_offset,
               uint32_t* shared_end) {
    int r = put_page_offset_table(out, h, g);
    *shared_offset = out.decoded;
    if (r == 0) r = put_shared_object_table(out, h, g);
    *shared_end = out.decoded;
    return r == 0 ? put_info_table(out, h) : r;
}

}  // namespace

extern "C" {

int FmtLib_L_PDF_Creator_Parts_Hint(int kind, L_PDF_Disk* disk, FMTLIBPdfFlateHdl* flate,
                                    FMTLIBPdfEncHdl* enc, const FMTLIBPdfBuffer* work,
                                    const FMTLIBPdfBuffer* comp, const FMTLIBPdfBuffer* enc_buf,
                                    L_PDF_ObjCounter* counter, const FileParam* doc,
                                    const L_PDF_HintData* hint, uint32_t* stream_length,
                                    uint32_t* shared_offset, uint32_t* shared_end,
                                    uint32_t* info_offset) {
    if (stream_length != nullptr) *stream_length = 0;
    if (shared_offset != nullptr) *shared_offset = 0;
    if (shared_end != nullptr) *shared_end = 0;
    if (info_offset != nullptr) *info_offset = 0;
    // The work buffer takes the largest group: 1,536 lengths of 32 bits.
    if (disk == nullptr || work == nullptr || work->buf == nullptr ||
        work->size < FMTLIB_L_PDF_FP_OBJECT_MAX * 4 || comp == nullptr || enc_buf == nullptr ||
        counter == nullptr || doc == nullptr || hint == nullptr || stream_length == nullptr ||
        shared_offset == nullptr || shared_end == nullptr || info_offset == nullptr) {
        PARTS_ERR(kind, "Parts_Hint() Invalid argument.\n");
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    Ranges ranges{};
    int r = check_hint(kind, *doc, *hint, &ranges);
    if (r != 0) return r;
    const L_PDF_PartsContext parts{disk,    flate, enc,    {*work, *comp, *enc_buf},
                                   counter, doc,   nullptr};
    const Section w{kind, parts, kOp};
    r = w.start(FMTLIB_L_PDF_KIND_HINT);
    if (r == 0) r = w.field("/Length ", 10, 13);
    if (r == 0) r = w.text("/Filter/FlateDecode\n");
    if (r == 0) r = w.field("/I ", 10, 14);
    if (r == 0) r = w.field("/S ", 10, 15);
    if (r == 0) r = w.stream_start();
    HintStream out{w, Stream{parts, FMTLIB_L_PDF_DEFLATE}};
    if (r == 0) r = out.s.start(kind, FMTLIB_L_PDF_DATA_STREAM);
    if (r == 0) r = put_tables(out, *hint, ranges, shared_offset, shared_end);
    if (r == 0) r = out.s.end(kind);
    if (r == 0) r = w.stream_end();
    if (r == 0) r = w.end(FMTLIB_L_PDF_KIND_HINT);
    if (r != 0) return r;
    *stream_length = out.s.written;
    *info_offset = *shared_end;
    return 0;
}

}  // extern "C"
