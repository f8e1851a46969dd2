// The application's texts: titles from the main bundle's table "UI", messages from its default
// table.
#pragma once

#include <string>
#include <string_view>

// The text of `key` in the table "UI"; `fallback` when the table or the key is missing.
std::string setupUIString(std::string_view key, std::string_view fallback);
// The text of `key` in the default table; the key itself when it is not translated.
std::string setupMessage(std::string_view key);
