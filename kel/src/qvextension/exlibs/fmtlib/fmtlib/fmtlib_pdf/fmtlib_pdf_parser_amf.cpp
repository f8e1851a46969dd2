// The layered input: a ZEFRO page in an AMF container (32-byte header, objects of a 92-byte
// parameter block and their coded bytes padded to whole words, 16-byte trailer). Headers,
// parameter blocks, trailers and padding may be cut anywhere by the end of an input block:
// what is cut is carried into the next block.
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_record_gather.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_parser_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_parser;

// Reads a layered page as a state machine that can stop at the end of an input block and go on in
// the next. The header gives the page size, then each record is either an object's parameters,
// followed by its coded bytes, or the closing trailer. Records pass through gather and consume, so
// the readers see them whole; coded bytes are handed out as pointers into the current block. The
// status holds the position between calls, object_count feeds the trailer check and
// pending_padding counts filler still to skip.
constexpr uint32_t kMagic = 0x464D4123;         // "#AMF"
constexpr uint32_t kTrailerMagic = 0x23414D46;  // "FMA#"
constexpr int32_t kHeaderSize = 32;
constexpr int32_t kTrailerSize = 16;
constexpr int32_t kWord = 4;

int32_t le32(const uint8_t* b, int word) {
    // Built byte by byte, so host byte order and alignment do not matter. Bytes 23 41 4D 46 give
    // 0x464D4123, which is kMagic.
    const uint8_t* w = b + word * kWord;
    return static_cast<int32_t>(uint32_t{w[0]} | uint32_t{w[1]} << 8 | uint32_t{w[2]} << 16 |
                                uint32_t{w[3]} << 24);
}

// The next record of `n` bytes, gathered across blocks; null when the block ended first.
const uint8_t* gather(FMTLIBPdfParserState& p, int32_t n) {
    // The carry buffer holds 92 bytes, so n must not be larger. A record stays current until
    // consume is called, which lets read_record ask for 4 bytes and then for the full record from
    // the same start.
    return fmtlib_common::fmtlib_record_gather(p.carry.buf, &p.carry.fill, p.inbuf.data,
                                               &p.inbuf.offset, p.inbuf.fill, n);
}

void consume(FMTLIBPdfParserState& p, int32_t n) {
    fmtlib_common::fmtlib_record_drop(&p.carry.fill, &p.inbuf.offset, n);
}

void skip_padding(FMTLIBPdfParserState& p) {
    // Takes what the block has and leaves the rest for the next one: with 3 bytes pending and 1
    // unread, it skips 1 and keeps 2.
    const int32_t n = p.pending_padding < remaining(p) ? p.pending_padding : remaining(p);
    p.inbuf.offset += n;
    p.pending_padding -= n;
}

int read_header(int kind, FMTLIBPdfParserState& p) {
    const uint8_t* h = gather(p, kHeaderSize);
    // A cut header is no error: the status stays kHeaderNext and the next block continues it.
    if (h == nullptr) return 0;
    const uint32_t magic = static_cast<uint32_t>(le32(h, 0));
    const int32_t version = le32(h, 1), xres = le32(h, 2), yres = le32(h, 3);
    const int32_t xdim = le32(h, 4), ydim = le32(h, 5);
    consume(p, kHeaderSize);
    if (magic != kMagic) {
        PARSER_ERR(kind, "FmtLibPdfParserZefroGetHeader() Magic_Number(0x%x).\n", magic);
        return -107;
    }
    // The limit is inclusive: 0x10000 passes, 0x10001 is refused.
    if (version > 65536) {
        PARSER_ERR(kind, "FmtLibPdfParseriZefroGetHeader() Version_Number(0x%x).\n", version);
        return -107;
    }
    if (xres < 0 || yres < 0) {
        PARSER_ERR(kind,
                   xres < 0 ? "FmtLibPdfParserZefroGetHeader() X_res = %d.\n"
                            : "FmtLibPdfParserZefroGetHeader() Y_res = %d.\n",
                   xres < 0 ? xres : yres);
        return -107;
    }
    if (xdim < 1 || xdim > 65535 || ydim < 1) {
        PARSER_ERR(kind,
                   xdim < 1 || xdim > 65535 ? "FmtLibPdfParserZefroGetHeader() X_dim = %d.\n"
                                            : "FmtLibPdfParserZefroGetHeader() Y_dim = %d.\n",
                   xdim < 1 || xdim > 65535 ? xdim : ydim);
        return -107;
    }
    // Written only after all checks, so a refused header leaves the page size and resolution as
    // they were.
    p.x_resolution = xres;
    p.y_resolution = yres;
    p.page_width = xdim;
    p.page_height = ydim;
    p.status = kObjectNext;
    return 0;
}

