// Page objects of the second and later pages, image XObjects with their length objects, and
// at each page end the rotation value and the content stream that places the images.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_creator_parts_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using namespace fmtlib_l_pdf_parts;
using fmtlib_pdf_maker::points;

// The colour spaces accepted for images. The first two are written as gray, the last two as RGB.
constexpr uint32_t kGray = 0x10001, kBilevel = 0x10002, kRgb = 0x30001, kYcc = 0x30004;
// The image codings check_image accepts. put_filter writes the first two as CCITT fax data, with
// /K 0 for kMh and /K -1 for kMmr.
constexpr uint32_t kMh = 100, kMmr = 110, kJbig2 = 120, kJpeg = 300;

// The format must take exactly one int, since value is passed on with it.
int data_error(int kind, const char* format, int value) {
    PARTS_ERR(kind, format, value);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

int argument_error(int kind, const char* operation) {
    PARTS_ERR(kind, "%s() Invalid argument.\n", operation);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

// The pointers the image and page-end writers rely on; they test this before reading through the
// context.
bool parts_present(const L_PDF_PartsContext* p) {
    return p != nullptr && p->disk != nullptr && p->counter != nullptr && p->doc != nullptr &&
           p->page != nullptr && p->buffers.work.buf != nullptr;
}

// Writes the resource dictionary of a later page. An image's name carries its object number, and
// numbers advance by two because a length object follows each image: with first_image 11 and two
// images the names are /Im11 and /Im13. put_entry draws by the same kind of name, so both sides
// must use the same numbers.
int put_page_resources(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer& work,
                       const L_PDF_PageParam& page, uint32_t first_image, int32_t images) {
    const char* op = "Parts_PagesInit";
    int r = put_line(kind, disk, work, op, "/Resources\n<<\n");
    if (r == 0) r = FmtLib_L_PDF_Creator_Parts_ProcSet(kind, disk, &work, &page);
    if (r == 0 && page.ocr == 1) {
        r = put_line(kind, disk, work, op, "/Font\n<<\n");
        // The font object numbers are not written here; 36 blanks are registered as slot 2 to hold
        // them.
        if (r == 0) r = put_blank_field(kind, disk, "/F0 ", 36, 2, op);
    }
    if (r == 0) r = put_line(kind, disk, work, op, "/XObject\n<<\n");
    for (int32_t k = 0; r == 0 && k < images; ++k) {
        const uint32_t number = first_image + 2 * static_cast<uint32_t>(k);
        r = put_line(kind, disk, work, op, "/Im%u %u 0 R\n", number, number);
    }
    // Closes the XObject dictionary and then the resources.
    return r == 0 ? put_line(kind, disk, work, op, ">>\n>>\n") : r;
}

// Checks of an image object's fields before anything of it is written.
int check_image(int kind, const FileParam& doc, const L_PDF_PageParam& page,
                const L_PDF_ImageParam& image) {
    if (image.object_type != FMTLIB_L_PDF_OBJ_IMAGE && image.object_type != FMTLIB_L_PDF_OBJ_MASK) {
        return data_error(kind, "Parts_ImageInit() Data error(Object_type = %d).\n",
                          static_cast<int>(image.object_type));
    }
    const uint32_t c = image.compression;
    if (c != kMh && c != kMmr && c != kJbig2 && c != kJpeg) {
        return data_error(kind, "Parts_ImageInit() Data error(compression = %d).\n",
                          static_cast<int>(c));
    }
    // Masks skip these checks because put_colour_space writes /ImageMask for them and looks at
    // neither the colour space nor the archive type.
    if (image.object_type == FMTLIB_L_PDF_OBJ_IMAGE) {
        const uint32_t cs = image.color_space;
        if (cs != kGray && cs != kBilevel && cs != kRgb && cs != kYcc) {
            return data_error(kind, "Parts_ImageInit() Data error(color space = %d).\n",
                              static_cast<int>(cs));
        }
        const uint32_t archive = doc.pdf.archive_type;
        if (archive != 0 && archive != 2) {
            return data_error(kind, "Parts_ImageInit() archive type error(type = %d).\n",
                              static_cast<int>(archive));
        }
    }
    // JPEG data may be stored plain or deflated. Another background compression has no filter name
    // in put_filter, so it is refused here.
    if (c == kJpeg && page.bgComp != 0 && page.bgComp != FMTLIB_L_PDF_DEFLATE) {
        return data_error(kind, "Parts_ImageInit() Data error(background_compression = %d).\n",
                          page.bgComp);
    }
    return 0;
}

// Archive type 0, or type 2 with archive colour space 1, gets the device colour spaces. Type 2
// with archive colour space 0 gets calibrated ones that carry their own white point and gamma.
int put_colour_space(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer& work, const FileParam& doc,
                     const L_PDF_ImageParam& image) {
    const char* op = "Parts_ImageInit";
    if (image.object_type == FMTLIB_L_PDF_OBJ_MASK)
        return put_line(kind, disk, work, op, "/ImageMask true\n");
    // Bilevel images count as gray, being one component per pixel.
    const bool gray = image.color_space == kGray || image.color_space == kBilevel;
    const bool calibrated = doc.pdf.archive_type == 2 && doc.pdf.archive_color_space == 0;
    if (doc.pdf.archive_type == 0 ||
        (doc.pdf.archive_type == 2 && doc.pdf.archive_color_space == 1)) {
        return put_line(kind, disk, work, op,
                        gray ? "/ColorSpace /DeviceGray\n" : "/ColorSpace /DeviceRGB\n");
    }
    if (!calibrated) return 0;
    if (gray) {
        return put_line(kind, disk, work, op,
                        "/ColorSpace \n[\n/CalGray\n<<\n/WhitePoint [ 0.9505 1.0000 1.0890 ]\n"
                        "/Gamma 2.222\n>>\n]\n");
    }
    return put_line(kind, disk, work, op,
                    "/ColorSpace \n[\n/CalRGB\n<<\n/WhitePoint [ 0.9505 1.0000 1.0890 ]\n"
                    "/Gamma [ 2.222 2.222 2.222 ]\n"
                    "/Matrix [ 0.4124 0.2126 0.0193 0.3576 0.71519 0.1192 0.1805 0.0722 0.9505 ]\n"
                    ">>\n]\n");
}

// The image's compression code of its data: the background compression for images, the mask
// compression for masks.
int32_t data_compression(const L_PDF_PageParam& page, const L_PDF_ImageParam& image) {
    return image.object_type == FMTLIB_L_PDF_OBJ_MASK ? page.maskComp : page.bgComp;
}

// The filter of the image's own coding; deflated data names /FlateDecode first, and its
// decode parameters then stand second behind a null.
int put_filter(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer& work, const L_PDF_PageParam& page,
               const L_PDF_ImageParam& image) {
    // Uses the same compression code as the stream in ImageInit, so the filters named here match
    // how the data is written.
    const char* op = "Parts_ImageInit";
    const bool deflated = data_compression(page, image) == FMTLIB_L_PDF_DEFLATE;
    const char* filter = image.compression == kJbig2  ? "/JBIG2Decode"
                         : image.compression == kJpeg ? "/DCTDecode"
                                                      : "/CCITTFaxDecode";
    // These two codings get no decode parameters, so a plain name or a two-name array is enough.
    if (image.compression == kJbig2 || image.compression == kJpeg) {
        return deflated ? put_line(kind, disk, work, op, "/Filter [/FlateDecode %s]\n", filter)
                        : put_line(kind, disk, work, op, "/Filter %s\n", filter);
    }
    const int columns = static_cast<int>(image.width);
    // Both formats take the column count as their single argument.
    const char* params =
        image.compression == kMh ? "/K 0 /Columns %d /EndOfLine true\n" : "/K -1 /Columns %d\n";
    // The deflated form opens arrays for the filters and the parameters. The null keeps the fax
    // parameters lined up with the second filter, and the closing line below has to end that array
    // as well.
    int r = deflated ? put_line(kind, disk, work, op,
                                "/Filter [/FlateDecode /CCITTFaxDecode] /DecodeParms [null\n<<\n")
                     : put_line(kind, disk, work, op, "/Filter /CCITTFaxDecode /DecodeParms\n<<\n");
    if (r == 0) r = put_line(kind, disk, work, op, params, columns);
    return r == 0 ? put_line(kind, disk, work, op, deflated ? ">>\n]\n" : ">>\n") : r;
}

// The fill colour of a mask or colour area, into `out`.
int fill_colour(int kind, const L_PDF_PageImageList& list, int k, char* out, std::size_t size) {
    const uint32_t cs = list.color_space[k];
    // Gray uses the first component alone and needs no conversion: 128 becomes 0.5020.
    if (cs == kGray) {
        const float gray = static_cast<float>(list.color[0][k]) / 255.0f;
        std::snprintf(out, size, "%.4f g\n", static_cast<double>(gray));
        return 0;
    }
    if (cs != kRgb && cs != kYcc) {
        PARTS_ERR(kind, "Parts_DrawSet() error.\n");
        PARTS_ERR(kind, "Obj = %d Color_Spage = %d() error.\n",
                  static_cast<int>(list.object_type[k]), static_cast<int>(cs));
        PARTS_ERR(kind, "Parts_DrawSet() ret error.\n");
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // The first component goes into the lowest byte: 0x11, 0x22 and 0x33 pack to 0x332211. Masking
    // keeps a component from spilling into its neighbour.
    const uint32_t packed = (list.color[0][k] & 0xFFu) | (list.color[1][k] & 0xFFu) << 8 |
                            (list.color[2][k] & 0xFFu) << 16;
    double red = 0, green = 0, blue = 0;
    FmtLibPdfUtilAbcToDoubleRgb(kind, &red, &green, &blue, packed, static_cast<int32_t>(cs));
    std::snprintf(out, size, "%.4f %.4f %.4f rg\n", red, green, blue);
    return 0;
}

int32_t as_int(int64_t v) { return static_cast<int32_t>(v); }

// One block per image entry: a filled rectangle, or the image (a mask in its colour) placed
// in pixels of the page image, y from the top.
int put_entry(int kind, Stream& s, const L_PDF_PageParam& page, const L_PDF_PageImageList& list,
              int k, const uint32_t* image_objects) {
    // The entry's type decides what is drawn: a fill is painted directly, while images and masks
    // refer to an object written earlier.
    const uint32_t type = list.object_type[k];
    // Stays empty for an ordinary image, so the "%s" in the format below adds nothing.
    char colour[64] = "";
    if (type == FMTLIB_L_PDF_OBJ_FILL || type == FMTLIB_L_PDF_OBJ_MASK) {
        const int r = fill_colour(kind, list, k, colour, sizeof colour);
        if (r != 0) return r;
    }
    const int32_t xres = static_cast<int32_t>(page.xres), yres = static_cast<int32_t>(page.yres);
    const double w = points(as_int(list.width[k]), xres);
    const double h = points(as_int(list.height[k]), yres);
    if (type == FMTLIB_L_PDF_OBJ_FILL) {
        return s.print(kind, "q\n%s1 i\n0 0 %.2f %.2f re\nf\nQ\n", colour, w, h);
    }
    const double x = points(as_int(list.x[k]), xres);
    // PDF wants the distance from the page bottom to the lower edge of the image. On a page 3508
    // pixels high, an image of height 300 at y 100 gives 3108, or 745.92 points at 300 dpi. The
    // 64-bit type lets the result go negative when the image reaches below the page.
    const int64_t below = static_cast<int64_t>(page.height) - list.height[k] - list.y[k];
    const double y = points(as_int(below), yres);
    // An image XObject fills the unit square, so the matrix scales it to w by h and moves its
    // lower left corner to x, y. The surrounding "q" and "Q" keep the matrix and colour from
    // affecting the next entry.
    return s.print(kind, "q\n%s%.2f %.2f %.2f %.2f %.2f %.2f cm\n/Im%u Do\nQ\n", colour, w, 0.0,
                   0.0, h, x, y, image_objects[k]);
}

// Writes the content stream that draws the page's entries, followed by its length object.
// image_objects is indexed like the list and needs a number for any entry that is an image or a
// mask.
int put_content(int kind, const L_PDF_PartsContext& parts, const L_PDF_PageImageList& list,
                const uint32_t* image_objects) {
    const L_PDF_PageParam& page = *parts.page;
    // The length object comes right after this one, so its number is own + 1 and can be named
    // before the length is known.
    const uint32_t own = parts.counter->number;
    int r =
        FmtLib_L_PDF_Disk_ObjectStart(kind, parts.disk, FMTLIB_L_PDF_KIND_CONTENT, parts.counter);
    if (r == 0)
        r = put_line(kind, parts.disk, parts.buffers.work, "Parts_PageEnd", "/Length %u 0 R\n",
                     own + 1);
    if (r == 0) r = FmtLib_L_PDF_Disk_StreamStart(kind, parts.disk);
    // Compression 0, in line with the dictionary above, which names no filter.
    Stream s{parts, 0};
    if (r == 0) r = s.start(kind, FMTLIB_L_PDF_DATA_STREAM);
    bool placed = false;
    // A page_ydim of 0 means there is no placement, and the entries then stand at the page origin.
    if (r == 0 && page.page_ydim != 0) {
        using namespace fmtlib_pdf_maker;
        const double tx = mm100_points(page.x_offset);
        double ty =
            top_placement(page.page_ydim, page.y_offset, as_int(page.height), as_int(page.yres));
        shift_for_clamp(mm100_points(page.page_ydim), ty);
        // The shift is written when it moves something, and the flag makes sure that the "q"
        // opened here gets its "Q" after the last entry.
        placed = tx != 0 || ty != 0;
        if (placed) r = s.print(kind, "q\n%f %f %f %f %f %f cm\n", 1.0, 0.0, 0.0, 1.0, tx, ty);
    }
    const int32_t entries = image_entries(page);
    // Entries are drawn in list order, so later ones lie on top of earlier ones.
    for (int32_t k = 0; r == 0 && k < entries; ++k)
        r = put_entry(kind, s, page, list, k, image_objects);
    if (r == 0 && placed) r = s.print(kind, "Q\n");
    if (r == 0) r = s.end(kind);
    if (r == 0) r = FmtLib_L_PDF_Disk_StreamEnd(kind, parts.disk);
    if (r == 0)
        r = FmtLib_L_PDF_Disk_ObjectEnd(kind, parts.disk, FMTLIB_L_PDF_KIND_CONTENT, parts.counter);
    return r == 0 ? put_length_object(kind, parts, FMTLIB_L_PDF_KIND_CONTENT_LENGTH, s.written) : r;
}

// A later page's object named its images and streams by numbers computed ahead (P + 2k + 1
// for image k); an image that wrote no objects would leave those names dangling. Page 1
// names its images through fields filled from what was really written.
int check_numbering(int kind, const L_PDF_PartsContext& parts) {
    // Runs before the page end writes its first object, while the counter still stands just behind
    // the images. With page object 10 and two images, the images and their lengths take 11 to 14
    // and the counter must be 15, the number the page object gave for its rotation.
    const L_PDF_Disk* disk = parts.disk;
    if (disk->state == FMTLIB_L_PDF_DISK_FIRST_PAGE) {
        // Page 1 is compared by count, not by number: as many image numbers must have been
        // captured as there are fields to fill.
        const L_PDF_SlotTable& t = disk->adjust.slots;
        if (t.image_captured == t.image_count) return 0;
        PARTS_ERR(kind, "Parts_PageEnd() images written(%u) differ from those named(%u).\n",
                  t.image_captured, t.image_count);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    const uint32_t named =
        disk->numbers.page_start_number + 2 * static_cast<uint32_t>(named_images(*parts.page)) + 1;
    if (parts.counter->number == named) return 0;
    PARTS_ERR(kind, "Parts_PageEnd() objects written up to %u, named up to %u.\n",
              parts.counter->number, named);
    return FMTLIB_L_PDF_ERR_ARGUMENT;
}

}  // namespace

namespace fmtlib_l_pdf_parts {

// Image entries of the page as the creator leaves its count: none when it is used up.
int32_t image_entries(const L_PDF_PageParam& page) {
    // A missing count and a negative one both mean no images.
    const int32_t count = page.image_num != nullptr ? *page.image_num : 0;
    return count < 0 ? 0 : count;
}

// Image objects the page object names: a layered page of kind 101 has one entry without.
int32_t named_images(const L_PDF_PageParam& page) {
    // The clamp covers a page of kind 101 without entries, where the subtraction would give -1.
    // PagesInit and check_numbering both take their count from here, which keeps the numbers named
    // and the numbers checked in step.
    const int32_t n = image_entries(page) - (page.compression == 101 ? 1 : 0);
    return n < 0 ? 0 : n;
}

// Called before a page object or a page end writes its first byte. The resolutions are divisors
// when pixels are turned into points, so a zero must not get further.
int check_page(int kind, const L_PDF_PageParam& page, const char* operation) {
    if (image_entries(page) > FMTLIB_L_PDF_IMAGE_MAX) {
        PARTS_ERR(kind, "%s() too many images(%d).\n", operation, image_entries(page));
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    if (page.xres == 0 || page.yres == 0) {
        PARTS_ERR(kind, "%s() resolution error(%u, %u).\n", operation, page.xres, page.yres);
        return FMTLIB_L_PDF_ERR_ARGUMENT;
    }
    return 0;
}

int put_blank_field(int kind, L_PDF_Disk* disk, const char* head, uint32_t width, uint32_t slot,
                    const char* operation, const char* tail) {
    char line[128];
    // An empty string with a field width prints exactly that many blanks.
    const int n =
        std::snprintf(line, sizeof line, "%s%*s%s", head, static_cast<int>(width), "", tail);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof line) {
        PARTS_ERR(kind, "%s() line too long.\n", operation);
        return FMTLIB_L_PDF_ERR_SPACE;
    }
    // The blanks start right behind the head, for example at 8 for "/Parent ". The offset, width
    // and slot tell the disk layer where the value belongs later.
    const uint32_t offset = static_cast<uint32_t>(std::strlen(head));
    const int r = FmtLib_L_PDF_Disk_WriteUnknownString(kind, disk, line, offset, width, slot);
    if (r != 0) {
        PARTS_ERR(kind, "WriteUnknownString wUnknown_1_DiskCall ret error\n");
        PARTS_ERR(kind, "%s() Disk err=%d.\n", operation, r);
    }
    return r;
}

}  // namespace fmtlib_l_pdf_parts

extern "C" {

// Expects a work buffer, as PagesInit has checked. Each name brings its own trailing blank, so the
// list stays well formed in any combination: with ImageB and Text set it reads "/ProcSet [ /PDF
// /ImageB /Text ]".
int FmtLib_L_PDF_Creator_Parts_ProcSet(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer* work,
                                       const L_PDF_PageParam* page) {
    int32_t b = 0, c = 0, t = 0;
    const int r = Parts_ProcSetSet(kind, page, &b, &c, &t);
    if (r != 0) {
        PARTS_ERR(kind, "Parts_ProcSetSet() ret error.\n");
        return r;
    }
    return put_line(kind, disk, *work, "Parts_ProcSet", "/ProcSet [ /PDF %s%s%s]\n",
                    b != 0 ? "/ImageB " : "", c != 0 ? "/ImageC " : "", t != 0 ? "/Text " : "");
}

// Writes the object of a later page before its parts exist, naming them by numbers computed ahead.
// With own number 10 and two images, the images are 11 and 13, the rotation 15, the content 16 and
// the OCR text 18. ImageInit, ImageEnd and PageEnd must then write their objects in just this
// order, with nothing in between that takes a number.
int FmtLib_L_PDF_Creator_Parts_PagesInit(int kind, L_PDF_Disk* disk, const FMTLIBPdfBuffer* work,
                                         L_PDF_ObjCounter* counter, const L_PDF_PageParam* page) {
    const char* op = "Parts_PagesInit";
    if (disk == nullptr || work == nullptr || work->buf == nullptr || counter == nullptr ||
        page == nullptr) {
        return argument_error(kind, op);
    }
    int r = check_page(kind, *page, op);
    if (r != 0) return r;
    // Read before ObjectStart gets the counter, since the numbers below are relative to the page
    // object itself.
    const uint32_t own = counter->number;
    const uint32_t n = static_cast<uint32_t>(named_images(*page));
    double media[2];
    FmtLib_L_PDF_Creator_Parts_MediaBox(page, media);
    r = FmtLib_L_PDF_Disk_ObjectStart(kind, disk, FMTLIB_L_PDF_KIND_PAGE, counter);
    if (r == 0) {
        r = put_line(kind, disk, *work, op, "/Type /Page\n/MediaBox [ 0.00 0.00 %.2f %.2f ]\n",
                     media[0], media[1]);
    }
    if (r == 0 && page->ocr == 1) {
        // The content stream and the OCR text are two apart because the length object of the first
        // lies between them.
        r = put_line(kind, disk, *work, op, "/Contents[ %u 0 R %u 0 R  ]\n", own + 2 * n + 2,
                     own + 2 * n + 4);
    } else if (r == 0) {
        r = put_line(kind, disk, *work, op, "/Contents[ %u 0 R  ]\n", own + 2 * n + 2);
    }
    // The number of the parent is left open: 14 blanks are registered as slot 1.
    if (r == 0) r = put_blank_field(kind, disk, "/Parent ", 14, 1, op);
    // The rotation is an object of its own because its value may come from the OCR-text file and
    // is written at the page end.
    if (r == 0) r = put_line(kind, disk, *work, op, "/Rotate %u 0 R\n", own + 2 * n + 1);
    if (r == 0) r = put_page_resources(kind, disk, *work, *page, own + 1, static_cast<int32_t>(n));
    if (r == 0) r = FmtLib_L_PDF_Disk_ObjectEnd(kind, disk, FMTLIB_L_PDF_KIND_PAGE, counter);
    return r;
}

// Writes the image dictionary and opens its stream, then returns with both open. The caller adds
// the image data and must finish with ImageEnd before another object starts.
int FmtLib_L_PDF_Creator_Parts_ImageInit(int kind, const L_PDF_PartsContext* parts,
                                         const L_PDF_ImageParam* image) {
    if (!parts_present(parts) || image == nullptr) return argument_error(kind, "Parts_ImageInit");
    // A fill area has no object and takes no number; put_entry paints it in the content stream.
    if (image->object_type == FMTLIB_L_PDF_OBJ_FILL) return 0;
    // Comes before ObjectStart, so a refused image leaves the section and the counter untouched.
    int r = check_image(kind, *parts->doc, *parts->page, *image);
    if (r != 0) return r;
    L_PDF_Disk* disk = parts->disk;
    const FMTLIBPdfBuffer& work = parts->buffers.work;
    const uint32_t own = parts->counter->number;
    r = FmtLib_L_PDF_Disk_ObjectStart(kind, disk, FMTLIB_L_PDF_KIND_IMAGE, parts->counter);
    if (r == 0) {
        r = put_line(kind, disk, work, "Parts_ImageInit",
                     "/Type /XObject\n/Subtype /Image\n/Length %u 0 R\n/Width %u\n/Height %u\n"
                     "/BitsPerComponent %d\n",
                     own + 1, image->data_width, image->data_height,
                     image->compression == kJpeg ? 8 : 1);
    }
    if (r == 0) r = put_colour_space(kind, disk, work, *parts->doc, *image);
    if (r == 0) r = put_filter(kind, disk, work, *parts->page, *image);
    if (r == 0) r = FmtLib_L_PDF_Disk_StreamStart(kind, disk);
    // This stream object ends with the call, and its count with it. ImageEnd therefore gets the
    // number of bytes from the caller.
    Stream s{*parts, data_compression(*parts->page, *image)};
    return r == 0 ? s.start(kind, FMTLIB_L_PDF_DATA_STREAM) : r;
}

// Closes what ImageInit opened and writes the length object under the number the dictionary
// promised. It returns early for a fill area just as ImageInit does, so the pair can be called for
// any entry.
int FmtLib_L_PDF_Creator_Parts_ImageEnd(int kind, const L_PDF_PartsContext* parts,
                                        const L_PDF_ImageParam* image, uint32_t image_bytes) {
    if (!parts_present(parts) || image == nullptr) return argument_error(kind, "Parts_ImageEnd");
    if (image->object_type == FMTLIB_L_PDF_OBJ_FILL) return 0;
    if (image->object_type != FMTLIB_L_PDF_OBJ_IMAGE &&
        image->object_type != FMTLIB_L_PDF_OBJ_MASK) {
        return data_error(kind, "Parts_ImageInit() Data error(Object_type = %d).\n",
                          static_cast<int>(image->object_type));
    }
    // Starts the count at the bytes the caller has already put through, and takes the same
    // compression as ImageInit. After end() the count is the value of the length object.
    Stream s{*parts, data_compression(*parts->page, *image), image_bytes};
    int r = s.end(kind);
    if (r == 0) r = FmtLib_L_PDF_Disk_StreamEnd(kind, parts->disk);
    if (r == 0)
        r = FmtLib_L_PDF_Disk_ObjectEnd(kind, parts->disk, FMTLIB_L_PDF_KIND_IMAGE, parts->counter);
    return r == 0 ? put_length_object(kind, *parts, FMTLIB_L_PDF_KIND_IMAGE_LENGTH, s.written) : r;
}

// Writes the rotation, the content with its length, and the OCR text with its length, in the order
// the page object numbered them. Swapping two of these steps would make its references point at
// the wrong objects.
int FmtLib_L_PDF_Creator_Parts_PageEnd(int kind, const L_PDF_PartsContext* parts,
                                       const L_PDF_PageImageList* images, const FMTLIBMpParam* navo,
                                       FILE* navo_file, const uint32_t* image_objects) {
    if (!parts_present(parts) || images == nullptr || image_objects == nullptr) {
        return argument_error(kind, "Parts_PageEnd");
    }
    const L_PDF_PageParam& page = *parts->page;
    int r = check_page(kind, page, "Parts_PageEnd");
    if (r == 0) r = check_numbering(kind, *parts);
    if (r != 0) return r;
    // With rotate_source 1 the OCR-text file decides, and 0 is used when there is none; otherwise
    // the page's own value counts.
    const int32_t rotate =
        page.rotate_source == 1 ? (navo != nullptr ? navo->rotate : 0) : page.rotate;
    r = FmtLib_L_PDF_Disk_ObjectStart(kind, parts->disk, FMTLIB_L_PDF_KIND_ROTATE, parts->counter);
    if (r == 0)
        r = put_line(kind, parts->disk, parts->buffers.work, "Parts_PageEnd", "%d\n", rotate);
    if (r == 0)
        r = FmtLib_L_PDF_Disk_ObjectEnd(kind, parts->disk, FMTLIB_L_PDF_KIND_ROTATE,
                                        parts->counter);
    if (r == 0) r = put_content(kind, *parts, *images, image_objects);
    // OcrText refuses a null navo or navo_file, so a page with ocr set to 1 needs both.
    if (r == 0 && page.ocr == 1)
        r = FmtLib_L_PDF_Creator_Parts_OcrText(kind, parts, navo, navo_file);
    return r;
}

}  // extern "C"
