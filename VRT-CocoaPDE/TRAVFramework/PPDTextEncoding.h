// The text encoding a PPD names in its LanguageEncoding, and conversions between it and UTF-8
// through iconv(3).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ppd_file_s;

namespace trav {

enum class PPDTextEncoding { MacRoman, ISOLatin1, WindowsLatin1, MacJapanese, UTF8 };

inline constexpr std::string_view kISOLatin1 = "ISOLatin1";
inline constexpr std::string_view kWindowsANSI = "WindowsANSI";
inline constexpr std::string_view kJIS83_RKSJ = "JIS83-RKSJ";
inline constexpr std::string_view kUTF_8 = "UTF-8";
inline constexpr std::string_view kUTF8 = "UTF8";

// Mac Roman for a missing or unknown value.
PPDTextEncoding encodingForLanguageEncoding(const char* value);
// The iconv name. glibc has no Mac Japanese converter: its JIS X 0208 base, Shift_JIS, stands in.
const char* iconvName(PPDTextEncoding encoding);

// The text converted between two iconv encodings; none when a byte or character cannot be
// converted or the encodings are unknown.
std::optional<std::string> convertText(std::string_view text, const char* from, const char* to);

// Mac Roman when the PPD is absent.
void GetCFStringEncodingFromPPD(ppd_file_s* ppd, PPDTextEncoding* encoding);

// A translation text of the PPD (an option's or choice's), read in the PPD's encoding, as UTF-8.
// libcups decodes translation texts itself by the encodings it knows; where its choice differs
// from the PPD encoding above, the file's bytes are recovered and read again.
std::string DecodePPDText(ppd_file_s* ppd, const char* text);

}  // namespace trav