bool is_object_type(int32_t t) { return t == 1 || t == 2 || t == 3 || t == 200; }

// The 22 words after the object type, checked in order; -108 at the first bad one.
int parse_parameters(int kind, FMTLIBPdfParserState& p, const uint8_t* w) {
    FMTLIBPdfParserBlock& b = p.image;
    b = FMTLIBPdfParserBlock{};
    // read_record lets only types 1, 2, 3 and 200 through, so the value fits in a byte.
    b.object_type = static_cast<uint8_t>(le32(w, 0));
    for (int i = 0; i < 4; ++i) b.place[i] = le32(w, 1 + i);
    // Words 5 to 12 are passed over without being read.
    b.color = le32(w, 13);
    if (b.color != FMTLIB_PDF_CS_GRAY && b.color != FMTLIB_PDF_CS_RGB &&
        b.color != FMTLIB_PDF_CS_YCC) {
        PARSER_ERR(kind, "FmtLibPdfParserZefroGetParameters() Color_space(%d).\n", b.color);
        return -108;
    }
    for (int i = 0; i < 4; ++i) {
        const int32_t sep = le32(w, 14 + i);
        if (sep < 0 || sep > 256) {
            PARSER_ERR(kind, "FmtLibPdfParserZefroGetParameters() Sep[%d] = %d.\n", i, sep);
            return -108;
        }
        b.separation[i] = static_cast<uint8_t>(sep);
    }
    // A fill object skips the width and height checks, so users of its record cannot count on
    // positive values.
    const bool fill = b.object_type == FMTLIB_PDF_LAYER_FILL;
    b.width = le32(w, 18);
    b.height = le32(w, 19);
    if (!fill && (b.width < 1 || b.width > 65535)) {
        PARSER_ERR(kind, "FmtLibPdfParserZefroGetParameters() W = %d.\n", b.width);
        return -108;
    }
    if (!fill && b.height < 1) {
        PARSER_ERR(kind, "FmtLibPdfParserZefroGetParameters() H = %d.\n", b.height);
        return -108;
    }
    b.compression = le32(w, 20);
    b.line_length = le32(w, 21);
    const int32_t c = b.compression;
    // G3 and Flate, which the one-layer input can produce, are not accepted here. Hex data also
    // needs a line at least as long as the width; for the other codes the line length goes
    // unchecked.
    const bool known = c == 0 || c == FMTLIB_PDF_COMP_G4 || c == FMTLIB_PDF_COMP_JBIG2 ||
                       c == FMTLIB_PDF_COMP_DCT ||
                       (c == FMTLIB_PDF_COMP_HEX && b.line_length >= b.width);
    if (!known) {
        PARSER_ERR(kind, "FmtLibPdfParserZefroGetParameters() Compression(%d).\n", c);
        return -108;
    }
    b.data_size = le32(w, 22);
    if (b.data_size < 0) {
        PARSER_ERR(kind, "FmtLibPdfParserZefroGetParameters() NumBytes = %d.\n", b.data_size);
        return -108;
    }
    // The depth is not read from the stream but follows from the compression: 1 for the two
    // bilevel codings, 8 for the rest.
    b.bits = (c == FMTLIB_PDF_COMP_G4 || c == FMTLIB_PDF_COMP_JBIG2) ? 1 : 8;
    b.delivered = 0;
    return 0;
}

