/*
 * Turns option text into numbers with strtoul and strtoull, using their end pointer to notice
 * characters left over.
 */
#include "tools/device-emulator/OptionValues.h"

#include <cerrno>
#include <cstdlib>

namespace device_emulator {

bool parseHexBytes(const std::string& text, std::vector<std::uint8_t>& out) {
    if (text.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

bool parseUnsignedValue(const char* text, unsigned long long max, unsigned long long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text, &end, 0);
    // Empty text leaves end at text and is refused. Overflow shows only in errno, hence the
    // clearing above. out is written even when the result is false.
    return end != text && *end == '\0' && errno == 0 && out <= max && text[0] != '-';
}

}  // namespace device_emulator
