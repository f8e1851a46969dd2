// The parser's entry points and the one-layer input: one coded image whose bytes arrive as
// the page data.
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_parser_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_parser;

// Takes a page from its input description to image records and data: the public functions check
// arguments and status, then call the step table that SetParam chose. After Init or InitParam the
// order is SetParam, then SetData for each block with GetImage repeated until it asks for input;
// InitParam makes the state ready for the next page. The status field decides which calls are
// allowed. The one-layer steps build a single record from the description and pass each block
// through as it came. Blocks and palettes are kept by pointer, so the caller's buffers must
// outlive their use.
struct Kind {
    int32_t compression; /* PDF compression code */
    int32_t color;
    uint8_t bits;
};

// The PDF compression of an input compression, 0 when the combination is refused.
int32_t bilevel_compression(int32_t comp) {
    // Codes 10 and 11 both become JBIG2. Returning 0 works as a refusal because the PDF codes in
    // use are nonzero.
    switch (comp) {
        case 3:
            return FMTLIB_PDF_COMP_G3;
        case 4:
            return FMTLIB_PDF_COMP_G4;
        case 10:
        case 11:
            return FMTLIB_PDF_COMP_JBIG2;
        default:
            return 0;
    }
}

int32_t indexed_compression(int32_t comp) {
    // Input code 0, no compression, is valid here and becomes the nonzero hex code, so it is not
    // mistaken for a refusal.
    switch (comp) {
        case 0:
            return FMTLIB_PDF_COMP_HEX;
        case 7:
            return FMTLIB_PDF_COMP_DCT;
        case 12:
            return FMTLIB_PDF_COMP_FLATE;
        default:
            return 0;
    }
}

// Colour space, components and bits select the image kind; -103 when nothing matches.
int select_kind(int kind, const FMTLIBPdfParserPageParam& in, Kind& out) {
    const int32_t comp = in.compression;
    const uint8_t cpp = in.channels, bpc = in.bits;
    // Compression 0 stands until a branch finds a match, so the last test refuses unknown
    // combinations and wrong compressions alike. Gray with 4 bits falls through to the final
    // branch, while gray with 8 bits and compression 3 is refused inside its own branch.
    out = Kind{0, 0, bpc};
    if (in.color_space == 0 && cpp == 1 && bpc == 1) {
        out = Kind{bilevel_compression(comp), FMTLIB_PDF_CS_GRAY, 1};
        if (out.compression == 0) {
            PARSER_ERR(kind,
                       "FmtLibPdfParserSetParamOneLayer() compression(cs=BW, cpp=1, bpc=1) = %d.\n",
                       comp);
        }
    } else if (in.color_space == 1 && cpp == 1 && bpc == 8) {
        out = Kind{comp == 7 ? FMTLIB_PDF_COMP_DCT : 0, FMTLIB_PDF_CS_GRAY, 8};
        if (out.compression == 0) {
            PARSER_ERR(kind,
                       "FmtLibPdfParserSetParamOneLayer() compression(cs=GR, cpp=1, bpc=8) = %d.\n",
                       comp);
        }
    } else if (in.color_space == 2 && cpp == 3 && bpc == 8) {
        out = Kind{comp == 7 ? FMTLIB_PDF_COMP_DCT : 0, FMTLIB_PDF_CS_YCC, 8};
        if (out.compression == 0) {
            PARSER_ERR(kind,
                       "FmtLibPdfParserSetParamOneLayer() compression(cs=CR, cpp=3, bpc=8) = %d.\n",
                       comp);
        }
    } else if (in.color_space == 2 && cpp == 4 && (bpc == 8 || bpc == 1)) {
        // Four channels take only Flate, and the incoming depth of 1 or 8 bits goes on into the
        // record.
        out = Kind{comp == 12 ? FMTLIB_PDF_COMP_FLATE : 0, FMTLIB_PDF_CS_CMYK, bpc};
        if (out.compression == 0) {
            PARSER_ERR(
                kind, "FmtLibPdfParserSetParamOneLayer() compression(cs=CR, cpp=4, bpc=%d) = %d.\n",
                bpc, comp);
        }
    } else if (in.color_space == 3 && cpp == 1 && (bpc == 1 || bpc == 2 || bpc == 4 || bpc == 8)) {
        out = Kind{indexed_compression(comp), FMTLIB_PDF_CS_INDEXED, bpc};
        if (out.compression == 0) {
            PARSER_ERR(
                kind, "FmtLibPdfParserSetParamOneLayer() compression(cs=IC, cpp=1, bpc=%d) = %d.\n",
                bpc, comp);
        }
    } else {
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() invalid image params\n");
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() ColorSpace = %d.\n", in.color_space);
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() ComponentsPerPixel = %d.\n", cpp);
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() BitsPerComponent = %d.\n", bpc);
    }
    return out.compression != 0 ? 0 : FMTLIB_PDF_ERR_DATA;
}

