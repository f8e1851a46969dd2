// Image XObjects of the page's layers: palette objects of indexed images, the image
// dictionary (colour space, filter, decode parameters, length), the data and the trailer.
#include <cstdio>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_pdf_maker;

// Writes each layer of a page as an image object through three calls in a fixed order: header,
// data as often as needed, trailer. What they share sits in m.image: the status that guards the
// order, the declared length, the file size at which the stream began, and the table of the page's
// layers. An indexed image first gets a palette object that its dictionary refers to. A length not
// settled in the dictionary is counted and written as an object of its own by the trailer. Fill
// and thumbnail layers go through the same calls without writing anything.
constexpr const char kCalGray[] =
    "/ColorSpace \n[\n/CalGray\n<<\n/WhitePoint [ 0.9505 1.0000 1.0890 ]\n/Gamma 2.222\n>>\n]\n";
// Uses the same white point and gamma as kCalGray, so calibrated gray and colour images on one
// page agree.
constexpr const char kCalRgb[] =
    "/ColorSpace \n[\n/CalRGB\n<<\n/WhitePoint [ 0.9505 1.0000 1.0890 ]\n"
    "/Gamma [ 2.222 2.222 2.222 ]\n"
    "/Matrix [ 0.4124 0.2126 0.0193 0.3576 0.71519 0.1192 0.1805 0.0722 0.9505 ]\n>>\n]\n";

// YCC images are written with the RGB colour space, since a JPEG decoder hands out RGB after
// converting them.
bool is_rgb(int32_t cs) { return cs == FMTLIB_PDF_CS_RGB || cs == FMTLIB_PDF_CS_YCC; }

// The palette of an indexed image as its own object; its number goes to the layer's entry.
int put_palette(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf,
                const FMTLIBPdfMakerLayer& layer, int32_t* objno) {
    if (layer.palette_absent != 0) {
        // Without its own palette the colour space would name an unrelated object.
        MAKER_ERR(kind, "FmtLibPdfCreateColorPalette() Data error(palette).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // An /Indexed array without entries would have a highest index of -1, so an empty palette is
    // an error too.
    if (layer.palette == nullptr || layer.palette_length <= 0) {
        MAKER_ERR(kind, "FmtLibPdfCreateColorPalette() Data error(palette).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const char* name = nullptr;
    int32_t components = 1;
    // Sets the bytes per palette entry along with the name: 1 for gray, 3 for RGB, 4 for CMYK.
    switch (layer.palette_cs) {
        case FMTLIB_PDF_CS_GRAY:
            name = "DeviceGray";
            break;
        case FMTLIB_PDF_CS_RGB:
            name = "DeviceRGB", components = 3;
            break;
        case FMTLIB_PDF_CS_CMYK:
            name = "DeviceCMYK", components = 4;
            break;
        default:
            MAKER_ERR(kind, "FmtLibPdfCreateColorPalette() Data error(palette->cs).\n");
            return FMTLIB_PDF_ERR_DATA;
    }
    // Whole entries, at most 256 of them: the highest index must be a valid one.
    if (layer.palette_length % components != 0 || layer.palette_length / components > 256) {
        MAKER_ERR(kind, "FmtLibPdfCreateColorPalette() Data error(palette).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    // Mode 0, without FMTLIB_PDF_OBJ_DICT, because this object is an array and not a dictionary.
    int r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, 0, 0);
    *objno = m.object.count;
    if (r == 0) {
        // /Indexed wants the highest index and not the number of entries: 768 bytes of RGB are 256
        // entries, so 255 is written.
        r = put_line(kind, m, pbuf, *objno, "[/Indexed /%s %d (", name,
                     layer.palette_length / components - 1);
    }
    // Palette bytes can take any value, zero included, so they are sent with their length and not
    // as formatted text.
    const FMTLIBPdfMakerData bytes{static_cast<uint32_t>(layer.palette_length), layer.palette};
    if (r == 0) {
        r = FmtLibPdfMakerPutDataMain(kind, &m, pbuf, &bytes, *objno, FMTLIB_PDF_DATA_STRING, 0, 1);
    }
    return r == 0 ? put_line(kind, m, pbuf, *objno, ")]\nendobj\n") : r;
}

int put_color_space(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
                    const FMTLIBPdfMakerLayer& layer, int32_t palette_objno) {
    // A stencil mask has no colour space. It returns ahead of the archive checks, so those never
    // refuse a mask.
    if (layer.kind == FMTLIB_PDF_LAYER_MASK)
        return put_line(kind, m, pbuf, objno, "/ImageMask true\n");
    const uint32_t type = m.archive.type;
    if (type != 0 && type != 2) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() archive.type =%d Error.\n",
                  static_cast<int>(type));
        return FMTLIB_PDF_ERR_SPACE;
    }
    // For archive type 2 the colour space is either 0, calibrated, or 1, device spaces backed by
    // the output intent.
    if (type == 2 && m.archive.color_space > 1) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() archive.color_space =%d Error.\n",
                  static_cast<int>(m.archive.color_space));
        return FMTLIB_PDF_ERR_SPACE;
    }
    const bool calibrated = type == 2 && m.archive.color_space == 0;
    const int32_t cs = layer.color_space;
    // Gray at any other depth matches none of the branches below either, so a 4-bit gray image
    // ends in the colour space error.
    if (cs == FMTLIB_PDF_CS_GRAY && (layer.bits == 8 || layer.bits == 1)) {
        return calibrated ? put_lines(kind, m, pbuf, objno, {kCalGray})
                          : put_line(kind, m, pbuf, objno, "/ColorSpace /DeviceGray\n");
    }
    if (is_rgb(cs)) {
        return calibrated ? put_lines(kind, m, pbuf, objno, {kCalRgb})
                          : put_line(kind, m, pbuf, objno, "/ColorSpace /DeviceRGB\n");
    }
    if (cs == FMTLIB_PDF_CS_CMYK || cs == FMTLIB_PDF_CS_INDEXED) {
        // Type 2 has only gray and RGB forms here, calibrated or backed by the intent, so CMYK and
        // indexed images are refused.
        if (type == 2) {
            MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() archive.type =%d Error.\n",
                      static_cast<int>(type));
            return FMTLIB_PDF_ERR_SPACE;
        }
        return cs == FMTLIB_PDF_CS_CMYK
                   ? put_line(kind, m, pbuf, objno, "/ColorSpace /DeviceCMYK\n")
                   : put_line(kind, m, pbuf, objno, "/ColorSpace %d 0 R\n", palette_objno);
    }
    MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() Data error(color space = %d).\n", cs);
    return FMTLIB_PDF_ERR_DATA;
}

