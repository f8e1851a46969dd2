/* The object maker of the plain PDF writer: the maker context and its life cycle, the file
 * and page parameters, and the object writer every byte of the file passes through (object
 * numbers and offsets, escaping, Flate compression, encryption, output accounting). Results:
 * 0, 5 when the output buffer must be drained first, 6 while the encryption layer has more,
 * or -101 to -131. */
#ifndef FMTLIB_PDF_MAKER_H
#define FMTLIB_PDF_MAKER_H

#include <stdint.h>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_disk.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_flate.h"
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

/* Layer kinds and the codes the writer tests. */
enum { FMTLIB_PDF_LAYER_IMAGE = 1, FMTLIB_PDF_LAYER_MASK = 2, FMTLIB_PDF_COMP_DCT = 300 };

/* Image status of the page. */
enum {
    FMTLIB_PDF_IMAGE_NONE = 0,
    FMTLIB_PDF_IMAGE_HEADER = 1,
    FMTLIB_PDF_IMAGE_DATA = 2,
    FMTLIB_PDF_IMAGE_CLOSED = 3
};

/* A layer of the page: its kind, compression and colour-space codes, size and depth. */
typedef struct FMTLIBPdfMakerLayer {
    uint8_t kind;
    int32_t compression;
    int32_t color_space;
    int32_t bits;
    int32_t width;
    int32_t height;
} FMTLIBPdfMakerLayer;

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
    FMTLIBPdfOutBuf middlebuf;
    uint16_t version; /* low byte major, high byte minor */
    int64_t info[8];
    struct {
        uint32_t type;
        uint32_t color_space;
        const uint8_t* icc_data;
        uint32_t icc_length;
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
    } page;
    struct {
        uint8_t status;
        int32_t current;
        FMTLIBPdfMakerLayer* param_tbl;
        int32_t image_num;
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
    } sig;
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

#ifdef __cplusplus
}
#endif

#endif
