/*
 * Decides whether a text needs the escaped form, writes that form, or scrambles the text and
 * encodes the result as Base64 into a fixed block.
 */
#include "VRT-CocoaPDE/TRAVFramework/TicketText.h"

#include <array>
#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "QTRLib/library/qtrenclib.h"

namespace trav {

bool NeedsTicketEscape(std::string_view text) {
    if (!text.empty() && text.front() == '/') return true;
    return text.find_first_of("',\\") != std::string_view::npos;
}

std::string EscapeTicketText(std::string_view text) {
    std::string escaped;
    // A byte takes four characters at most, as in "/255".
    escaped.reserve(text.size() * 4);
    for (const char byte : text) {
        escaped.push_back('/');
        // Without the unsigned cast, bytes from 0x80 up could turn negative; "é" gives "/195/169".
        escaped += std::to_string(static_cast<unsigned char>(byte));
    }
    return escaped;
}

bool ScrambleTicketText(std::string_view text, TextBuffer out) {
    // Zeroing first gives the empty text its result and leaves the block empty if a later step
    // fails.
    std::memset(out.data(), 0, out.size());
    if (text.empty()) return true;
    // The whole UTF-8 text is scrambled: its width (which counts "é" as 1) would cut it.
    if (text.size() >= out.size()) return false;
    std::array<unsigned char, kTextBlockSize - 1> scrambled{};
    const mfp::WipeOnExit wipeScrambled(scrambled);
    std::int32_t scrambledLength = 0;
    if (QtrEncrypt(reinterpret_cast<const unsigned char*>(text.data()),
                   static_cast<std::int32_t>(text.size()), scrambled.data(), &scrambledLength,
                   static_cast<std::int32_t>(scrambled.size())) != QTR_OK) {
        return false;
    }
    std::int32_t encodedLength = 0;
    // The last byte is kept out of the encoder's reach, so it stays zero and ends the text.
    if (QtrBinToB64(scrambled.data(), scrambledLength, out.data(), &encodedLength,
                    static_cast<std::int32_t>(out.size() - 1)) != QTR_OK) {
        std::memset(out.data(), 0, out.size());
        return false;
    }
    return true;
}

}  // namespace trav
