/*
 * Cuts a byte stream that arrives in arbitrary blocks into a header and a run of objects, and
 * passes them to a sink. Each call walks its block with a cursor: the header comes first, then
 * record and data steps alternate, switched by object_open. What is unfinished at the end of a
 * block stays in the splitter, which must start zeroed and be passed again with the next block. A
 * nonzero result from a sink callback stops the walk and is returned.
 */
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf_amf_split.h"

#include "kel/src/qvextension/amf/public/kel_amfelements.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_record_gather.h"

namespace {

using fmtlib_common::fmtlib_record_drop;
using fmtlib_common::fmtlib_record_gather;
using kel::KEL_AMFHeader;
using kel::KEL_AMFObject;

static_assert(FMTLIB_AMF_HEADER_BYTES == KEL_AMFHeader::bytes);
static_assert(FMTLIB_AMF_RECORD_WORDS == KEL_AMFObject::record_words);
static_assert(FMTLIB_AMF_RECORD_BYTES == 4 * KEL_AMFObject::record_words);

// Puts the bytes together lowest first whatever the host's byte order: 2C 01 00 00 gives 300.
uint32_t le32(const uint8_t* b) {
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

struct Block {
    const uint8_t* data;
    int32_t offset;
    int32_t end;
    int32_t rest() const { return end - offset; }
};

int take_header(FmtLibAmfSplitter& s, const FmtLibAmfSink& sink, Block& b) {
    const uint8_t* h = fmtlib_record_gather(s.header, &s.header_fill, b.data, &b.offset, b.end,
                                            FMTLIB_AMF_HEADER_BYTES);
    // The rest of the block must have been taken when the header is incomplete, since the caller's
    // loop would otherwise go on to read records.
    if (h == nullptr) return 0;
    uint8_t whole[FMTLIB_AMF_HEADER_BYTES];
    for (int i = 0; i < FMTLIB_AMF_HEADER_BYTES; ++i) whole[i] = h[i];
    int32_t fill = s.header_fill;
    fmtlib_record_drop(&fill, &b.offset, FMTLIB_AMF_HEADER_BYTES);
    s.header_fill = FMTLIB_AMF_HEADER_BYTES;
    s.header_done = 1;
    return sink.header(sink.user, whole);
}

// Gathers the next record; starts its object once whole.
int take_record(FmtLibAmfSplitter& s, const FmtLibAmfSink& sink, Block& b) {
    const uint8_t* r = fmtlib_record_gather(s.record, &s.record_fill, b.data, &b.offset, b.end,
                                            FMTLIB_AMF_RECORD_BYTES);
    if (r == nullptr) return 0;
    uint32_t words[FMTLIB_AMF_RECORD_WORDS];
    for (int i = 0; i < FMTLIB_AMF_RECORD_WORDS; ++i) words[i] = le32(r + 4 * i);
    fmtlib_record_drop(&s.record_fill, &b.offset, FMTLIB_AMF_RECORD_BYTES);
    s.object_open = 1;
    s.data_left = words[KEL_AMFObject::data_length_word];
    // Data is padded to a multiple of 4: 10 bytes give 2 of padding, and 8 give (4 - 0) % 4 = 0.
    s.padding_left = (4 - s.data_left % 4) % 4;
    return sink.object_start(sink.user, words);
}

// The object's data in this block, and its end once a byte after the data is here.
int take_data(FmtLibAmfSplitter& s, const FmtLibAmfSink& sink, Block& b) {
    if (s.data_left > 0) {
        const uint32_t rest = static_cast<uint32_t>(b.rest());
        const uint32_t n = s.data_left < rest ? s.data_left : rest;
        const int r = sink.object_data(sink.user, b.data + b.offset, n);
        if (r != 0) return r;
        s.data_left -= n;
        b.offset += static_cast<int32_t>(n);
        // The object stays open when the block stops right after its data, even without padding;
        // the next block then ends it.
        if (b.rest() == 0) return 0;
    }
    // The block stops inside the padding: with 3 bytes due and 1 here, 2 stay due for the next
    // block.
    if (static_cast<uint32_t>(b.rest()) < s.padding_left) {
        s.padding_left -= static_cast<uint32_t>(b.rest());
        b.offset = b.end;
        return 0;
    }
    b.offset += static_cast<int32_t>(s.padding_left);
    s.padding_left = 0;
    s.object_open = 0;
    return sink.object_end(sink.user);
}

}  // namespace

extern "C" int FmtLibAmfSplit(FmtLibAmfSplitter* splitter, const FmtLibAmfSink* sink,
                              const uint8_t* data, uint32_t length) {
    // Offsets are kept as int32_t, which sets the limit on a block's length.
    if (splitter == nullptr || sink == nullptr || data == nullptr || length > INT32_MAX) return -1;
    FmtLibAmfSplitter& s = *splitter;
    Block b{data, 0, static_cast<int32_t>(length)};
    int r = 0;
    if (!s.header_done) r = take_header(s, *sink, b);
    while (r == 0 && b.rest() > 0) {
        r = s.object_open ? take_data(s, *sink, b) : take_record(s, *sink, b);
    }
    return r;
}
