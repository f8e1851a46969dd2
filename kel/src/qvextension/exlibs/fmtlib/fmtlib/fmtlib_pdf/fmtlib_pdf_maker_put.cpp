// The object writer: object numbers and offsets, and every piece of data on its way into the
// output buffer (escaped, deflated, encrypted, accounted).
#include <climits>
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_util.h"

namespace {

using fmtlib_pdf_maker::kSourcePath;

// The file size is held unsigned, but limited to what a signed 32-bit number can hold.
constexpr uint32_t kMaxFileSize = INT32_MAX;

// Gives a view of the unused tail of the buffer. It does not move b.used, so the caller must add
// the bytes it wrote and ask again before the next write. A full buffer gives size 0.
FMTLIBPdfBuffer free_part(const FMTLIBPdfOutBuf& b) {
    const int32_t room = b.size - b.used;
    return FMTLIBPdfBuffer{room > 0 ? static_cast<uint32_t>(room) : 0u, b.buf + b.used};
}

// Full offset blocks go to the xref work file; reserved numbers are patched in it.
int FmtLibPdfMakerSetXref(int kind, FMTLIBPdfMakerParam& m, int32_t n) {
    const uint32_t offset = m.object.file_size;
    // While all numbers fit in one block, the table in memory is enough, and object 1 uses slot 0.
    if (m.object.count <= FMTLIB_PDF_MAKER_XREF_BLOCK) {
        m.object.xref_tbl[n - 1] = offset;
        return 0;
    }
    int r = 0;
    if (n > FMTLIB_PDF_MAKER_RESERVED) {
        // Slot 0 comes up when a new block begins. With a block of B entries, object B + 1 gives 0
        // and first sends offsets 1 to B to disk, while object B + 2 gives 1 and just fills the
        // next slot.
        const int32_t index = (n - 1) % FMTLIB_PDF_MAKER_XREF_BLOCK;
        if (index == 0) {
            r = FmtLibPdfDiskWrite(kind, m.object.xref_disk, m.object.xref_tbl,
                                   FMTLIB_PDF_MAKER_XREF_BLOCK * sizeof(uint32_t));
            // Old offsets are cleared so that slots not yet filled in the new block read as 0.
            std::memset(m.object.xref_tbl, 0, FMTLIB_PDF_MAKER_XREF_BLOCK * sizeof(uint32_t));
        }
        if (r == 0) m.object.xref_tbl[index] = offset;
    } else {
        // A reserved number is written at its own place in the work file: each offset takes 4
        // bytes, so number 3 goes to byte 8.
        r = FmtLibPdfDiskSeekWrite(kind, m.object.xref_disk,
                                   static_cast<long>(n - 1) * static_cast<long>(sizeof offset),
                                   SEEK_SET, &offset, sizeof offset);
    }
    if (r != 0) MAKER_ERR(kind, "FmtLibPdfMakerSetXref() HDD Error\n");
    return r;
}

// Page content follows its own flag. Image data is deflated only while a layer's data is being
// written, and depends on that layer; all other types stay as they are.
bool to_be_deflated(const FMTLIBPdfMakerParam& m, int data_type) {
    if (data_type == FMTLIB_PDF_DATA_CONTENT) return m.flate.content == 1;
    if (data_type != FMTLIB_PDF_DATA_IMAGE || m.image.status != FMTLIB_PDF_IMAGE_DATA ||
        m.image.current < 1 || m.image.current > FMTLIB_PDF_MAKER_LAYERS) {
        return false;
    }
    // The current layer counts from 1, hence the range check above and the - 1 here.
    const FMTLIBPdfMakerLayer& layer = m.image.param_tbl[m.image.current - 1];
    return (layer.kind == FMTLIB_PDF_LAYER_IMAGE && layer.compression == FMTLIB_PDF_COMP_DCT &&
            m.flate.dct == 1) ||
           (layer.kind == FMTLIB_PDF_LAYER_MASK && m.flate.mask == 1);
}

// Used when a piece is neither deflated nor encrypted. Strings are escaped on the way, everything
// else is copied unchanged.
int put_plain(int kind, FMTLIBPdfOutBuf* pbuf, const FMTLIBPdfMakerData& piece, int data_type) {
    const FMTLIBPdfBuffer room = free_part(*pbuf);
    if (piece.length > room.size) {
        MAKER_ERR(kind, "FmtLibPdfMakerPutDataMain() Internal buffer error\n");
        return FMTLIB_PDF_ERR_SPACE;
    }
    if (data_type == FMTLIB_PDF_DATA_STRING) {
        // Escaping can lengthen a string, so the length check above does not settle whether it
        // fits. The routine gets the real room, and used grows by the length it returns, not by
        // the input length.
        const int n = FmtLibPdfUtilEscape(kind, room.buf, static_cast<int32_t>(room.size),
                                          piece.data, static_cast<int32_t>(piece.length));
        if (n < 0) return FMTLIB_PDF_ERR_SPACE;
        pbuf->used += n;
        return 0;
    }
    // An empty piece may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (piece.length > 0) std::memcpy(room.buf, piece.data, piece.length);
    pbuf->used += static_cast<int32_t>(piece.length);
    return 0;
}

}  // namespace

