/* The object maker of the plain PDF writer: the maker context and its life cycle, the file
 * and page parameters, and the object writer every byte of the file passes through (object
 * numbers and offsets, escaping, Flate compression, encryption, output accounting). Results:
 * 0, 5 when the output buffer must be drained first, 6 while the encryption layer has more,
 * or -101 to -131. */
#ifndef FMTLIB_PDF_MAKER_H
#define FMTLIB_PDF_MAKER_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_navo_parse.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_font_data.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FMTLIB_PDF_MAKER_WORD_SIZE = 16384,
    FMTLIB_PDF_MAKER_SCRATCH_SIZE = 1024,
    FMTLIB_PDF_MAKER_MIDDLE_SIZE = 206439,
    FMTLIB_PDF_MAKER_XREF_BLOCK = 7680,
    FMTLIB_PDF_MAKER_LAYERS = 512,
    FMTLIB_PDF_MAKER_MAX_PAGES = 8191,
    FMTLIB_PDF_MAKER_RESERVED = 24,
    FMTLIB_PDF_MAKER_NAME_SIZE = 256,
    FMTLIB_PDF_MAKER_MORE = 5
};

/* Ability bits of a task. */
enum {
    FMTLIB_PDF_ABILITY_ENCRYPT = 1,
    FMTLIB_PDF_ABILITY_SIGN = 2,
    FMTLIB_PDF_ABILITY_OCR = 4,
    FMTLIB_PDF_ABILITY_FLATE = 8
};

/* Data types of written pieces. */
enum {
    FMTLIB_PDF_DATA_TEXT = 0,
    FMTLIB_PDF_DATA_STRING = 1,
    FMTLIB_PDF_DATA_OTHER = 2,
    FMTLIB_PDF_DATA_IMAGE = 3,
    FMTLIB_PDF_DATA_CONTENT = 4
};

/* Object start modes. */
enum { FMTLIB_PDF_OBJ_DICT = 1, FMTLIB_PDF_OBJ_RESERVED = 2 };

/* Layer kinds, compression codes and colour-space codes. */
enum {
    FMTLIB_PDF_LAYER_IMAGE = 1,
    FMTLIB_PDF_LAYER_MASK = 2,
    FMTLIB_PDF_LAYER_FILL = 3,
    FMTLIB_PDF_LAYER_THUMBNAIL = 200
};
enum {
    FMTLIB_PDF_COMP_HEX = 1,
    FMTLIB_PDF_COMP_G3 = 100,
    FMTLIB_PDF_COMP_G4 = 110,
    FMTLIB_PDF_COMP_JBIG2 = 120,
    FMTLIB_PDF_COMP_DCT = 300,
    FMTLIB_PDF_COMP_FLATE = 1000
};
enum {
    FMTLIB_PDF_CS_GRAY = 0x10001,
    FMTLIB_PDF_CS_CMYK = 0x40001,
    FMTLIB_PDF_CS_INDEXED = 0x10010
};
/* Resources of the page's ProcSet. */
enum { FMTLIB_PDF_PROCSET_B = 1, FMTLIB_PDF_PROCSET_C = 2, FMTLIB_PDF_PROCSET_TEXT = 4 };

enum {
    FMTLIB_PDF_MAKER_CUSTOMMETA_NUM = 100,
    FMTLIB_PDF_MAKER_META_SIZE = 2050,
    FMTLIB_PDF_MAKER_CUSTOM_NAME_SIZE = 512,
    /* 255 UTF-16 units as UTF-8, three characters a byte */
    FMTLIB_PDF_MAKER_CUSTOM_KEY_SIZE = 2304,
    FMTLIB_PDF_MAKER_CUSTOM_VALUE_SIZE = 4104,
    FMTLIB_PDF_MAKER_LOW_ROOM = 11289
};

/* Image status of the page. */
enum {
    FMTLIB_PDF_IMAGE_NONE = 0,
    FMTLIB_PDF_IMAGE_HEADER = 1,
    FMTLIB_PDF_IMAGE_DATA = 2,
    FMTLIB_PDF_IMAGE_CLOSED = 3
};

/* A layer of the page as the caller describes it, and as the page's layer table keeps it
 * (`objno` and `palette_objno` are the table's). Positions and placed sizes are in page
 * samples from the page's top-left corner; a declared length of 0 is not known. */
