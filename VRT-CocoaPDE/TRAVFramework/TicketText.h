// The forms in which a control's text goes into the print settings: plain, escaped byte by
// byte ("/" and the decimal value of each byte), or scrambled with the QTR key and Base64.
#pragma once

#include <string>
#include <string_view>

#include "VRT-CocoaPDE/TRAVFramework/ControlRecords.h"

namespace trav {

// The printer side reads a text beginning with "/" or holding an apostrophe, a comma or a
// backslash only in the escaped form.
bool NeedsTicketEscape(std::string_view text);
// "a,b" -> "/97/44/98": at most 1,020 characters for a 255-byte text.
std::string EscapeTicketText(std::string_view text);
// The text's UTF-8 bytes scrambled and Base64-encoded into `out`, zero-terminated; the empty
// text stays empty. False, with `out` zeroed, when scrambling fails or the Base64 form would
// pass 255 characters (a text of more than 189 bytes).
bool ScrambleTicketText(std::string_view text, TextBuffer out);

}  // namespace trav
