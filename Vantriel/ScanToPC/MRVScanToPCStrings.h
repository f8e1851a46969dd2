// Texts of the scan-to-PC window from the module's string tables.
#pragma once

#include <string>

// The text of `key` in `table` of the module's bundle ("" for the default table); `value` when
// it is missing, or the key itself when `value` is empty too.
std::string scanToPCLocalizedString(const std::string& key, const std::string& value,
                                    const std::string& table);
