// Fills a format text from a string table with arguments. The format is checked placeholder by
// placeholder against the arguments and never reaches printf: a placeholder whose argument is
// missing or of the wrong kind stays in the result as written.
//
// Placeholders: "%@" (any argument: a text as it is, a number in decimal), "%s" (a text),
// "%d" "%i" (signed), "%u" "%x" "%X" "%o" (unsigned view of an integer), "%c", "%f" "%e" "%g"
// (numbers), "%%"; with flags "-+ #0", a width, a precision, the sizes "h hh l ll q z j t" and
// positions "%2$@".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform::text {

class FormatArgument {
public:
    FormatArgument(std::string_view text) : value_(std::string(text)) {}
    FormatArgument(const char* text) : value_(std::string(text)) {}
    FormatArgument(const std::string& text) : value_(text) {}
    FormatArgument(int value) : value_(static_cast<std::int64_t>(value)) {}
    FormatArgument(long value) : value_(static_cast<std::int64_t>(value)) {}
    FormatArgument(long long value) : value_(static_cast<std::int64_t>(value)) {}
    FormatArgument(unsigned value) : value_(static_cast<std::uint64_t>(value)) {}
    FormatArgument(unsigned long value) : value_(static_cast<std::uint64_t>(value)) {}
    FormatArgument(unsigned long long value) : value_(static_cast<std::uint64_t>(value)) {}
    FormatArgument(double value) : value_(value) {}

    using Value = std::variant<std::string, std::int64_t, std::uint64_t, double>;
    const Value& value() const { return value_; }

private:
    Value value_;
};

std::string formatString(std::string_view format, std::span<const FormatArgument> arguments);

inline std::string formatString(std::string_view format,
                                std::initializer_list<FormatArgument> arguments) {
    return formatString(format,
                        std::span<const FormatArgument>(arguments.begin(), arguments.size()));
}

}  // namespace platform::text
