/*
 * Builds the result by walking the format once: plain characters are copied, and each '%' is
 * parsed into a Placeholder, matched with an argument and printed. Flags, numbers and conversions
 * are checked while parsing, and directiveFor writes a fresh directive from the parsed fields, so
 * snprintf gets a directive and a value whose types agree. An empty optional carries a refusal
 * outwards: from parsePlaceholder it means a malformed placeholder, from formatOne an argument of
 * the wrong kind. The running state is the index of the next argument, kept in formatString.
 */
#include "platform/text/StringFormat.h"

#include <cstdio>
#include <optional>

namespace platform::text {
namespace {

// Widths and precisions above this are refused rather than padded.
constexpr int kMaxWidth = 1024;

enum class Size { Int, Char, Short, Long };

// A width or precision of -1 means none was written, which differs from 0: "%.0f" prints no
// decimals, "%f" prints six.
struct Placeholder {
    std::size_t length = 0;  // bytes of the placeholder in the format
    int position = 0;        // explicit "%n$" position, 0 for the next argument
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::Int;
    char conversion = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves i past the digits on success. For a value above kMaxWidth it stops with i still on the
// digit that went over, which lets parsePlaceholder tell a too large precision from an absent one.
std::optional<int> readNumber(std::string_view text, std::size_t& i) {
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    int value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kMaxWidth) return std::nullopt;
    }
    return value;
}

// A second 'h' turns Short into Char. The other letters all give the 64-bit Long, so "l" and "ll"
// read alike.
Size readSize(std::string_view text, std::size_t& i) {
    Size size = Size::Int;
    while (i < text.size()) {
        const char c = text[i];
        if (c == 'h') {
            size = (size == Size::Short) ? Size::Char : Size::Short;
        } else if (c == 'l' || c == 'q' || c == 'z' || c == 'j' || c == 't' || c == 'L') {
            size = Size::Long;
        } else {
            break;
        }
        ++i;
    }
    return size;
}

// Parses the placeholder that starts at format[start] == '%'; none when it is malformed.
std::optional<Placeholder> parsePlaceholder(std::string_view format, std::size_t start) {
    Placeholder p;
    std::size_t i = start + 1;
    std::size_t save = i;
    // Digits are a position only when '$' follows. Otherwise the scan goes back, because they may
    // be flags and a width: in "%03d" the 0 has to be read as a flag and the 3 as the width.
    if (auto n = readNumber(format, i); n && i < format.size() && format[i] == '$' && *n > 0) {
        p.position = *n;
        ++i;
    } else {
        i = save;
    }
    while (i < format.size() &&
           std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) {
        // The apostrophe is accepted but not passed on, so digits are not grouped.
        if (format[i] != '\'') p.flags.push_back(format[i]);
        ++i;
    }
    if (i < format.size() && isDigit(format[i])) {
        auto w = readNumber(format, i);
        if (!w) return std::nullopt;
        p.width = *w;
    }
    if (i < format.size() && format[i] == '.') {
        ++i;
        // A '.' without digits means precision 0, as in printf.
        p.precision = readNumber(format, i).value_or(0);
        if (i < format.size() && isDigit(format[i])) return std::nullopt;  // too large
    }
    p.size = readSize(format, i);
    if (i >= format.size()) return std::nullopt;
    p.conversion = format[i];
    // '*', 'n' and 'p' are not in this list, so a directive cannot make snprintf read a second
    // argument or write through a pointer.
    if (std::string_view("@sdiuxXocCfFeEgGD%U").find(p.conversion) == std::string_view::npos) {
        return std::nullopt;
    }
    p.length = i + 1 - start;
    return p;
}

// A printf conversion built only from checked parts, for one value.
std::string directiveFor(const Placeholder& p, std::string_view lengthAndConversion) {
    std::string directive = "%" + p.flags;
    if (p.width >= 0) directive += std::to_string(p.width);
    if (p.precision >= 0) {
        directive += '.';
        directive += std::to_string(p.precision);
    }
    directive += lengthAndConversion;
    return directive;
}

// T must be the type the directive's conversion reads. The buffer has room for the longest number:
// a double under "%f" has up to 309 digits before the point and at most 1024 after it. Copying by
// count keeps a zero byte printed by "%c".
template <typename T>
std::string printOne(const std::string& directive, T value) {
    char buffer[kMaxWidth * 2 + 64];
    const int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (n < 0) return {};
    return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Precision cuts before width pads, both counted in bytes: "%5.2s" with "abc" gives three spaces
// and "ab". The padding is spaces even under the flag '0'.
std::string padded(const Placeholder& p, std::string text) {
    if (p.precision >= 0 && text.size() > static_cast<std::size_t>(p.precision)) {
        text.resize(static_cast<std::size_t>(p.precision));
    }
    if (p.width < 0 || text.size() >= static_cast<std::size_t>(p.width)) return text;
    const std::string pad(static_cast<std::size_t>(p.width) - text.size(), ' ');
    return p.flags.find('-') != std::string::npos ? text + pad : pad + text;
}

// An unsigned value keeps its bits in the signed type, so narrowUnsigned gets the same number
// back. A text or a double gives none.
std::optional<std::int64_t> asInteger(const FormatArgument::Value& v) {
    if (const auto* s = std::get_if<std::int64_t>(&v)) return *s;
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

// Narrows the way a C vararg of that size would be read.
std::int64_t narrowSigned(std::int64_t v, Size size) {
    // For example, 200 under "%hhd" becomes -56, and 4294967295 under "%d" becomes -1.
    switch (size) {
        case Size::Char:
            return static_cast<signed char>(v);
        case Size::Short:
            return static_cast<short>(v);
        case Size::Int:
            return static_cast<std::int32_t>(v);
        case Size::Long:
            return v;
    }
    return v;
}

// Negative values wrap: -1 gives 255 for "hh", 65535 for "h" and 4294967295 without a size.
std::uint64_t narrowUnsigned(std::int64_t v, Size size) {
    const auto u = static_cast<std::uint64_t>(v);
    switch (size) {
        case Size::Char:
            return static_cast<unsigned char>(u);
        case Size::Short:
            return static_cast<unsigned short>(u);
        case Size::Int:
            return static_cast<std::uint32_t>(u);
        case Size::Long:
            return u;
    }
    return u;
}

// Apart from characters, the value is first narrowed to the size the format asked for and then
// printed with "ll", so the directive always matches the 64-bit type passed.
std::optional<std::string> formatInteger(const Placeholder& p, const FormatArgument::Value& v) {
    const auto integer = asInteger(v);
    if (!integer) return std::nullopt;
    switch (p.conversion) {
        case 'd':
        case 'i':
        case 'D':
            return printOne(directiveFor(p, "lld"),
                            static_cast<long long>(narrowSigned(*integer, p.size)));
        case 'c':
        case 'C': {
            const std::string directive = directiveFor(p, "c");
            return printOne(directive, static_cast<int>(static_cast<unsigned char>(*integer)));
        }
        default: {
            const char conversion[] = {'l', 'l', p.conversion == 'U' ? 'u' : p.conversion, '\0'};
            return printOne(directiveFor(p, conversion),
                            static_cast<unsigned long long>(narrowUnsigned(*integer, p.size)));
        }
    }
}

// Kinds convert one way only: the floating conversions also take an integer, while a double under
// "%d" gives none.
std::optional<std::string> formatOne(const Placeholder& p, const FormatArgument::Value& v) {
    switch (p.conversion) {
        case '@':
            if (const auto* s = std::get_if<std::string>(&v)) return padded(p, *s);
            if (const auto* d = std::get_if<double>(&v)) return padded(p, printOne("%g", *d));
            // Text and double were handled above, so an integer is left and the fallback 0 is not
            // used.
            return padded(p, std::to_string(asInteger(v).value_or(0)));
        case 's':
            if (const auto* s = std::get_if<std::string>(&v)) return padded(p, *s);
            return std::nullopt;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            const char conversion[] = {p.conversion, '\0'};
            if (const auto* d = std::get_if<double>(&v))
                return printOne(directiveFor(p, conversion), *d);
            if (auto i = asInteger(v))
                return printOne(directiveFor(p, conversion), static_cast<double>(*i));
            return std::nullopt;
        }
        default:
            return formatInteger(p, v);
    }
}

}  // namespace

std::string formatString(std::string_view format, std::span<const FormatArgument> arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            out.push_back(format[i++]);
            continue;
        }
        const auto p = parsePlaceholder(format, i);
        // Only the '%' is copied. The characters after it are scanned again, so a well-formed
        // placeholder further on is still filled.
        if (!p) {
            out.push_back(format[i++]);
            continue;
        }
        if (p->conversion == '%') {
            out.push_back('%');
            i += p->length;
            continue;
        }
        const std::size_t index =
            p->position > 0 ? static_cast<std::size_t>(p->position - 1) : next;
        std::optional<std::string> filled;
        if (index < arguments.size()) filled = formatOne(*p, arguments[index].value());
        if (filled) {
            out += *filled;
            // An explicit position moves the running index too: after "%2$@" a plain "%@" takes
            // the third argument. A placeholder left as written uses up nothing, so the next one
            // tries the same argument.
            next = index + 1;
        } else {
            out.append(format.substr(i, p->length));
        }
        i += p->length;
    }
    return out;
}

}  // namespace platform::text
