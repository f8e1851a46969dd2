// The XMP packet of a PDF/A-1b file, object 7. The packet is measured before it is written:
// one that would not fit the word buffer is refused and nothing of object 7 is written.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_str.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_type1_program.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_xmp_packet.h"

namespace {

using namespace fmtlib_pdf_maker;

// Turns the kept document information into an XMP packet and writes it as the metadata stream of
// an archive file. The texts are converted to UTF-8 first, then gathered with the date and the
// PDF/A claim into one PacketTexts, which a single assembly routine renders as markup. That
// routine runs twice: once without an area to learn the size, and once into the maker's word
// buffer after the object and its stream are open. Both runs must see the same texts, because the
// size from the first is the length output after the second.
constexpr const char kPacketBegin[] =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
constexpr const char kBasicOpen[] =
    "      <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\">\n";
constexpr const char kPdfOpen[] =
    "      <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
constexpr const char kDcOpen[] =
    "      <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
constexpr const char kClose[] = "      </rdf:Description>\n";
constexpr const char kPdfAid[] =
    "      <rdf:Description rdf:about=\"\"\n"
    "            xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
    "         <pdfaid:part>1</pdfaid:part>\n"
    "         <pdfaid:conformance>B</pdfaid:conformance>\n";
constexpr const char kPacketEnd[] = "   </rdf:RDF>\n</x:xmpmeta>\n";
// Each line is 80 spaces and a line feed, so the padding adds 25 * 81 = 2025 bytes to the measured
// size and takes that much of the word buffer.
constexpr int kPaddingLines = 25;

// Appends to a bounded area, or only counts when the area is null.
class Packet {
public:
    Packet(char* area, std::size_t room) : area_(area), room_(room) {}
    void raw(const char* text) { raw(text, std::strlen(text)); }
    void raw(const char* text, std::size_t n) {
        // A piece is copied whole or not at all, but its length is counted either way. Once one
        // piece has not fitted, size_ is beyond room_, so no later piece is copied and the area
        // holds an unbroken start of the packet.
        if (area_ != nullptr && size_ + n <= room_) std::memcpy(area_ + size_, text, n);
        size_ += n;
    }
    // The text with "&", "<" and ">" as XML's predefined entities.
    void escaped(const char* text) {
        // Quotes pass unchanged because the texts stand only between tags, not in attribute
        // values. The entities lengthen the text: "A&B" has 3 bytes and counts 7.
        for (const char* p = text; *p != '\0'; ++p) {
            switch (*p) {
                case '&':
                    raw("&amp;");
                    break;
                case '<':
                    raw("&lt;");
                    break;
                case '>':
                    raw("&gt;");
                    break;
                default:
                    raw(p, 1);
            }
        }
    }
    void element(const char* open, const char* text, const char* close) {
        raw(open);
        escaped(text);
        raw(close);
    }
    std::size_t size() const { return size_; }

private:
    char* area_;
    std::size_t room_;
    std::size_t size_ = 0;
};

// The kept texts as UTF-8; an absent text stays empty.
struct Texts {
    // A UCS-2 unit of two bytes becomes at most three bytes of UTF-8, hence the factor 3 / 2. The
    // zero fill matters too: escaped() reads up to a zero byte, and a text that is not converted
    // must read as empty.
    char utf8[FMTLIB_PDF_META_TEXTS][FMTLIB_PDF_MAKER_META_SIZE * 3 / 2 + 4] = {};
    char date[FMTLIB_PDF_ISO_DATE_SIZE + 6] = {};
};

int convert_texts(int kind, const FMTLIBPdfMakerParam& m, Texts& t) {
    int r = FmtLibPdfUtilTm2IsoDate(kind, &m.meta.time, t.date, sizeof t.date);
    if (r != 0) return r;
    for (int i = 0; i < FMTLIB_PDF_META_TEXTS; ++i) {
        // Negative (absent) and zero (empty) lengths are both skipped here and leave an empty
        // string; packet_texts() tells them apart again by the sign of the length.
        if (m.meta.length[i] <= 0) continue;
        FmtLibStr in{};
        FmtLibStr out{};
        if (FmtLibStr_Make(&in, const_cast<char*>(reinterpret_cast<const char*>(m.meta.text[i])),
                           FMTLIB_PDF_MAKER_META_SIZE) != 0 ||
            FmtLibStr_Make(&out, t.utf8[i], sizeof t.utf8[i]) != 0) {
            return FMTLIB_PDF_ERR_SPACE;
        }
        in.length = static_cast<uint16_t>(m.meta.length[i]);
        if (FmtLibStr_CvtUcs2Utf(&in, &out) != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerCreateXMP_Archive() FmtLibStr_CvtUcs2Utf error.\n");
            return FMTLIB_PDF_ERR_SPACE;
        }
    }
    return 0;
}

// Writes one Dublin Core property in a Description of its own, with the text as the single item of
// an RDF list. `item` is the opening li tag including its indentation, and `list` must be the RDF
// container the property calls for. With indented_end false only the nine spaces before the
// closing dc tag are dropped.
void dc_entry(Packet& p, const char* name, const char* list, const char* item, const char* text,
              bool indented_end = true) {
    p.raw(kDcOpen);
    p.raw("         <dc:"), p.raw(name), p.raw(">\n");
    p.raw("            <rdf:"), p.raw(list), p.raw(">\n");
    p.element(item, text, "</rdf:li>\n");
    p.raw("            </rdf:"), p.raw(list), p.raw(">\n");
    p.raw(indented_end ? "         </dc:" : "</dc:"), p.raw(name), p.raw(">\n");
    p.raw(kClose);
}

void assemble(Packet& p, const fmtlib_pdf_xmp::PacketTexts& t) {
    p.raw(kPacketBegin);
    p.raw(kBasicOpen);
    p.element("         <xap:CreatorTool>", t.creator, "</xap:CreatorTool>\n");
    p.element("         <xap:CreateDate>", t.date, "</xap:CreateDate>\n");
    p.element("         <xap:MetadataDate>", t.date, "</xap:MetadataDate>\n");
    p.element("         <xap:ModifyDate>", t.date, "</xap:ModifyDate>\n");
    p.raw(kClose);
    p.raw(kPdfOpen);
    p.element("         <pdf:Producer>", t.creator, "</pdf:Producer>\n");
    p.raw(kClose);
    if (t.claim) {
        // kPdfAid leaves its Description open, so kClose has to follow it.
        p.raw(kPdfAid);
        p.raw(kClose);
    }
    const char* const li = "               <rdf:li>";
    // The Alt lists hold language alternatives, whose items need an xml:lang; x-default marks the
    // text used when no language matches.
    const char* const li_lang = "               <rdf:li xml:lang=\"x-default\">";
    if (const char* author = t.text[FMTLIB_PDF_META_AUTHOR]) {
        dc_entry(p, "creator", "Seq", li, author, t.indented_creator_end);
    }
    if (const char* title = t.text[FMTLIB_PDF_META_TITLE]) {
        dc_entry(p, "title", "Alt", li_lang, title);
    }
    if (const char* subject = t.text[FMTLIB_PDF_META_SUBJECT]) {
        dc_entry(p, "description", "Alt", li_lang, subject);
    }
    // The keywords go out twice, as dc:subject and as pdf:Keywords. The whole text is one item of
    // the Bag and is not split at separators.
    if (const char* keywords = t.text[FMTLIB_PDF_META_KEYWORDS]) {
        dc_entry(p, "subject", "Bag", li, keywords);
        p.raw(kPdfOpen);
        p.element("         <pdf:Keywords>", keywords, "</pdf:Keywords>\n");
        p.raw(kClose);
    }
    p.raw(kPacketEnd);
    // There is no terminator after the line feed, so the length 81 has to be passed explicitly;
    // the one-argument raw() would read on past it.
    char padding[82];
    std::memset(padding, ' ', 80);
    padding[80] = '\n';
    for (int i = 0; i < kPaddingLines; ++i) p.raw(padding, 81);
    p.raw("<?xpacket end='w'?>");
}

// The packet's texts of the kept document information.
fmtlib_pdf_xmp::PacketTexts packet_texts(const FMTLIBPdfMakerParam& m, const Texts& t) {
    // The upper 16 bits of used_fonts, or any own font, count as two-byte fonts, and the lower 16
    // bits as the others. A value of 0x00010000 therefore sets two_byte alone.
    const bool two_byte = (m.used_fonts >> 16) != 0 || m.own_fonts != 0;
    const bool claim = fmtlib_pdf_font::pdfa_claim_holds(
        m.archive.color_space, m.archive.icc_length, m.enc.on == 1, (m.used_fonts & 0xFFFFu) != 0,
        two_byte, m.archive.font_length);
    fmtlib_pdf_xmp::PacketTexts p{m.meta.creator, t.date, {}, true, claim};
    for (int i = 0; i < FMTLIB_PDF_META_TEXTS; ++i) {
        // A null pointer drops the property from the packet, while a text of length 0 still gets
        // its entry with empty content.
        p.text[i] = m.meta.length[i] >= 0 ? t.utf8[i] : nullptr;
    }
    return p;
}

}  // namespace

