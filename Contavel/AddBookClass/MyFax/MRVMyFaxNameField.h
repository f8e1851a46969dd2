// What the two PC-fax file panels share: the name field's length limit and their help page.
#pragma once

#include <string>

namespace platform::ui {
class TextField;
}

// A typed name has at most 247 UTF-16 units.
inline constexpr std::size_t kMRVMyFaxNameLimit = 248;

// After an edit: a text under the limit becomes `lastAccepted`; a longer one is set back to
// `lastAccepted`, the insertion point at its end.
void mrvKeepMyFaxNameUnderLimit(platform::ui::TextField& field, std::string& lastAccepted);

// The help title page.
void mrvOpenMyFaxHelp();
