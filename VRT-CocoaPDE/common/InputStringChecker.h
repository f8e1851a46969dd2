// The formatter of the fax plug-in's text fields: refuses an edit that makes the text longer
// than the device takes, in UTF-16 units, or that holds a unit outside the field's ranges. It
// never rewrites the text.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/Formatter.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// Range lists: pairs (low, high) of inclusive UTF-16 unit ranges, ended by a low value of 0.
extern const std::uint16_t kSenderNameAcceptableRange[];
extern const std::uint16_t kAddressNameAcceptableRange[];
extern const std::uint16_t kPhoneNumberAcceptableRange[];
extern const std::uint16_t kPasswordAcceptableRange[];

class InputStringChecker : public platform::ui::Formatter {
public:
    void setMaxLength(std::uint64_t maxLength) { maxLength_ = maxLength; }
    // Replaces the accepted units by those of the list; a list beginning with 0 accepts none.
    void setAcceptableCodeRange(const std::uint16_t* ranges);
    // Also accepts each unit of at most U+00FF that the current locale classifies as a
    // printable character (0x20 to 0x7E in the C locale, U+00A0 to U+00FF as well in a UTF-8
    // one), as the address book's names do.
    void setAcceptsPrintableLatin1(bool accepts) { printableLatin1_ = accepts; }

    std::optional<std::string> stringForObjectValue(const std::string& value) const override {
        return value;
    }
    bool getObjectValue_forString_errorDescription(std::string* value, const std::string& text,
                                                   std::string* error) const override;
    bool isPartialStringValid_newEditingString_errorDescription(
        const std::string& partial, std::optional<std::string>* replacement,
        std::string* error) const override;

    // The edit check itself.
    bool accepts(const std::string& text) const;

private:
    std::uint64_t maxLength_ = std::numeric_limits<std::uint64_t>::max();
    // One flag per UTF-16 unit; none accepts every unit.
    std::unique_ptr<std::array<std::uint8_t, 65536>> acceptableCodeRange_;
    bool printableLatin1_ = false;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
