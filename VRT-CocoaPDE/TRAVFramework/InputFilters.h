// The input filters of the plug-ins' text fields: which characters a text may hold, by the
// ranges of a filter, walked by composed character sequences (a base character with its
// combining marks, a surrogate pair).
#pragma once

#include <string_view>

#include "VRT-CocoaPDE/TRAVFramework/IniDataRecords.h"
#include "VRT-CocoaPDE/TRAVFramework/TextWidth.h"

namespace trav {

// The empty text passes. A sequence of one unit passes when the unit is in one of the character
// filter's ranges; a longer one only when it ends with the half-width voiced or semi-voiced
// sound mark and every unit before that is in a range. A filter with no range refuses every
// non-empty text.
bool validateInput(std::string_view text, const TextEditFilterData& filter);
// The unit lies in one of the filter's ranges; false without a unit or for a count of 0 or less.
bool ISWordValid(const UniChar* unit, const InputFilterData& filter);
// Every UTF-16 unit of the text lies in one of the character filter's ranges; true for "".
bool validateInputForUTF8(std::string_view text, const TextEditFilterData& filter);
// ISWordValid against a filter of the permitted space characters.
bool ISWordSpace(const UniChar* unit, const InputFilterData& filter);
// Every unit is U+0020 or U+3000 (ideographic space); true for "".
bool IsAllSpace(std::string_view text);
// For a UTF-16 location: the location itself when a sequence begins there, the end of the
// sequence it falls inside otherwise; 0 for 0 and the text's length past its end.
int getOldLocationlength(std::string_view text, int location);

}  // namespace trav
