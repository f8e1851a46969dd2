/* Splits a layered page's AMF stream, arriving in blocks cut anywhere, into its objects: the
 * 32-byte header, then per object its 23-word record, its data and its padding. A sink takes
 * each object's start, data pieces and end. Only a few counters and the header and record
 * being gathered are kept between blocks. */
#ifndef FMTLIB_LINEARIZED_PDF_AMF_SPLIT_H
#define FMTLIB_LINEARIZED_PDF_AMF_SPLIT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { FMTLIB_AMF_HEADER_BYTES = 32, FMTLIB_AMF_RECORD_WORDS = 23, FMTLIB_AMF_RECORD_BYTES = 92 };

/* Where the objects go; each callback gives 0 or a failure code that ends the split. */
typedef struct FmtLibAmfSink {
    void* user;
    /* The stream header, once whole; its magic is not checked here. */
    int (*header)(void* user, const uint8_t header[FMTLIB_AMF_HEADER_BYTES]);
    int (*object_start)(void* user, const uint32_t words[FMTLIB_AMF_RECORD_WORDS]);
    int (*object_data)(void* user, const uint8_t* data, uint32_t length);
    int (*object_end)(void* user);
} FmtLibAmfSink;

typedef struct FmtLibAmfSplitter {
    uint8_t header[FMTLIB_AMF_HEADER_BYTES];
    int32_t header_fill;
    uint8_t header_done;
    uint8_t record[FMTLIB_AMF_RECORD_BYTES];
    int32_t record_fill;
    uint8_t object_open; /* the record is whole and its object not yet ended */
    uint32_t data_left;
    uint32_t padding_left;
} FmtLibAmfSplitter;

/* Takes one block. An object is ended once a byte after its data (padding or the next
 * element) has arrived, so the trailer always ends the last one and then waits, unread, in
 * the record being gathered. */
int FmtLibAmfSplit(FmtLibAmfSplitter* splitter, const FmtLibAmfSink* sink, const uint8_t* data,
                   uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
