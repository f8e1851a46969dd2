// The cross-reference table: one subsection from object 0, 20-byte entries, offsets beyond
// the first block read back from the xref work file.
#include <cstdio>
#include <cstring>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker_internal.h"

namespace {

using namespace fmtlib_pdf_maker;

constexpr int32_t kBlock = FMTLIB_PDF_MAKER_XREF_BLOCK;
constexpr int32_t kBlockBytes = kBlock * static_cast<int32_t>(sizeof(uint32_t));

bool spills(const FMTLIBPdfMakerParam& m) { return m.object.count > kBlock; }

// "xref", the subsection head and entry 0; a table beyond one block sends its last, partly
// filled block to the work file so that every block is read back from there.
int put_head(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf) {
    m.object.startxref = m.object.file_size + static_cast<uint32_t>(m.sig.dic_size) +
                         static_cast<uint32_t>(m.sig.tail_length);
    int r = put_line(kind, m, pbuf, 0, "xref\n0 %d\n0000000000 65535 f\r\n", m.object.count + 1);
    if (r != 0 || !spills(m)) return r;
    const int32_t held = m.object.count % kBlock;
    const int32_t offsets = held == 0 ? kBlock : held;
    r = FmtLibPdfDiskWrite(kind, m.object.xref_disk, m.object.xref_tbl,
                           offsets * static_cast<int32_t>(sizeof(uint32_t)));
    return r < 0 ? r : 0;
}

// The next block of offsets from the work file into the table.
int read_block(int kind, FMTLIBPdfMakerParam& m) {
    std::memset(m.object.xref_tbl, 0, kBlockBytes);
    const int n = FmtLibPdfDiskRead(kind, m.object.xref_disk, m.object.xref_tbl, kBlockBytes);
    return n < 0 ? n : 0;
}

int put_entries(int kind, FMTLIBPdfMakerParam& m, FMTLIBPdfOutBuf* pbuf, int32_t from) {
    for (int32_t i = from; i < m.object.count; ++i) {
        if (room_low(*pbuf)) {
            m.resume = i;
            return FMTLIB_PDF_MAKER_MORE;
        }
        // A block is read when its first entry is due (a resumed call stops before that).
        if (spills(m) && i % kBlock == 0) {
            const int r = read_block(kind, m);
            if (r != 0) return r;
        }
        const uint32_t offset = m.object.xref_tbl[i % kBlock];
        const int r = put_line(kind, m, pbuf, 0, "%010ld 00000 %c\r\n", static_cast<long>(offset),
                               offset != 0 ? 'n' : 'f');
        if (r != 0) return r;
    }
    return spills(m) ? FmtLibPdfDiskDelete(kind, m.object.xref_disk) : 0;
}

}  // namespace

extern "C" {

int FmtLibPdfMakerFileXref(int kind, FMTLIBPdfMakerParam* maker, FMTLIBPdfOutBuf* pbuf) {
    const int checked = check_step(kind, maker, pbuf, "FmtLibPdfMakerFileXref", true);
    if (checked != 0) return checked;
    FMTLIBPdfMakerParam& m = *maker;
    if (m.sig.on == 1 && m.sig.xref_left > 0) return copy_pending(kind, m, pbuf, &m.sig.xref_left);
    int32_t from = m.resume;
    if (from < 0) {
        if (m.object.xref_tbl[0] == 0) {
            MAKER_ERR(kind, "FmtLibPdfMakerFileXref() Sequence(No data in PDF file).\n");
            return FMTLIB_PDF_ERR_STATUS;
        }
        const int r = put_head(kind, m, pbuf);
        if (r != 0) return r;
        from = 0;
    }
    m.resume = -1;
    const int r = put_entries(kind, m, pbuf, from);
    if (r != 0) return r;
    m.object.xref_tbl[0] = 0;
    return 0;
}

}  // extern "C"