extern "C" {

// Gives the type under which data is encrypted. Page content is treated like image data, and 0
// marks an unknown type.
uint32_t FmtLibPdfMakerConvDataType(int kind, int data_type) {
    switch (data_type) {
        case FMTLIB_PDF_DATA_TEXT:
        case FMTLIB_PDF_DATA_STRING:
        case FMTLIB_PDF_DATA_OTHER:
        case FMTLIB_PDF_DATA_IMAGE:
            return static_cast<uint32_t>(data_type);
        case FMTLIB_PDF_DATA_CONTENT:
            return FMTLIB_PDF_DATA_IMAGE;
        default:
            MAKER_ERR(kind, "FmtLibPdfMakerConvDataType() data type error(%d).\n", data_type);
            return 0;
    }
}

// Begins an object: settles its number, records its offset, then writes the header and, if asked,
// the opening of a dictionary.
int FmtLibPdfMakerPutObjectStart(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                                 int mode, int32_t number) {
    if (maker == nullptr || pbuf == nullptr) return FMTLIB_PDF_ERR_DATA;
    FMTLIBPdfMakerParam& m = *maker;
    int32_t n = number;
    // Without the reserved flag the number argument is ignored and the counter supplies the next
    // one. With it the given number is used and the counter stays as it is.
    if ((mode & FMTLIB_PDF_OBJ_RESERVED) == 0) {
        // Stops before the increment would overflow a signed number.
        if (m.object.count == INT32_MAX) return FMTLIB_PDF_ERR_DATA;
        n = ++m.object.count;
    } else if (n < 1 || n > FMTLIB_PDF_MAKER_RESERVED) {
        return FMTLIB_PDF_ERR_DATA;
    }
    // Must come before the header is written, because the offset is taken from file_size, which
    // the writes below move on. It has to point at the first digit of the object number.
    int r = FmtLibPdfMakerSetXref(kind, m, n);
    if (r != 0) return r;
    // Object 12 gives "12 0 obj". The generation is 0 here, as it is in the reference
    // FmtLibPdfMakerEncryptData uses.
    std::snprintf(m.word, sizeof m.word, "%d 0 obj\n", n);
    r = FmtLibPdfMakerPutWordMain(kind, maker, pbuf, m.word, n, FMTLIB_PDF_DATA_TEXT, 0, 0);
    if (r == 0 && (mode & FMTLIB_PDF_OBJ_DICT) != 0) {
        r = FmtLibPdfMakerPutWordMain(kind, maker, pbuf, "<<\n", n, FMTLIB_PDF_DATA_TEXT, 0, 0);
    }
    return r;
}

int FmtLibPdfMakerPutWordMain(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const char* text, int32_t objno, int data_type, int more,
                              int filtered) {
    if (text == nullptr) {
        MAKER_ERR(kind, "FmtLibPdfMakerPutWordMain() Data error(inbuf).\n");
        return FMTLIB_PDF_ERR_DATA;
    }
    const std::size_t length = std::strlen(text);
    // Lengths are later cast to int32_t, so a longer text would turn negative.
    if (length > INT32_MAX) {
        MAKER_ERR(kind, "FmtLibPdfMakerPutWordMain() Internal error(strlen)\n");
        return FMTLIB_PDF_ERR_SPACE;
    }
    const FMTLIBPdfMakerData piece{static_cast<uint32_t>(length),
                                   reinterpret_cast<const uint8_t*>(text)};
    const int r =
        FmtLibPdfMakerPutDataMain(kind, maker, pbuf, &piece, objno, data_type, more, filtered);
    if (r < 0) MAKER_ERR(kind, "FmtLibPdfMakerPutWordMain() error.\n");
    return r;
}

// Takes one piece through deflating, encryption, both or neither, then hands the bytes produced to
// FmtLibPdfMakerOutPutData. A stream may come in several calls: more stays non-zero until the last
// piece, which closes the compressor and the cipher. filtered decides only about encryption.
int FmtLibPdfMakerPutDataMain(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const FMTLIBPdfMakerData* piece, int32_t objno, int data_type,
                              int more, int filtered) {
    // Holds used between 0 and size, which the pointer arithmetic on the buffer relies on. A null
    // data pointer is accepted for an empty piece.
    if (maker == nullptr || pbuf == nullptr || pbuf->buf == nullptr || piece == nullptr ||
        (piece->data == nullptr && piece->length > 0) || pbuf->used < 0 ||
        pbuf->used > pbuf->size) {
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    m.middlebuf.used = 0;
    const int32_t start = pbuf->used;
    const bool deflate = to_be_deflated(m, data_type);
    const bool encrypt = filtered != 0 && m.enc.on == 1;
    int r = 0;
    // Deflating goes first, into the middle buffer, because encrypted bytes hardly compress and a
    // PDF reader decrypts before it inflates.
    if (deflate && encrypt) {
        r = FmtLibPdfMakerCompressData(kind, maker, &m.middlebuf, piece, more);
        if (r < 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerPutDataMain() CompressData error.\n");
            return r;
        }
        // The compressor may hold data back and give 0 bytes here. The encryption call is still
        // needed, as it starts the cipher or, on the last piece, ends it.
        const FMTLIBPdfMakerData deflated{static_cast<uint32_t>(m.middlebuf.used), m.middlebuf.buf};
        r = FmtLibPdfMakerEncryptData(kind, maker, pbuf, &deflated, objno, FMTLIB_PDF_DATA_IMAGE,
                                      more);
        if (r < 0) MAKER_ERR(kind, "FmtLibPdfMakerPutDataMain() EncryptData error.\n");
    } else if (deflate) {
        r = FmtLibPdfMakerCompressData(kind, maker, pbuf, piece, more);
        if (r < 0) MAKER_ERR(kind, "FmtLibPdfMakerPutDataMain() CompressData error.\n");
    } else if (encrypt) {
        r = FmtLibPdfMakerEncryptData(kind, maker, pbuf, piece, objno,
                                      FmtLibPdfMakerConvDataType(kind, data_type), more);
        if (r < 0) MAKER_ERR(kind, "FmtLibPdfMakerPutDataMain() EncryptData error.\n");
    } else {
        r = put_plain(kind, pbuf, *piece, data_type);
    }
    if (r < 0) return r;
    // Covers just the bytes added by this call, in their final form. If used went from 100 to 140,
    // these are the 40 bytes from buf + 100, so digest and file size match what stands in the
    // output.
    const FMTLIBPdfMakerData written{static_cast<uint32_t>(pbuf->used - start), pbuf->buf + start};
    return FmtLibPdfMakerOutPutData(kind, maker, &written);
}

// Keeps one deflate stream open across calls: state 0 means none is open, 1 means started. The
// output goes to whichever buffer the caller names.
int FmtLibPdfMakerCompressData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* target,
                               const FMTLIBPdfMakerData* piece, int more) {
    if (maker == nullptr || target == nullptr || target->buf == nullptr || piece == nullptr ||
        maker->flate.hdl == nullptr) {
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    if (m.flate.state == 0) {
        const int r = FmtLibPdfFlateCompStart(kind, m.flate.hdl);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerCompressData() FmtLibPdfFlateCompStart err.\n");
            return r;
        }
        m.flate.state = 1;
    }
    // An empty piece with more at 0 is a valid way to end the stream without adding data.
    if (piece->length > 0) {
        const FMTLIBPdfBuffer room = free_part(*target);
        const int n = FmtLibPdfFlateCompProceed(kind, m.flate.hdl, &room, piece->data,
                                                static_cast<int32_t>(piece->length));
        if (n < 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerCompressData() FmtLibPdfFlateCompProceed() err.\n");
            // The stream is closed after a failure so that the next piece can start a new one. The
            // bytes from this closing are not added to used, and the caller gets the first error.
            const FMTLIBPdfBuffer rest = free_part(*target);
            if (FmtLibPdfFlateCompEnd(kind, m.flate.hdl, &rest) < 0) {
                MAKER_ERR(kind, "FmtLibPdfMakerCompressData() FmtLibPdfFlateCompEnd() err.\n");
            }
            m.flate.state = 0;
            return n;
        }
        target->used += n;
    }
    if (more != 0) return 0;
    // The room is worked out again, because the piece written above has moved used.
    const FMTLIBPdfBuffer room = free_part(*target);
    const int n = FmtLibPdfFlateCompEnd(kind, m.flate.hdl, &room);
    if (n < 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerCompressData() FmtLibPdfFlateCompEnd err.\n");
        return n;
    }
    target->used += n;
    m.flate.state = 0;
    return 0;
}

// Works like the compressor, with stream_state 1 for ready and 2 for running. The state must be 1
// before the first piece, or the cipher is not started.
int FmtLibPdfMakerEncryptData(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf,
                              const FMTLIBPdfMakerData* piece, int32_t objno, uint32_t data_type,
                              int more) {
    if (maker == nullptr || pbuf == nullptr || pbuf->buf == nullptr || piece == nullptr ||
        maker->enc.hdl == nullptr) {
        return FMTLIB_PDF_ERR_DATA;
    }
    FMTLIBPdfMakerParam& m = *maker;
    if (m.enc.stream_state == 1) {
        // The object number and data type count only at the start; the values passed with later
        // pieces of the same stream are not looked at.
        const FMTLIBPdfObjRef obj{objno, 0};
        const int r = FmtLibPdfEncEncryptStart(kind, m.enc.hdl, &obj, data_type);
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerEncryptData() FmtLibPdfEncEncryptStart err.\n");
            return r;
        }
        m.enc.stream_state = 2;
    }
    if (piece->length > 0) {
        const FMTLIBPdfBuffer room = free_part(*pbuf);
        const int n = FmtLibPdfEncEncryptProceed(kind, m.enc.hdl, &room, piece->data,
                                                 static_cast<int32_t>(piece->length));
        if (n < 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerEncryptData() FmtLibPdfEncEncryptProceed() err.\n");
            // Ends the cipher after a failure and returns to the ready state, while the error
            // handed back is that of the failed piece.
            const FMTLIBPdfBuffer rest = free_part(*pbuf);
            if (FmtLibPdfEncEncryptEnd(kind, m.enc.hdl, &rest) < 0) {
                MAKER_ERR(kind, "FmtLibPdfMakerEncryptData() FmtLibPdfEncEncryptEnd() err.\n");
            }
            m.enc.stream_state = 1;
            return n;
        }
        pbuf->used += n;
    }
    if (more != 0) return 0;
    // A block cipher such as AES can hold back an incomplete block, so the end of the data may
    // come out only here and needs room of its own.
    const FMTLIBPdfBuffer room = free_part(*pbuf);
    const int n = FmtLibPdfEncEncryptEnd(kind, m.enc.hdl, &room);
    // Set before the result is tested, so that even a failed end leaves the next object able to
    // start.
    m.enc.stream_state = 1;
    if (n < 0) {
        MAKER_ERR(kind, "FmtLibPdfMakerEncryptData() FmtLibPdfEncEncryptEnd err.\n");
        return n;
    }
    pbuf->used += n;
    return 0;
}

