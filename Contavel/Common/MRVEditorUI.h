// What the editor's panels share: their titles from the string table "UI" and their warning
// alerts with the shared button titles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window/Alert.h"
#include "platform/ui/window/ModalResponse.h"

// The text of `key` in the main bundle's table "UI"; `fallback` when it has none.
std::string mrvUIString(std::string_view key, std::string_view fallback);

// A warning alert with these buttons, to be run or shown as a sheet.
platform::ui::Alert mrvWarningAlert(const std::string& message, const std::string& informative,
                                    const std::vector<std::string>& buttons);

// The same alert with the information icon: for news of a finished command, not a problem.
platform::ui::Alert mrvInfoAlert(const std::string& message, const std::string& informative,
                                 const std::vector<std::string>& buttons);

// An application-modal warning alert; answers the code of the button pressed (1000 for the
// first).
platform::ui::ModalResponse mrvRunWarningAlert(const std::string& message,
                                               const std::string& informative,
                                               const std::vector<std::string>& buttons);

// The text of `key` in the main bundle's default table; empty when it has none.
std::string mrvMessageText(std::string_view key);
