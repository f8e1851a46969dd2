// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/PPDTextEncoding.h"

#include <cups/ppd.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/text/Text.h"

namespace trav {
namespace {

// Owns one iconv descriptor for the length of a conversion, so each return path of convertText
// closes it. Copying is deleted because two owners would close the same descriptor twice.
class IconvHandle {
public:
    // iconv_open takes the target encoding first, hence the swapped order. Callers of this class
    // pass source, then target.
    IconvHandle(const char* from, const char* to) : handle_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open reports failure as the value -1 cast to iconv_t, not as null, so a null test
    // would miss it.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

// The charset libcups decoded a translation text from, for a LanguageEncoding value; none when
// it keeps the file's bytes as they are.
const char* libcupsCharset(const char* languageEncoding) {
    // A missing value means Latin-1 here but Mac Roman in encodingForLanguageEncoding.
    // DecodePPDText relies on that difference to notice that such a text must be read again.
    if (languageEncoding == nullptr) return "ISO-8859-1";
    struct Known {
        const char* value;
        const char* charset;
    };
    static constexpr Known kKnown[] = {
        {"ISOLatin1", "ISO-8859-1"}, {"ISOLatin2", "ISO-8859-2"},  {"ISOLatin5", "ISO-8859-9"},
        {"JIS83-RKSJ", "SHIFT_JIS"}, {"MacStandard", "MACINTOSH"}, {"WindowsANSI", "CP1252"},
    };
    for (const Known& known : kKnown) {
        if (std::strcmp(known.value, languageEncoding) == 0) return known.charset;
    }
    return nullptr;
}

const char* languageEncodingOf(ppd_file_s* ppd) {
    // libcups reports "UTF-8" in lang_encoding once it has decoded the texts; the attribute
    // keeps what the file says.
    ppd_attr_t* attr = ppd != nullptr ? ppdFindAttr(ppd, "LanguageEncoding", nullptr) : nullptr;
    return attr != nullptr ? attr->value : nullptr;
}

}  // namespace

PPDTextEncoding encodingForLanguageEncoding(const char* value) {
    if (value == nullptr) return PPDTextEncoding::MacRoman;
    const std::string_view text(value);
    if (text == kISOLatin1) return PPDTextEncoding::ISOLatin1;
    if (text == kWindowsANSI) return PPDTextEncoding::WindowsLatin1;
    if (text == kJIS83_RKSJ) return PPDTextEncoding::MacJapanese;
    if (text == kUTF_8 || text == kUTF8) return PPDTextEncoding::UTF8;
    return PPDTextEncoding::MacRoman;
}

const char* iconvName(PPDTextEncoding encoding) {
    switch (encoding) {
        case PPDTextEncoding::ISOLatin1:
            return "ISO-8859-1";
        case PPDTextEncoding::WindowsLatin1:
            return "CP1252";
        case PPDTextEncoding::MacJapanese:
            return "SHIFT_JIS";
        case PPDTextEncoding::UTF8:
            return "UTF-8";
        case PPDTextEncoding::MacRoman:
            break;
    }
    return "MACINTOSH";
}

std::optional<std::string> convertText(std::string_view text, const char* from, const char* to) {
    IconvHandle converter(from, to);
    if (!converter.valid()) return std::nullopt;
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    // Converts in pieces of up to 1024 bytes. Once the input is used up, a call with null input
    // flushes any closing shift sequence, and the loop ends when such a call writes nothing. Empty
    // text goes straight to the flush and returns an empty string, not none.
    while (true) {
        char* at = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = inLeft > 0
                                     ? iconv(converter.get(), &in, &inLeft, &at, &outLeft)
                                     : iconv(converter.get(), nullptr, nullptr, &at, &outLeft);
        out.append(buffer, static_cast<std::size_t>(at - buffer));
        if (done != static_cast<std::size_t>(-1)) {
            if (inLeft == 0 && at == buffer) return out;
            continue;
        }
        // E2BIG only says the buffer is full: its bytes are already appended and iconv has
        // advanced in and inLeft, so the next round carries on. An invalid, unconvertible or
        // cut-off sequence drops the whole result.
        if (errno != E2BIG) return std::nullopt;
    }
}

void GetCFStringEncodingFromPPD(ppd_file_s* ppd, PPDTextEncoding* encoding) {
    if (encoding == nullptr) return;
    *encoding = encodingForLanguageEncoding(languageEncodingOf(ppd));
}

std::string DecodePPDText(ppd_file_s* ppd, const char* text) {
    if (text == nullptr) return std::string();
    const char* languageEncoding = languageEncodingOf(ppd);
    const char* ours = iconvName(encodingForLanguageEncoding(languageEncoding));
    const char* cups = libcupsCharset(languageEncoding);
    // Shift_JIS stands for Mac Japanese on both sides.
    if (cups != nullptr && std::strcmp(cups, ours) == 0) return text;
    // With no libcups charset the bytes are still those of the file, and here they are UTF-8
    // already.
    if (cups == nullptr && std::strcmp(ours, "UTF-8") == 0) return text;
    std::optional<std::string> bytes(text);
    // Undoes the libcups decoding to get the file's bytes back. Without a LanguageEncoding, byte
    // 0x8E was read as Latin-1 and arrived as C2 8E; this step returns 0x8E, and reading that as
    // Mac Roman gives C3 A9, an e with acute accent.
    if (cups != nullptr) bytes = convertText(text, "UTF-8", cups);
    std::optional<std::string> decoded;
    if (bytes) decoded = convertText(*bytes, ours, "UTF-8");
    if (decoded) return *decoded;
    // When either conversion fails, the text is passed on as it came if it is valid UTF-8, else
    // dropped, so callers get valid UTF-8 or an empty string from this path.
    return platform::text::isValidUtf8(text) ? std::string(text) : std::string();
}

}  // namespace trav