// Does the accounting for bytes already in the output buffer: it adds them to the signature digest
// and to the file size, and writes nothing itself.
int FmtLibPdfMakerOutPutData(int kind, FMTLIBPdfMakerParam* maker,
                             const FMTLIBPdfMakerData* written) {
    if (maker == nullptr || written == nullptr) return FMTLIB_PDF_ERR_DATA;
    FMTLIBPdfMakerParam& m = *maker;
    // Both switches must be 1, so parts of the file can be kept out of the digest by turning
    // digest_on off around them.
    if (m.sig.on == 1 && m.sig.digest_on == 1 && written->length > 0) {
        if (m.sig.hdl == nullptr) {
            MAKER_ERR(kind, "FmtLibPdfMakerDigestData() Data error(pparam->sig.hdl).\n");
            return FMTLIB_PDF_ERR_DATA;
        }
        const int r = FmtLibPdfSigAddDigest(kind, m.sig.hdl, written->data,
                                            static_cast<int32_t>(written->length));
        if (r != 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerDigestData() SecuLib FmtLibPdfSigAddDigest error.\n");
            return r;
        }
    }
    // Without count_on the file size stands still, and so do the offsets recorded for new objects.
    if (m.sig.count_on != 1) return 0;
    // Summed in 64 bits: the limit holds however large the batch.
    const uint64_t size = static_cast<uint64_t>(m.object.file_size) + written->length;
    // For example, 2147483600 + 100 = 2147483700 is above 2147483647 and is refused, with
    // file_size left at its old value.
    if (size > kMaxFileSize) {
        MAKER_ERR(kind, "FmtLibPdfMakerAddFileSize() File size error(file_size = %u).\n",
                  m.object.file_size);
        MAKER_ERR(kind, "FmtLibPdfMakerAddFileSize() File size error(max_size = %u).\n",
                  kMaxFileSize);
        return FMTLIB_PDF_ERR_FILE_SIZE;
    }
    m.object.file_size = static_cast<uint32_t>(size);
    return 0;
}

}  // extern "C"
