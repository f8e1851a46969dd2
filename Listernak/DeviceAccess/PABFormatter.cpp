/*
 * Writes the start of a dump line, leaving the value and line end to the caller.
 */
#include "Listernak/DeviceAccess/PABFormatter.h"

#include <iomanip>
#include <string>

namespace PAB {

void Formatter::Title(std::string_view title) {
    out_ << std::string(static_cast<std::size_t>(indent_), ' ') << title << '\n';
}

void Formatter::StartLine(std::string_view label) {
    // Width 20 at indentation 4 pads to 16; a longer label is printed whole.
    const int labelWidth = width_ > indent_ ? width_ - indent_ : 0;
    out_ << std::string(static_cast<std::size_t>(indent_), ' ') << std::left
         << std::setw(labelWidth) << label << std::right << ": ";
}

}  // namespace PAB
