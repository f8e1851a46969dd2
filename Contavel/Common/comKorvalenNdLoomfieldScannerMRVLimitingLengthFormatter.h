// A text field formatter that holds the text to a size: UTF-8 bytes (every field of the editor)
// or UTF-16 units. Over-long input is trimmed by whole user-perceived characters, just before
// the insertion point, rather than refused; a field that is already full takes nothing more.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/controls/Formatter.h"

class comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter : public platform::ui::Formatter {
public:
    // `isCheckLenWithUTF` false: the limit counts UTF-8 bytes; true: UTF-16 units.
    comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter(std::int32_t limit,
                                                            bool isCheckLenWithUTF);
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter>
    formatterWithLimit_isCheckLen(std::int32_t limit, bool isCheckLenWithUTF);

    std::int32_t limit() const { return limit_; }
    bool isCheckLenWithUTF() const { return isCheckLenWithUTF_; }

    std::optional<std::string> stringForObjectValue(const std::string& value) const override;
    // An over-long finished text is refused; the log says by how much, never what.
    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;
    // Refused with `replacement` set to what fits of the text.
    bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const override;
    // Refused silently when the field was full; otherwise refused with `partial` trimmed in
    // place before the insertion point, or cut at its end.
    bool
    isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
        std::string& partial, platform::ui::TextRange& selection, const std::string& original,
        platform::ui::TextRange originalSelection, std::string* error) const override;

    // The longest run of whole characters from the start that fits.
    std::string validString(const std::optional<std::string>& text) const;

protected:
    // Bytes or units, as the formatter counts.
    std::size_t sizeOf(std::string_view text) const;
    bool fits(std::string_view text) const;

private:
    enum class Trim { Fitted, Refused, ReachedStart };
    // Removes characters before the insertion point (`units` in UTF-16 units) until the text
    // fits; Refused when a character cannot be removed there.
    Trim trimBeforeInsertionPoint(std::string& working, platform::ui::TextRange& units) const;
    void cutAtEnd(std::string& partial, platform::ui::TextRange& units) const;

    std::int32_t limit_;
    bool isCheckLenWithUTF_;
};
