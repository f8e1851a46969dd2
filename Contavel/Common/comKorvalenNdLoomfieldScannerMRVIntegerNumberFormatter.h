// A formatter of digit-only number fields (ports, seconds, counts): at most `limit` UTF-16
// units, Unicode decimal digits only, optionally empty. The value stays the text ("080" is not
// the number 80).
#pragma once

#include <memory>

#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"

class comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter
    : public comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter {
public:
    // Byte counting in the base, `allowEmpty` on.
    explicit comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter(std::int32_t maxLength);
    static std::unique_ptr<comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter>
    formatterWithMaxLength(std::int32_t maxLength);

    bool allowEmpty() const { return allowEmpty_; }
    void setAllowEmpty(bool allow) { allowEmpty_ = allow; }

    std::string stringForNumber(std::int64_t number) const { return std::to_string(number); }
    // A 32-bit integer scanned from the start; the value is then the whole text.
    bool getObject_forString(std::string* value, const std::string& text) const;
    // Decimal digits only, and an integer scans from it; false for the empty text.
    bool canConvertString(const std::string& text) const;

    std::optional<std::string> stringForObjectValue(const std::string& value) const override;
    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;
    bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const override;
    bool
    isPartialStringValid_proposedSelectedRange_originalString_originalSelectedRange_errorDescription(
        std::string& partial, platform::ui::TextRange& selection, const std::string& original,
        platform::ui::TextRange originalSelection, std::string* error) const override;

private:
    // The first `limit` UTF-16 units of the text.
    std::string cutToLimit(const std::string& text) const;

    bool allowEmpty_ = true;
};
