// A Type 1 font program as a FontFile stream embeds it (clear text, binary encrypted part,
// trailer of zeros and cleartomark, as Debian's .t1 files hold it), with the three parts'
// lengths and the font's name and bounding box.
#pragma once

#include <cstdint>

namespace fmtlib_pdf_font {

// A program larger than this is refused: it must fit the writers' output buffers.
constexpr uint32_t kMaxProgram = 1u << 20;
constexpr int kMaxName = 64;

struct Type1Program {
    const uint8_t* data;
    uint32_t size;
    uint32_t length[3];  // /Length1 (clear text), /Length2 (binary), /Length3 (trailer)
    char name[kMaxName];
    int32_t bbox[4];
};

// False when the bytes are not a whole program with /FontName and /FontBBox.
bool parse_type1(const uint8_t* data, uint32_t length, Type1Program* out);

// Whether a file asking for PDF/A-1b may claim it: an sRGB output intent with its profile, no
// encryption, and every font of its text layers embedded (the CJK fonts never are).
bool pdfa_claim_holds(uint32_t colour_space, uint32_t icc_length, bool encrypted,
                      bool single_byte_text, bool two_byte_text, uint32_t font_length);

}  // namespace fmtlib_pdf_font