// Null marks a compression that has no PDF filter; put_filter turns it into a data error.
const char* filter_name(int32_t compression) {
    switch (compression) {
        case FMTLIB_PDF_COMP_HEX:
            return "/ASCIIHexDecode";
        case FMTLIB_PDF_COMP_G3:
        case FMTLIB_PDF_COMP_G4:
            return "/CCITTFaxDecode";
        case FMTLIB_PDF_COMP_JBIG2:
            return "/JBIG2Decode";
        case FMTLIB_PDF_COMP_DCT:
            return "/DCTDecode";
        case FMTLIB_PDF_COMP_FLATE:
            return "/FlateDecode";
        default:
            return nullptr;
    }
}

int put_filter(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno,
               const FMTLIBPdfMakerLayer& layer) {
    const bool mask = layer.kind == FMTLIB_PDF_LAYER_MASK;
    // The mask switch would deflate data that is already deflated, so the pair is refused.
    if (mask && layer.compression == FMTLIB_PDF_COMP_FLATE && m.flate.mask == 1) {
        MAKER_ERR(kind,
                  "FmtLibPdfMakerImageHeader() Data error(image cmp is flate and flate "
                  "indication is ON).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const char* name = filter_name(layer.compression);
    if (name == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() Data error(compression = %d).\n",
                  layer.compression);
        return FMTLIB_PDF_ERR_DATA;
    }
    // The switch for JPEG data touches only image layers with DCT compression, while the mask
    // switch covers every mask.
    const bool deflated = (layer.kind == FMTLIB_PDF_LAYER_IMAGE &&
                           layer.compression == FMTLIB_PDF_COMP_DCT && m.flate.dct == 1) ||
                          (mask && m.flate.mask == 1);
    // Filters are listed in the order a reader undoes them: inflate first, then the image's own
    // decoder.
    int r = deflated ? put_line(kind, m, pbuf, objno, "/Filter [/FlateDecode %s]\n", name)
                     : put_line(kind, m, pbuf, objno, "/Filter %s\n", name);
    if (r != 0) return r;
    if (layer.compression == FMTLIB_PDF_COMP_G3) {
        r = put_line(kind, m, pbuf, objno, "/DecodeParms << /K 0 /Columns %d /EndOfLine true >>\n",
                     layer.width);
    } else if (layer.compression == FMTLIB_PDF_COMP_G4) {
        r = put_line(kind, m, pbuf, objno, "/DecodeParms << /K -1 /Columns %d >>\n", layer.width);
    }
    return r;
}

// The length as written: with AES the vector and the padded data.
int64_t written_length(const FMTLIBPdfMakerParam& m, int32_t declared) {
    // Padding adds at least one byte, so 15 bytes become 16 and 32 with the vector, while 16 bytes
    // become 32 and 48 with it. The sum is done in 64 bits because a length near the int32_t limit
    // would overflow.
    return m.enc.aes == 1 ? (int64_t{declared} + 32) / 16 * 16 : declared;
}

int put_length(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t objno) {
    if (m.image.declared != 0) {
        return put_line(kind, m, pbuf, objno, "/Length %lld\n",
                        static_cast<long long>(written_length(m, m.image.declared)));
    }
    // Points at the object right after the image, which the trailer writes. No other object may be
    // started between header and trailer, or the reference would name the wrong one.
    return put_line(kind, m, pbuf, objno, "/Length %d 0 R\n", objno + 1);
}

// Records the layer; the 512th of a page is refused.
int record_layer(int kind, FMTLIBPdfMakerParam& m, const FMTLIBPdfMakerLayer& layer, int32_t objno,
                 int32_t palette_objno) {
    const int32_t index = m.image.image_num;
    if (index < FMTLIB_PDF_MAKER_LAYERS) {
        FMTLIBPdfMakerLayer& entry = m.image.param_tbl[index];
        entry = layer;
        // The palette memory belongs to the caller and has been written out by now, so the table
        // keeps no pointer to it.
        entry.palette = nullptr;
        entry.objno = objno;
        entry.palette_objno = palette_objno;
        // Counted from 1, which is why the data and trailer calls read entry current - 1.
        m.image.current = index + 1;
    }
    // The count goes up even for a layer that found no slot, so every further layer of the page is
    // refused as well.
    m.image.image_num = index + 1;
    if (index >= FMTLIB_PDF_MAKER_LAYERS - 1) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() Image num error(image_num = %d).\n",
                  m.image.image_num);
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() Image num error(max_num = %d).\n",
                  FMTLIB_PDF_MAKER_LAYERS);
        return FMTLIB_PDF_ERR_SPACE;
    }
    const bool colour =
        (layer.kind == FMTLIB_PDF_LAYER_IMAGE || layer.kind == FMTLIB_PDF_LAYER_FILL) &&
        is_rgb(layer.color_space);
    m.page.procset |= colour ? FMTLIB_PDF_PROCSET_C : FMTLIB_PDF_PROCSET_B;
    return 0;
}