// The palette of an indexed image: entries of 1, 3 or 4 bytes, exactly 2^bits of them.
int take_palette(int kind, FMTLIBPdfParserState& p, const FMTLIBPdfParserPageParam& in) {
    // An indexed image without a palette is accepted; the absent mark set by the caller stays in
    // place.
    if (in.palette_absent != 0) return 0;
    int32_t components = 0;
    int32_t cs = 0;
    switch (in.palette_cs) {
        case 2:
            components = 3, cs = FMTLIB_PDF_CS_RGB;
            break;
        case 11:
            components = 4, cs = FMTLIB_PDF_CS_CMYK;
            break;
        case 13:
            components = 1, cs = FMTLIB_PDF_CS_GRAY;
            break;
        default:
            PARSER_ERR(kind,
                       "FmtLibPdfParserSetParamOneLayer() palette colorspace(cs=IC, cpp=1, bpc=%d) "
                       "= %d.\n",
                       in.bits, in.palette_cs);
            return FMTLIB_PDF_ERR_DATA;
    }
    // The remainder test is needed because the division alone would hide a partial entry: 50 bytes
    // of RGB at 4 bits give 50 / 3 = 16, the wanted count, with 2 bytes left over. 48 bytes pass
    // as 16 entries, 45 bytes make only 15 and are refused.
    if (in.palette == nullptr || in.palette_size <= 0 || in.palette_size % components != 0 ||
        in.palette_size / components != (1 << in.bits)) {
        PARSER_ERR(kind,
                   "FmtLibPdfParserSetParamOneLayer() palette size(cs=IC, cpp=1, bpc=%d) = %d.\n",
                   in.bits, in.palette_size);
        return FMTLIB_PDF_ERR_DATA;
    }
    // The state changes only after every check, so a refused palette stays absent. The bytes are
    // not copied and must remain valid while GetImage is called for this page.
    p.palette.absent = 0;
    p.palette.size = in.palette_size;
    p.palette.data = in.palette;
    p.palette.cs = cs;
    return 0;
}

int set_param_one_layer(int kind, FMTLIBPdfParserState* pp, const FMTLIBPdfParserPageParam* in) {
    FMTLIBPdfParserState& p = *pp;
    p.status = kImageReady;
    // A negative size has a result of its own, -132, apart from the -103 of the other refusals.
    // Zero passes, and the size is only copied into the record, not compared with the bytes
    // delivered.
    if (in->image_size < 0) {
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() image_size = %d.\n", in->image_size);
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() max_size = %d.\n", 2147483647);
        return FMTLIB_PDF_PARSER_SIZE_LIMIT;
    }
    // Width has an upper limit but height does not: a width of 65536 is refused, a height of
    // 100000 passes.
    if (in->width < 1 || in->width > 65535) {
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() width = %d.\n", in->width);
        return FMTLIB_PDF_ERR_DATA;
    }
    if (in->height < 1) {
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() height = %d.\n", in->height);
        return FMTLIB_PDF_ERR_DATA;
    }
    Kind k{};
    int r = select_kind(kind, *in, k);
    if (r == 0 && k.color == FMTLIB_PDF_CS_INDEXED) {
        // Must come before take_palette, which returns early and leaves the state alone when the
        // input has no palette.
        p.palette.absent = 1;
        r = take_palette(kind, p, *in);
    }
    if (r != 0) return r;
    if (in->x_resolution < 0 || in->y_resolution < 0) {
        PARSER_ERR(kind, "FmtLibPdfParserSetParamOneLayer() resolution(x = %d, y = %d).\n",
                   in->x_resolution, in->y_resolution);
        return FMTLIB_PDF_ERR_DATA;
    }
    // The reset leaves line_length, separation and delivered at zero, and place ends up as 0, 0,
    // width, height.
    FMTLIBPdfParserBlock& b = p.image;
    b = FMTLIBPdfParserBlock{};
    b.object_type = FMTLIB_PDF_LAYER_IMAGE;
    b.width = in->width;
    b.height = in->height;
    b.bits = k.bits;
    b.compression = k.compression;
    b.color = k.color;
    b.place[2] = in->width;
    b.place[3] = in->height;
    b.data_size = in->image_size;
    // The single image fills the page, so the page size is known as soon as the description is
    // accepted.
    p.page_width = in->width;
    p.page_height = in->height;
    p.x_resolution = in->x_resolution;
    p.y_resolution = in->y_resolution;
    return 0;
}

// Nothing to prepare: SetData has already stored the block and reset its offset.
int set_data_one_layer(int, FMTLIBPdfParserState*) { return 0; }