typedef struct FMTLIBPdfMakerLayer {
    uint8_t kind;
    int32_t compression;
    int32_t color_space;
    int32_t bits;
    int32_t width;
    int32_t height;
    uint8_t fill[3];
    int32_t x;
    int32_t y;
    int32_t placed_width;
    int32_t placed_height;
    int32_t length;
    uint32_t palette_absent;
    int32_t palette_length;
    const uint8_t* palette;
    int32_t palette_cs;
    int32_t objno;
    int32_t palette_objno;
} FMTLIBPdfMakerLayer;

/* Two values of a page: width and height in samples, or the horizontal and vertical
 * resolution in dots per inch. */
typedef struct FMTLIBPdfMakerPair {
    int32_t x;
    int32_t y;
} FMTLIBPdfMakerPair;

/* A custom entry of the information dictionary: name and value in the file's character set. */
typedef struct FMTLIBPdfCustomMeta {
    const void* name;
    const void* val;
} FMTLIBPdfCustomMeta;

/* A custom entry as written: the #-escaped name and the value's hexadecimal digits. */
typedef struct FMTLIBPdfMakerCustom {
    char name[FMTLIB_PDF_MAKER_CUSTOM_KEY_SIZE];
    int32_t name_length;
    char value[FMTLIB_PDF_MAKER_CUSTOM_VALUE_SIZE];
    int32_t value_length;
} FMTLIBPdfMakerCustom;

/* Author, keywords, title and subject, in this order. */
enum {
    FMTLIB_PDF_META_AUTHOR,
    FMTLIB_PDF_META_KEYWORDS,
    FMTLIB_PDF_META_TITLE,
    FMTLIB_PDF_META_SUBJECT,
    FMTLIB_PDF_META_TEXTS
};

/* A counted piece of data. */
typedef struct FMTLIBPdfMakerData {
    uint32_t length;
    const uint8_t* data;
} FMTLIBPdfMakerData;

typedef struct FMTLIBPdfMakerParam {
    int32_t resume;
    char word[FMTLIB_PDF_MAKER_WORD_SIZE];
    uint8_t scratch[FMTLIB_PDF_MAKER_SCRATCH_SIZE];
    uint8_t file_id[16];
    uint32_t used_fonts;
    /* Two-byte classes whose language's reserved font objects another class holds: written
     * with their first page instead, at the numbers kept here by class bit (16 to 23). */
    uint32_t own_fonts;
    int32_t own_font_objno[8];
    FMTLIBPdfOutBuf middlebuf;
    uint16_t version; /* low byte major, high byte minor */
    int64_t info[8];
    struct {
        char creator[FMTLIB_PDF_MAKER_NAME_SIZE];
        uint8_t text[FMTLIB_PDF_META_TEXTS][FMTLIB_PDF_MAKER_META_SIZE]; /* UCS-2 big-endian */
        int32_t length[FMTLIB_PDF_META_TEXTS];                           /* -1: absent */
        int32_t custom_num;
        FMTLIBPdfMakerCustom* custom; /* FMTLIB_PDF_MAKER_CUSTOMMETA_NUM entries */
        FMTLIBTime time;
    } meta;
    struct {
        uint32_t type;
        uint32_t color_space;
        const uint8_t* icc_data;
        uint32_t icc_length;
        const uint8_t* font_data; /* checked at file start */
        uint32_t font_length;
    } archive;
    struct {
        int32_t count;
        uint32_t* xref_tbl;
        uint32_t file_size;
        uint32_t startxref;
        FMTLIBPdfDiskParam* xref_disk;
        uint8_t annot_state;
    } object;
    struct {
        int32_t num;
        uint16_t max_pages;
        int16_t rotate;
        int32_t geometry[4];
        int32_t* objno_tbl;
        int32_t content_objno;
        uint8_t ocr_mode[2];
        uint32_t lang_class;
        int32_t font_objno[2];
        FMTLIBPdfDiskParam* ocr_disk;
        char ocr_file[FMTLIB_PDF_MAKER_NAME_SIZE];
        uint8_t ocr_rotate;
        uint8_t skew;
        int32_t ocr_content_objno;
        int32_t page_objno;
        uint32_t content_start;
        uint8_t translated;
        uint8_t procset;
    } page;
    struct {
        uint8_t status;
        int32_t current;
        FMTLIBPdfMakerLayer* param_tbl;
        int32_t image_num;
        uint8_t open_kind;
        int32_t declared;
        uint32_t stream_start;
    } image;
    struct {
        uint8_t on;
        uint8_t aes;
        int32_t objno;
        FMTLIBPdfEncHdl* hdl;
        uint8_t stream_state;
    } enc;
    struct {
        uint8_t on;
        uint8_t appea_on;
        uint8_t digest_on;
        uint8_t count_on;
        int32_t acroform_objno;
        int32_t pageNum;
        int32_t rect[4];
        FMTLIBPdfMakerLayer appea;
        int32_t appea_size;
        char appea_file[FMTLIB_PDF_MAKER_NAME_SIZE];
        FMTLIBPdfDiskParam* sign_disk;
        FMTLIBPdfDiskParam* appea_disk;
        FMTLIBPdfSignerParam_t* hdl;
        int16_t rotate;
        double media[2];
        int32_t appea_objno;
        int32_t n0_objno;
        int32_t n2_objno;
        int32_t frm_objno;
        int32_t top_objno;
        int32_t annot_objno;
        int32_t dic_size;
        int32_t dic_written;
        int32_t tail_length;
        int32_t xref_length;
        int32_t trailer_length;
        int32_t xref_left;
        int32_t trailer_left;
        uint8_t path_given;
    } sig;
    /* The page's text layer: the text facility's records, the OCR-text parameters (kept for
     * the file once marked loaded) and the state of the layer being written. */
    struct {
        FMTLIBMpData* first;
        FMTLIBMpData* last;
        FMTLIBMpParam mp;
        FMTLIBMpParam file_mp; /* OCR file mode: the page file's own parameters */
        uint8_t render_mode;
        FMTLIBMpData* next;  /* text-interface mode: the next record to write */
        FMTLIBMpData record; /* the record being written */
        uint8_t rotated;
        uint8_t scaling_off;
        uint8_t vertical;
        int32_t point;
        double baseline;      /* -1: none current */
        int32_t colour_model; /* 0: no text colour */
        uint32_t colour;
        uint32_t stream_start;
    } text;
    struct {
        uint8_t content;
        uint8_t mask;
        uint8_t dct;
        uint8_t state;
        FMTLIBPdfFlateHdl* hdl;
    } flate;
} FMTLIBPdfMakerParam;

