#include "VRT-CocoaPDE/common/InputStringChecker.h"

#include <cwctype>

#include "platform/text/Text.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

const std::uint16_t kSenderNameAcceptableRange[] = {0x0020, 0x007E, 0};
const std::uint16_t kAddressNameAcceptableRange[] = {0x0020, 0x007E, 0};
const std::uint16_t kPhoneNumberAcceptableRange[] = {'0', '9', '#', '#', '*', '*', '-',
                                                     '-', ':', ':', '=', '=', 0};
const std::uint16_t kPasswordAcceptableRange[] = {'0', '9', 0};

void InputStringChecker::setAcceptableCodeRange(const std::uint16_t* ranges) {
    if (!acceptableCodeRange_)
        acceptableCodeRange_ = std::make_unique<std::array<std::uint8_t, 65536>>();
    acceptableCodeRange_->fill(0);
    if (ranges == nullptr) return;
    for (const std::uint16_t* pair = ranges; pair[0] != 0; pair += 2) {
        for (std::uint32_t unit = pair[0]; unit <= pair[1]; ++unit)
            (*acceptableCodeRange_)[unit] = 1;
    }
}

bool InputStringChecker::getObjectValue_forString_errorDescription(std::string* value,
                                                                   const std::string& text,
                                                                   std::string*) const {
    if (value != nullptr) *value = text;
    return true;
}

bool InputStringChecker::isPartialStringValid_newEditingString_errorDescription(
    const std::string& partial, std::optional<std::string>*, std::string*) const {
    return accepts(partial);
}

bool InputStringChecker::accepts(const std::string& text) const {
    const std::u16string units = platform::text::utf16FromUtf8(text);
    if (units.size() > maxLength_) return false;
    if (!acceptableCodeRange_ || units.empty()) return true;
    for (char16_t unit : units) {
        if ((*acceptableCodeRange_)[unit] == 1) continue;
        if (printableLatin1_ && unit <= 0xFF && std::iswprint(static_cast<std::wint_t>(unit)) != 0)
            continue;
        return false;
    }
    return true;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
