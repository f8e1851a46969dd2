// A formatter that takes the characters "0" to "9" only, of any length.
#pragma once

#include "platform/ui/controls/Formatter.h"

class MRVLimitingToDigitsFormatter : public platform::ui::Formatter {
public:
    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;
    bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const override;
};