/* Life cycle. */
int FmtLibPdfMakerInit(int kind, FMTLIBPdfMakerParam* maker, uint32_t max_pages, uint32_t abilities,
                       FMTLIBPdfAllocator* allocator);
int FmtLibPdfMakerInit2(int kind, FMTLIBPdfMakerParam* maker, int instance, const char* dir);
int FmtLibPdfMakerEnd(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfAllocator* allocator);
int FmtLibPdfMakerInitParam(int kind, FMTLIBPdfMakerParam* maker);
int FmtLibPdfMakerInitPageParam(int kind, FMTLIBPdfMakerParam* maker);

/* File and page parameters. */
int FmtLibPdfMakerSetParam(int kind, FMTLIBPdfMakerParam* maker, const FMTLIBPdfFileParam* param);
int FmtLibPdfMakerSetPageParam(int kind, FMTLIBPdfMakerParam* maker,
                               const FMTLIBPdfMakerPageParam* param);
/* The font class of a language code in OCR file mode (0) or text-interface mode (1); 0 for
 * an unknown code. */
uint32_t FmtLibPdfMakerLang2CharSet(int kind, uint32_t lang, int text_interface);
/* The font objects of a class; 0, or -103 for an unknown class. */
int FmtLibPdfMakerSetFontObj(uint32_t font_class, int32_t font_objno[2]);

/* The object writer. */
int FmtLibPdfMakerPutObjectStart(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                 int mode, int32_t number);
int FmtLibPdfMakerPutWordMain(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const char* text, int32_t objno, int data_type, int more,
                              int filtered);
int FmtLibPdfMakerPutDataMain(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const FMTLIBPdfMakerData* piece, int32_t objno, int data_type,
                              int more, int filtered);
int FmtLibPdfMakerCompressData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* target,
                               const FMTLIBPdfMakerData* piece, int more);
int FmtLibPdfMakerEncryptData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const FMTLIBPdfMakerData* piece, int32_t objno, uint32_t data_type,
                              int more);
uint32_t FmtLibPdfMakerConvDataType(int kind, int data_type);
int FmtLibPdfMakerOutPutData(int kind, FMTLIBPdfMakerParam* maker,
                             const FMTLIBPdfMakerData* written);

/* Document objects: file header, catalog, PDF/A output intent and ICC profile, page tree,
 * encryption dictionary, cross-reference table and trailer. */