// Writes everything from the palette up to the stream keyword, then records the layer for the data
// and trailer calls.
int put_image_dictionary(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf,
                         const FMTLIBPdfMakerLayer& layer) {
    int32_t palette_objno = 0;
    int r = 0;
    if (layer.kind == FMTLIB_PDF_LAYER_IMAGE && layer.color_space == FMTLIB_PDF_CS_INDEXED) {
        // The palette has to come first: its number is needed in the image dictionary, and an
        // object can't be started inside another.
        r = put_palette(kind, m, pbuf, layer, &palette_objno);
        if (r != 0) return r;
    }
    r = FmtLibPdfMakerPutObjectStart(kind, &m, pbuf, FMTLIB_PDF_OBJ_DICT, 0);
    const int32_t objno = m.object.count;
    if (r == 0) {
        r = put_line(kind, m, pbuf, objno,
                     "/Type /XObject\n/Subtype /Image\n/Width %d\n/Height %d\n"
                     "/BitsPerComponent %d\n",
                     layer.width, layer.height, layer.bits & 0xFF);
    }
    if (r == 0) r = put_color_space(kind, m, pbuf, objno, layer, palette_objno);
    if (r == 0) r = put_filter(kind, m, pbuf, objno, layer);
    const bool flate = m.flate.dct == 1 || m.flate.mask == 1;
    // Deflating changes the size, so a length given by the caller no longer holds. Either switch
    // drops it for every layer, even one that is not deflated itself, and the trailer then writes
    // the counted length.
    m.image.declared = flate ? 0 : layer.length;
    if (r == 0) r = put_length(kind, m, pbuf, objno);
    if (r == 0) r = put_line(kind, m, pbuf, objno, ">>\nstream\n");
    if (r != 0) return r;
    // Read after the stream keyword and its newline, so that the first byte counted is the first
    // byte of data.
    m.image.stream_start = m.object.file_size;
    return record_layer(kind, m, layer, objno, palette_objno);
}

// Fill and thumbnail layers take part in the call order only; the data given for them is ignored.
bool writes_nothing(const FMTLIBPdfMakerParam& m) {
    return m.image.open_kind == FMTLIB_PDF_LAYER_FILL ||
           m.image.open_kind == FMTLIB_PDF_LAYER_THUMBNAIL;
}

}  // namespace

