// Text of the command line as the storages' UTF-16 attribute fields.

#include "tools/kel-doc/kel_doc_commands.h"

namespace kel_doc {

// UTF-8 as UTF-16 code units; false for malformed text or more than units - 1 units.
bool to_utf16(const std::string& text, std::uint16_t* out, std::size_t units) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80             ? 0
                          : (c & 0xE0) == 0xC0 ? 1
                          : (c & 0xF0) == 0xE0 ? 2
                          : (c & 0xF8) == 0xF0 ? 3
                                               : -1;
        if (extra < 0 || i + extra >= text.size()) return false;
        std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        const std::size_t need = cp >= 0x10000 ? 2 : 1;
        if (n + need >= units) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[n++] = static_cast<std::uint16_t>(0xD800 | (cp >> 10));
            out[n++] = static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF));
        } else {
            out[n++] = static_cast<std::uint16_t>(cp);
        }
    }
    return true;
}

}  // namespace kel_doc