extern "C" {

int FmtLibPdfMakerFileMetadata(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    int r = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileMetadata", true);
    if (r != 0) return r;
    FMTLIBPdfMakerParam& m = *maker;
    // The low byte of the version is the major number and the rest the minor one: 0x0301 is 1.3
    // and is below, 0x0401 is 1.4 and is not. Metadata streams exist from PDF 1.4 on, so for older
    // files the step succeeds without writing anything.
    const bool below_14 = (m.version & 0xFF) == 1 && (m.version >> 8) < 4;
    if (m.archive.type != 2 || below_14) return 0;
    static thread_local Texts texts;
    // The storage outlives the call. Without this reset, a text that is absent now would show what
    // an earlier document on the same thread left behind.
    texts = Texts{};
    r = convert_texts(kind, m, texts);
    if (r != 0) return r;
    const fmtlib_pdf_xmp::PacketTexts packet_text = packet_texts(m, texts);
    const std::size_t size = fmtlib_pdf_xmp::build_packet(packet_text, nullptr, 0);
    // A packet that fills the buffer exactly is accepted, since it is output by length and needs
    // no terminator.
    if (size > sizeof m.word) {
        MAKER_ERR(kind, "FmtLibPdfMakerCreateXMP_Archive() packet size error(size = %d).\n",
                  static_cast<int>(size));
        return FMTLIB_PDF_ERR_SPACE;
    }
    r = FmtLibPdfMakerPutObjectStart(kind, maker, pbuf,
                                     FMTLIB_PDF_OBJ_DICT | FMTLIB_PDF_OBJ_RESERVED, kMetadataObj);
    if (r == 0) r = put_line(kind, m, pbuf, kMetadataObj, "/Type /Metadata\n/Subtype /XML\n");
    uint32_t start = 0;
    if (r == 0) r = open_stream(kind, m, pbuf, kMetadataObj, &start);
    if (r != 0) return r;
    // The buffer is filled only now, directly before the output, so nothing the calls above may do
    // with it can disturb the packet.
    fmtlib_pdf_xmp::build_packet(packet_text, m.word, sizeof m.word);
    const FMTLIBPdfMakerData piece{static_cast<uint32_t>(size),
                                   reinterpret_cast<const uint8_t*>(m.word)};
    r = FmtLibPdfMakerPutDataMain(kind, maker, pbuf, &piece, kMetadataObj, FMTLIB_PDF_DATA_IMAGE, 1,
                                  1);
    return r == 0 ? close_stream(kind, m, pbuf, kMetadataObj, start) : r;
}

}  // extern "C"

namespace fmtlib_pdf_xmp {

// Returns the full size of the packet even when `room` was too small, so a result above `room`
// means the area holds only its beginning. With a null area `room` has no effect.
std::size_t build_packet(const PacketTexts& texts, char* area, std::size_t room) {
    Packet packet(area, room);
    assemble(packet, texts);
    return packet.size();
}

}  // namespace fmtlib_pdf_xmp
