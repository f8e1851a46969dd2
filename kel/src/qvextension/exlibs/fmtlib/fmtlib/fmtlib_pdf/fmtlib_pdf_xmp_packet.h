// The XMP packet of a PDF/A-1b file, built the same way by the plain and the linearized writer.
#pragma once

#include <cstddef>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"

namespace fmtlib_pdf_xmp {

struct PacketTexts {
    const char* creator;
    const char* date;  // the ISO date
    // UTF-8 forms of author, keywords, title and subject, in FMTLIB_PDF_META_* order; null:
    // the field is absent and its block is left out.
    const char* text[FMTLIB_PDF_META_TEXTS];
    // The plain writer indents the end tag of dc:creator, the linearized writer does not.
    bool indented_creator_end;
    // The PDF/A identification; left out where the file cannot keep the claim.
    bool claim;
};

// Writes the packet into `area` when it fits `room` bytes and returns its size either way, so
// a null area only measures. The creator, the date and the texts are written with "&", "<" and
// ">" as XML's predefined entities.
std::size_t build_packet(const PacketTexts& texts, char* area, std::size_t room);

}  // namespace fmtlib_pdf_xmp