int FmtLibPdfMakerFileHeader(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileCatalog(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileOutputIntent(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileICCProfile(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFilePages(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileEncrypt(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileXref(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileTrailer(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
/* The sRGB output intent's entries before /DestOutputProfile. */
extern const char FMTLIBPdfOutputIntentEntries[];
/* The trailer's /ID line for a 16-byte identifier; returns the characters printed. */
int FmtLibPdfMakerPutFileId(const uint8_t* file_id, char* text);

/* Document information (object 1) and the XMP packet of PDF/A-1b (object 7). */
int FmtLibPdfMakerFileInfo(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                           const char* creator, const void* author, const void* keywords,
                           const void* title, const void* subject, const void* const* customMeta,
                           int32_t char_set, const FMTLIBTime* time);
int FmtLibPdfMakerCreateUCS2MetaData(int kind, const void* text, int32_t limit, uint8_t* out,
                                     int32_t* out_length, int32_t char_set);
int FmtLibPdfMakerPutMetaData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const uint8_t* data, int32_t length, const char* key);
int FmtLibPdfMakerConvUTF8StrToUTF8Code(const char* text, int32_t length, char* out, int32_t room);
int FmtLibPdfMakerAddSharpToUTF8Code(const char* hex, int32_t count, char* out, int32_t limit);
int FmtLibPdfMakerConvUCS2StrToUCS2Code(const uint8_t* text, int32_t length, char* out,
                                        int32_t room);
int FmtLibPdfMakerFileMetadata(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);

/* Image objects of the page's layers, the page's image content stream and its page object. */
int FmtLibPdfMakerImageHeader(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const FMTLIBPdfMakerLayer* layer);
int FmtLibPdfMakerImageData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                            const uint8_t* data, int32_t length);
int FmtLibPdfMakerImageTrailer(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerPageImageContent(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                   FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair resolution);
int FmtLibPdfMakerPagePage(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                           FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair resolution);

/* The invisible text layer of the page and the fonts it used. */
int FmtLibPdfMakerPageOCRContent(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                 FMTLIBPdfMakerPair size, FMTLIBPdfMakerPair resolution);
int FmtLibPdfMakerFileFont(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
/* The tables of a font class and the object numbers the plain writer gives its fonts: a
 * single-byte class's encoding differences, ToUnicode CMap and widths; a two-byte class's font
 * names, CIDFont and descriptor. Null for a class of the other kind or an unknown one. */
typedef struct FMTLIBPdfSingleByteFont {
    uint32_t font_class;
    int32_t objno;
    const char* differences;
    const char* to_unicode;
    const int16_t* widths;
    const char* face_differences; /* with an embedded face: its own glyph names */
} FMTLIBPdfSingleByteFont;
typedef struct FMTLIBPdfTwoByteFont {
    uint32_t font_class;
    int32_t horizontal;
    int32_t vertical;
    const FMTLIBPdfFontDic* names;
    const FMTLIBPdfCIDFontDic* cid;
    const FMTLIBPdfCIDFontDsc* descriptor;
} FMTLIBPdfTwoByteFont;
const FMTLIBPdfSingleByteFont* FmtLibPdfMakerSingleByteFont(uint32_t font_class);
const FMTLIBPdfTwoByteFont* FmtLibPdfMakerTwoByteFont(uint32_t font_class);
/* One Type0 pair over its CIDFont and descriptor; 5 on success. The pair at the reserved
 * numbers given, or with 0 for both at the next free ones. */
int FmtLibPdfMakerCreateFont_2byte_Sub(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                       int32_t horizontal, int32_t vertical,
                                       const FMTLIBPdfFontDic* names,
                                       const FMTLIBPdfCIDFontDic* cid,
                                       const FMTLIBPdfCIDFontDsc* descriptor);
/* The width of a string in thousandths of the text size in a font class (1000 per vertical
 * two-byte character); 0 and a message for an unknown class. */
double FmtLibPdfMakerCalStrWidth(int kind, uint32_t font_class, const uint8_t* text, int32_t length,
                                 int vertical);
/* 1 when the byte starts a two-byte character of the class's encoding (the next byte being
 * non-zero). */
int FmtLibPdfMakerIsTwoByteLead(uint32_t font_class, uint8_t lead, uint8_t next);

/* The signature field: form, widget annotation, appearance forms and signature dictionary. */
int FmtLibPdfMakerFileForm(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileAnnot(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileSignature(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileAppeaData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileN0(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileN2(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileSecondLv(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
int FmtLibPdfMakerFileTopLv(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf);
/* The widget placement (x, y, width, height in hundredths of a millimetre on the displayed
 * page) as a rectangle x1 y1 x2 y2 in points of the unrotated page. */
int FmtLibPdfMakerCnvRectangle(int kind, double result[4], const int32_t placement[4],
                               int16_t rotate, const double media[2]);

#ifdef __cplusplus
}
#endif

#endif
