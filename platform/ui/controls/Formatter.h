// A formatter of a text field: sees the whole proposed text of every edit and may refuse it or
// change it, and converts between the finished text and the field's value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform::ui {

struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

class Formatter {
public:
    virtual ~Formatter() = default;
    virtual std::optional<std::string> stringForObjectValue(const std::string& value) const {
        return value;
    }
    virtual bool getObjectValue_forString_errorDescription(std::string* value,
                                                           const std::string& text,
                                                           std::string* error) const {
        (void)error;
        if (value != nullptr) *value = text;
        return true;
    }
    // The short form: `replacement` may take a text to show in place of the refused one.
    virtual bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const {
        (void)partial, (void)replacement, (void)error;
        return true;
    }
    // The long form the field asks while typing and pasting; `partial` and `selection` may be
    // changed in place. By default it asks the short form.
    virtual bool
    isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
        std::string& partial, TextRange& selection, const std::string& original,
        TextRange originalSelection, std::string* error) const;
};

}  // namespace platform::ui