extern "C" {

int FmtLibPdfMakerImageHeader(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const FMTLIBPdfMakerLayer* layer) {
    if (maker == nullptr || pbuf == nullptr || layer == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() Data error(pparam, pbuf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    if (layer_open(m)) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() Sequence(Image status = %d).\n",
                  m.image.status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    // 0 is allowed and means that the length is not known yet.
    if (layer->length < 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageHeader() Data error(length = %d).\n", layer->length);
        return FMTLIB_PDF_ERR_DATA;
    }
    m.image.status = FMTLIB_PDF_IMAGE_HEADER;
    m.image.open_kind = layer->kind;
    // A thumbnail is not recorded in the layer table. Its status stays at the header stage, so it
    // needs a data call before the trailer accepts it.
    if (layer->kind == FMTLIB_PDF_LAYER_THUMBNAIL) return 0;
    if (layer->kind == FMTLIB_PDF_LAYER_FILL) {
        // A fill has no data to wait for, so it moves on to the data stage at once and its trailer
        // may follow directly.
        m.image.status = FMTLIB_PDF_IMAGE_DATA;
        // No object is started for a fill; the number recorded is merely that of the last object
        // so far.
        return record_layer(kind, m, *layer, m.object.count, 0);
    }
    return put_image_dictionary(kind, m, pbuf, *layer);
}

// May be called repeatedly, each time with the next piece of the layer's data. A null pointer is
// accepted only with a length of 0.
int FmtLibPdfMakerImageData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                            const uint8_t* data, int32_t length) {
    if (maker == nullptr || pbuf == nullptr || length < 0 || (data == nullptr && length > 0)) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageData() Data error(pparam, pbuf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    if (!layer_open(m)) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageData() Sequence(Image status = %d).\n", m.image.status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    // Set even for an empty piece, so a layer without any bytes can still reach its trailer
    // through one call of length 0.
    m.image.status = FMTLIB_PDF_IMAGE_DATA;
    if (writes_nothing(m)) return 0;
    const FMTLIBPdfMakerData piece{static_cast<uint32_t>(length), data};
    const int32_t objno = m.image.param_tbl[m.image.current - 1].objno;
    return FmtLibPdfMakerPutDataMain(kind, maker, pbuf, &piece, objno, FMTLIB_PDF_DATA_IMAGE, 1, 1);
}

int FmtLibPdfMakerImageTrailer(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    if (maker == nullptr || pbuf == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageTrailer() Data error(pparam, pbuf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    // A layer that got its header but no data call is refused here, except a fill, whose header
    // already set this status.
    if (m.image.status != FMTLIB_PDF_IMAGE_DATA) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageTrailer() Sequence(Image status = %d).\n",
                  m.image.status);
        return FMTLIB_PDF_ERR_STATUS;
    }
    if (writes_nothing(m)) {
        m.image.status = FMTLIB_PDF_IMAGE_CLOSED;
        return 0;
    }
    const int32_t objno = m.image.param_tbl[m.image.current - 1].objno;
    const FMTLIBPdfMakerData last{0, nullptr};
    // Ends the data with an empty piece, passing 0 where ImageData passes 1. The count is taken
    // only afterwards, because ending the data can still add bytes, such as the AES padding.
    int r = FmtLibPdfMakerPutDataMain(kind, maker, pbuf, &last, objno, FMTLIB_PDF_DATA_IMAGE, 0, 1);
    // Closed before the result is looked at, so a failed write does not leave the layer open and
    // block the next header.
    m.image.status = FMTLIB_PDF_IMAGE_CLOSED;
    const uint32_t counted = m.object.file_size - m.image.stream_start;
    if (r == 0) r = put_line(kind, m, pbuf, objno, "\nendstream\nendobj\n");
    if (r != 0) return r;
    // This becomes object objno + 1, the number that put_length has already written into the
    // dictionary.
    if (m.image.declared == 0) return put_length_object(kind, m, pbuf, counted);
    // The declared length is in the file already and can't be corrected. If 1,000 bytes were
    // declared and only 990 arrived, the dictionary is wrong and the call fails.
    if (written_length(m, m.image.declared) != int64_t{counted}) {
        MAKER_ERR(kind, "FmtLibPdfMakerImageTrailer() Data error(Image length = %d).\n",
                  m.image.declared);
        MAKER_ERR(kind, "FmtLibPdfMakerImageTrailer() Data error(Count length = %d).\n",
                  static_cast<int>(counted));
        return FMTLIB_PDF_ERR_DATA;
    }
    return 0;
}

}  // extern "C"