// The next object's parameter block or the trailer.
int read_record(int kind, FMTLIBPdfParserState& p) {
    // The type word is looked at but not consumed, since it decides whether the record is 92 or 16
    // bytes long.
    const uint8_t* word = gather(p, kWord);
    if (word == nullptr) {
        // kCarried leads back to this function just as kObjectNext does; it only changes which
        // message a bad type reports.
        p.status = kCarried;
        return FMTLIB_PDF_PARSER_NEED_INPUT;
    }
    const int32_t type = le32(word, 0);
    const bool object = is_object_type(type);
    if (!object && static_cast<uint32_t>(type) != kTrailerMagic) {
        PARSER_ERR(kind,
                   p.status == kCarried ? "FmtLibPdfParserZefroGetParamTmpbuf() Object_type = %d.\n"
                                        : "FmtLibPdfParserZefroGetParam() Object_type = %d.\n",
                   type);
        return -108;
    }
    const int32_t size = object ? FMTLIB_PDF_PARSER_CARRY_SIZE : kTrailerSize;
    // Starts again at the type word, so in the full record word 0 is the type and the trailer's
    // count is word 1.
    const uint8_t* rec = gather(p, size);
    if (rec == nullptr) {
        p.status = kCarried;
        return FMTLIB_PDF_PARSER_NEED_INPUT;
    }
    if (object) {
        const int r = parse_parameters(kind, p, rec);
        consume(p, size);
        if (r != 0) return r;
        ++p.object_count;
        p.status = kImageReady;
        return FMTLIB_PDF_PARSER_IMAGE_BEGINS;
    }
    const int32_t objects = le32(rec, 1);
    consume(p, size);
    // The trailer's count is one more than the objects read: after 3 objects it must say 4.
    if (objects != p.object_count + 1) {
        PARSER_ERR(kind, "FmtLibPdfParserAmfGetTrailer() NumObjects = %d ImageCntNum = %d.\n",
                   objects, p.object_count);
        return -109;
    }
    p.status = kTrailerRead;
    // Drops whatever follows the trailer in this block. The result is the same as for a block that
    // ran out, so only the status kTrailerRead tells the caller that the page is complete.
    p.inbuf.offset = p.inbuf.fill;
    return FMTLIB_PDF_PARSER_NEED_INPUT;
}

// The object's bytes that this block holds; 4 with the last of them.
int hand_out(FMTLIBPdfParserState& p, const uint8_t** data, int32_t* size) {
    FMTLIBPdfParserBlock& b = p.image;
    const int32_t left = b.data_size - b.delivered;
    *data = p.inbuf.data + p.inbuf.offset;
    // Strictly less, so a block ending exactly with the object still gives IMAGE_LAST. An object
    // of 0 bytes also gets IMAGE_LAST, with size 0.
    if (remaining(p) < left) {
        *size = remaining(p);
        b.delivered += *size;
        p.inbuf.offset = p.inbuf.fill;
        return FMTLIB_PDF_PARSER_IMAGE_DATA;
    }
    *size = left;
    b.delivered += left;
    p.inbuf.offset += left;
    // The outer remainder turns a full word into none: 5 bytes need 3 of padding, 8 bytes need (4
    // - 0) % 4 = 0.
    p.pending_padding = (kWord - b.data_size % kWord) % kWord;
    // Afterwards either the padding is finished or the block is used up, so read_record cannot
    // start inside padding.
    skip_padding(p);
    p.status = kObjectDone;
    return FMTLIB_PDF_PARSER_IMAGE_LAST;
}

int set_param_amf(int, FMTLIBPdfParserState* p, const FMTLIBPdfParserPageParam*) {
    // The description's size and resolution are ignored, because the stream's own header supplies
    // them.
    p->status = kHeaderNext;
    return 0;
}

int set_data_amf(int kind, FMTLIBPdfParserState* p) {
    // Padding cut off by the previous block comes first in this one and must go before a record is
    // read.
    skip_padding(*p);
    // Reading the header now makes the page size available before the first GetImage, provided
    // that the header is complete.
    return p->status == kHeaderNext ? read_header(kind, *p) : 0;
}

int get_image_zefro(int kind, FMTLIBPdfParserState* p, const uint8_t** data, int32_t* size) {
    switch (p->status) {
        case kHeaderNext: {
            const int r = read_header(kind, *p);
            return r != 0 ? r : FMTLIB_PDF_PARSER_NEED_INPUT;
        }
        case kObjectNext:
        case kObjectDone:
        case kCarried:
            return read_record(kind, *p);
        case kImageData:
            return hand_out(*p, data, size);
        default:
            PARSER_ERR(kind, "FmtLibPdfParserGetImageZefro() Status error(status = %d).\n",
                       p->status);
            return FMTLIB_PDF_ERR_STATUS;
    }
}

}  // namespace

extern "C" const FMTLIBPdfParserFuncs FmtLibPdfParserAmf = {set_param_amf, set_data_amf,
                                                            get_image_zefro};