// Hands out the whole unread block in one call and marks it read, so the following GetImage asks
// for input. IMAGE_LAST is never returned here; the image ends when the caller has no more blocks.
int get_image_one_layer(int kind, FMTLIBPdfParserState* pp, const uint8_t** data, int32_t* size) {
    FMTLIBPdfParserState& p = *pp;
    // Announces the image without taking a byte. FmtLibPdfParserGetImage then moves the status to
    // kImageData, so the same block is delivered by the next call.
    if (p.status == kImageReady) return FMTLIB_PDF_PARSER_IMAGE_BEGINS;
    if (p.status != kImageData) {
        PARSER_ERR(kind, "FmtLibPdfParserGetImageOneLayer() Status error(status = %d).\n",
                   p.status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    *data = p.inbuf.data + p.inbuf.offset;
    *size = remaining(p);
    p.image.delivered += *size;
    p.inbuf.offset = p.inbuf.fill;
    return FMTLIB_PDF_PARSER_IMAGE_DATA;
}

void copy_record(const FMTLIBPdfParserState& p, FMTLIBPdfParserImage& r) {
    const FMTLIBPdfParserBlock& b = p.image;
    r.object_type = b.object_type;
    r.width = b.width;
    r.height = b.height;
    r.line_length = b.line_length;
    r.bits = b.bits;
    r.compression = b.compression;
    r.color = b.color;
    // The length comes from the destination, which has 3 bytes where the block has 4; the fourth
    // value is not passed on.
    std::memcpy(r.separation, b.separation, sizeof r.separation);
    std::memcpy(r.place, b.place, sizeof r.place);
    r.data_size = b.data_size;
}

void copy_palette(const FMTLIBPdfParserState& p, FMTLIBPdfParserImage& r) {
    // Both tests are needed: after a reset absent is 0, and only the null pointer shows that a
    // non-indexed image has no palette.
    const bool present = p.palette.absent == 0 && p.palette.data != nullptr;
    r.palette_absent = present ? 0 : 1;
    r.palette_size = present ? p.palette.size : 0;
    r.palette = present ? p.palette.data : nullptr;
    r.palette_cs = present ? p.palette.cs : 0;
}

}  // namespace

extern "C" {

// A const object at namespace scope would be local to this source file in C++; the extern
// declaration in the header is what gives it external linkage.
const FMTLIBPdfParserFuncs FmtLibPdfParserOneLayer = {set_param_one_layer, set_data_one_layer,
                                                      get_image_one_layer};

// Overwrites the whole state, carry pointer included, so a state that still owns a buffer must go
// through End first, or the buffer is lost.
int FmtLibPdfParserInit(int kind, FMTLIBPdfParserState* p, FMTLIBPdfAllocator* allocator) {
    if (p == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserInit() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    *p = FMTLIBPdfParserState{};
    // Sized for the longest record of the layered input, an object's 92-byte parameter block.
    p->carry.buf =
        static_cast<uint8_t*>(fmtlib_pdf_calloc(allocator, FMTLIB_PDF_PARSER_CARRY_SIZE));
    if (p->carry.buf == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserInit() calloc() error(tmpbuf.buf).\n");
        return FMTLIB_PDF_ERR_MEMORY;
    }
    p->inbuf.capacity = FMTLIB_PDF_PARSER_INBUF_SIZE;
    return 0;
}

int FmtLibPdfParserEnd(int kind, FMTLIBPdfParserState* p, FMTLIBPdfAllocator* allocator) {
    if (p == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserEnd() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    fmtlib_pdf_free(allocator, p->carry.buf);
    // With the pointer null, a later SetParam returns the memory error instead of working with a
    // freed buffer.
    p->carry.buf = nullptr;
    return 0;
}

// Puts the state back to idle for a new page without allocating again. It does not create a carry
// buffer, so Init must have succeeded before.
int FmtLibPdfParserInitParam(int kind, FMTLIBPdfParserState* p) {
    if (p == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserInitParam() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Saved across the reset, which would otherwise wipe the only pointer to the buffer.
    uint8_t* carry = p->carry.buf;
    *p = FMTLIBPdfParserState{};
    p->carry.buf = carry;
    if (carry != nullptr) std::memset(carry, 0, FMTLIB_PDF_PARSER_CARRY_SIZE);
    // The reset clears the capacity as well, and at 0 SetData would refuse every block.
    p->inbuf.capacity = FMTLIB_PDF_PARSER_INBUF_SIZE;
    return 0;
}

int FmtLibPdfParserGetInbufSize(int kind, FMTLIBPdfParserState* p, uint32_t* size) {
    if (p == nullptr || size == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserGetInbufSize() Data error(pparam, size).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    *size = static_cast<uint32_t>(p->inbuf.capacity);
    return 0;
}

int FmtLibPdfParserSetParam(int kind, FMTLIBPdfParserState* p, const FMTLIBPdfParserPageParam* in) {
    if (p == nullptr || in == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserSetParam() Data error(pparam, inparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // A state takes one description per page; a second call gives the status error until InitParam
    // has run.
    if (p->status != kIdle) {
        PARSER_ERR(kind, "FmtLibPdfParserSetParam() Status error(status = %d).\n", p->status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (in->input_kind == FMTLIB_PDF_INPUT_ONE_LAYER) {
        p->funcs = &FmtLibPdfParserOneLayer;
    } else if (in->input_kind == FMTLIB_PDF_INPUT_LAYERED) {
        p->funcs = &FmtLibPdfParserAmf;
    } else {
        PARSER_ERR(kind, "FmtLibPdfParserSetParam() Data type error(type = %d).\n", in->input_kind);
        return FMTLIB_PDF_ERR_DATA;
    }
    // Checked for both input kinds, although the one-layer steps make no use of the carry buffer.
    if (p->carry.buf == nullptr) return FMTLIB_PDF_ERR_MEMORY;
    return p->funcs->set_param(kind, p, in);
}

int FmtLibPdfParserSetData(int kind, FMTLIBPdfParserState* p, const uint8_t* data, int32_t size,
                           void*, void*) {
    if (p == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserSetData() Data error(pparam).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (p->status == kIdle || p->funcs == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserSetData() Status error(status = %d).\n", p->status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    // Sizes from 1 to 196608 are accepted, so an empty last block must not be sent.
    if (data == nullptr || size <= 0 || size > p->inbuf.capacity) {
        PARSER_ERR(kind, "FmtLibPdfParserSetData() Data error(size = %d).\n", size);
        PARSER_ERR(kind, "FmtLibPdfParserSetData() Data error(inbuf_size = %d).\n",
                   p->inbuf.capacity);
        return FMTLIB_PDF_ERR_DATA;
    }
    // Replaces the previous block outright: bytes not yet taken are lost, so call GetImage until
    // it returns NEED_INPUT first. Data pointers handed out later point into this buffer, which
    // must stay valid and unchanged until then.
    p->inbuf.data = data;
    p->inbuf.fill = size;
    p->inbuf.offset = 0;
    // The layered steps can read the page header here, so a bad header may already fail this call.
    return p->funcs->set_data(kind, p);
}

int FmtLibPdfParserGetImage(int kind, FMTLIBPdfParserState* p, FMTLIBPdfParserImage* image,
                            const uint8_t** data, int32_t* size) {
    if (p == nullptr || image == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserGetImage() Data error(pparam, pimage).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (data == nullptr || size == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserGetImage() Data error(data, size).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Once the trailer is read, another call is a status error and not a request for input, so a
    // caller of layered pages has to watch the status.
    if (p->status == kIdle || p->status == kTrailerRead || p->funcs == nullptr) {
        PARSER_ERR(kind, "FmtLibPdfParserGetImage() Status error(status = %d).\n", p->status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    // The palette is filled on every call that gets this far, the other fields only with
    // IMAGE_BEGINS; the caller keeps the record from that call.
    copy_palette(*p, *image);
    *data = nullptr;
    *size = 0;
    // Lets the step functions count on at least one unread byte. With no block set yet, fill and
    // offset are both 0 and the call ends here too.
    if (remaining(*p) <= 0) return FMTLIB_PDF_PARSER_NEED_INPUT;
    const int r = p->funcs->get_image(kind, p, data, size);
    // Holds once per image, when the step has just announced it. Moving on to kImageData makes the
    // next call deliver bytes instead of announcing the image again.
    if (r >= 0 && p->status == kImageReady) {
        copy_record(*p, *image);
        p->status = kImageData;
    }
    return r;
}

int FmtLibPdfParserGetPageParam(int kind, FMTLIBPdfParserState* p, int32_t media_size[2],
                                int32_t res[2]) {
    if (p == nullptr || media_size == nullptr || res == nullptr) {
        PARSER_ERR(kind,
                   "FmtLibPdfParserGetPageParam() Data error(pparam, media_size, rotate, res).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    if (p->status == kIdle) {
        PARSER_ERR(kind, "FmtLibPdfParserGetPageParam() Status error(status = %d).\n", p->status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    // A layered page gives zeros here until its 32-byte header has been read; a one-layer page has
    // its values right after SetParam.
    media_size[0] = p->page_width;
    media_size[1] = p->page_height;
    res[0] = p->x_resolution;
    res[1] = p->y_resolution;
    return 0;
}

}  // extern "C"
