// printf-style formatting into strings, with "%@" for any object's description. "%n" writes
// nothing and is dropped.
#include <cstdio>
#include <string>

#include "platform/cf/CFStringObject.h"

namespace {

enum class Size { None, Char, Short, Long, LongLong, SizeT, IntMax, PtrDiff, LongDouble };

// A width or precision of -1 means none was given, which keeps it apart from an explicit zero such
// as "%.0f".
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    Size size = Size::None;
    // Stays 0 when the format ends before a conversion character, and format() then stops.
    char conversion = 0;
};

// Reads flags, width, precision and size after '%'; `at` ends on the conversion character.
Spec parseSpec(const std::string& format, std::size_t& at, va_list& arguments) {
    Spec spec;
    // A leading zero is taken here as a flag, so "%05d" gives the flag "0" and width 5.
    while (at < format.size() && std::string_view("-+ #0'").find(format[at]) != std::string::npos) {
        spec.flags += format[at++];
    }
    if (at < format.size() && format[at] == '*') {
        // Star values are taken from the same list as the value to print and before it, width
        // first, then precision. Changing this order would hand later conversions the wrong
        // arguments.
        spec.width = va_arg(arguments, int);
        ++at;
    } else {
        for (; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at) {
            // The first digit replaces the -1 by 0 before it is added, so "12" goes from 1 to 12.
            spec.width = (spec.width < 0 ? 0 : spec.width) * 10 + (format[at] - '0');
            // Capping after each digit also keeps the next multiplication far from overflow,
            // however many digits follow.
            if (spec.width > 4096) spec.width = 4096;
        }
    }
    if (at < format.size() && format[at] == '.') {
        ++at;
        // A dot with no digits after it means precision 0, as in C.
        spec.precision = 0;
        if (at < format.size() && format[at] == '*') {
            spec.precision = va_arg(arguments, int);
            ++at;
        } else {
            for (; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at) {
                spec.precision = spec.precision * 10 + (format[at] - '0');
                if (spec.precision > 4096) spec.precision = 4096;
            }
        }
    }
    // Gives false at the end of the format, so the size tests below need no bounds check of their
    // own.
    const auto next = [&](char c) { return at < format.size() && format[at] == c; };
    if (next('h')) {
        ++at;
        // The comma expression steps over the second letter before it yields the size, so "hh" is
        // consumed whole.
        spec.size = next('h') ? (++at, Size::Char) : Size::Short;
    } else if (next('l')) {
        ++at;
        spec.size = next('l') ? (++at, Size::LongLong) : Size::Long;
    } else if (next('q')) {
        ++at, spec.size = Size::LongLong;
    } else if (next('z')) {
        ++at, spec.size = Size::SizeT;
    } else if (next('j')) {
        ++at, spec.size = Size::IntMax;
    } else if (next('t')) {
        ++at, spec.size = Size::PtrDiff;
    } else if (next('L')) {
        ++at, spec.size = Size::LongDouble;
    }
    // The position stays on the conversion character. The loop increment in format() moves past
    // it.
    spec.conversion = at < format.size() ? format[at] : 0;
    return spec;
}

// Builds a fresh specification with a length word chosen by the caller to match the type it reads,
// so "%qd" becomes "%lld".
std::string printfSpec(const Spec& spec, const char* size, char conversion) {
    std::string text = "%" + spec.flags;
    if (spec.width >= 0) text += std::to_string(spec.width);
    if (spec.precision >= 0) text += "." + std::to_string(spec.precision);
    return text + size + conversion;
}

// T must be the type that spec names. The specification is built at run time, so the compiler
// cannot check the two against each other.
template <class T>
void appendPrintf(std::string& out, const std::string& spec, T value) {
    char small[128];
    // snprintf returns the length the full output needs even when it had to cut it, which is how a
    // result too long for the small buffer is noticed.
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    // The extra byte holds the terminator that snprintf writes, and it is left out of the append.
    // The value can be printed twice because it was already taken from the argument list.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

// The type given to va_arg and the length word must change together. A wrong type here would also
// disturb the arguments read after it.
void appendSigned(std::string& out, const Spec& spec, va_list& arguments) {
    switch (spec.size) {
        case Size::Long:
            return appendPrintf(out, printfSpec(spec, "l", spec.conversion), va_arg(arguments, long));
        case Size::LongLong:
        case Size::IntMax:
            return appendPrintf(out, printfSpec(spec, "ll", spec.conversion),
                                va_arg(arguments, long long));
        case Size::SizeT:
        case Size::PtrDiff:
            return appendPrintf(out, printfSpec(spec, "l", spec.conversion), va_arg(arguments, long));
        // char and short arguments are promoted to int in a variadic call, so those sizes are read
        // as int too.
        default:
            return appendPrintf(out, printfSpec(spec, "", spec.conversion), va_arg(arguments, int));
    }
}

void appendUnsigned(std::string& out, const Spec& spec, va_list& arguments) {
    switch (spec.size) {
        case Size::Long:
        case Size::SizeT:
        case Size::PtrDiff:
            return appendPrintf(out, printfSpec(spec, "l", spec.conversion),
                                va_arg(arguments, unsigned long));
        case Size::LongLong:
        case Size::IntMax:
            return appendPrintf(out, printfSpec(spec, "ll", spec.conversion),
                                va_arg(arguments, unsigned long long));
        default:
            return appendPrintf(out, printfSpec(spec, "", spec.conversion),
                                va_arg(arguments, unsigned));
    }
}

// Applies precision, width and the minus flag by hand for text that is already built. "%-4s" with
// "ab" gives "ab" and two spaces.
void appendText(std::string& out, const Spec& spec, const std::string& text) {
    std::string_view shown(text);
    if (spec.precision >= 0 && shown.size() > static_cast<std::size_t>(spec.precision)) {
        shown = shown.substr(0, static_cast<std::size_t>(spec.precision));
    }
    // The sizes are compared before subtracting, because the unsigned difference would wrap for
    // text longer than the field.
    const std::size_t pad =
        spec.width > 0 && static_cast<std::size_t>(spec.width) > shown.size() ? spec.width - shown.size() : 0;
    const bool left = spec.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, ' ');
    out.append(shown);
    if (left) out.append(pad, ' ');
}

std::string describe(CFTypeRef object) {
    return object == nullptr ? std::string("(null)") : cfimpl::object(object)->describe();
}

// Reads up to the first zero unit, so the argument must be zero-terminated.
std::string utf16Argument(const UniChar* units) {
    if (units == nullptr) return "(null)";
    std::u16string text;
    for (; *units != 0; ++units) text.push_back(*units);
    return cfimpl::utf8FromUtf16Lossy(text);
}

// Each case has to take exactly the arguments its conversion stands for, or the rest of the list
// shifts.
void appendConversion(std::string& out, const Spec& spec, va_list& arguments) {
    switch (spec.conversion) {
        case '@':
            return appendText(out, spec, describe(va_arg(arguments, CFTypeRef)));
        case 'd':
        case 'i':
            return appendSigned(out, spec, arguments);
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            return appendUnsigned(out, spec, arguments);
        case 'c':
            return appendPrintf(out, printfSpec(spec, "", 'c'), va_arg(arguments, int));
        case 'C': {
            // The unit arrives promoted to int. It is converted on its own, so half of a surrogate
            // pair comes out as U+FFFD.
            const char16_t unit = static_cast<char16_t>(va_arg(arguments, int));
            return appendText(out, spec, cfimpl::utf8FromUtf16Lossy(std::u16string_view(&unit, 1)));
        }
        case 's': {
            const char* text = va_arg(arguments, const char*);
            return appendText(out, spec, text == nullptr ? "(null)" : text);
        }
        case 'S':
            return appendText(out, spec, utf16Argument(va_arg(arguments, const UniChar*)));
        case 'p':
            return appendPrintf(out, printfSpec(spec, "", 'p'), va_arg(arguments, void*));
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (spec.size == Size::LongDouble) {
                return appendPrintf(out, printfSpec(spec, "L", spec.conversion),
                                    va_arg(arguments, long double));
            }
            // A float argument is promoted to double in a variadic call, so double covers both.
            return appendPrintf(out, printfSpec(spec, "", spec.conversion),
                                va_arg(arguments, double));
        case 'n':
            (void)va_arg(arguments, void*);
            // The pointer is taken from the list to keep later arguments in step, but nothing is
            // stored through it.
            return;
        default:
            return;
    }
}

std::string format(const std::string& text, va_list arguments) {
    std::string out;
    va_list args;
    // Working on a copy leaves the caller's list where it was. It also gives a true va_list object
    // to pass by reference, which a parameter is not on platforms where the type is an array.
    va_copy(args, arguments);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        // A single '%' at the end of the format is dropped.
        if (++at >= text.size()) break;
        if (text[at] == '%') {
            out += '%';
            continue;
        }
        const Spec spec = parseSpec(text, at, args);
        // The format ended inside a specification. What was built before it is still returned.
        if (spec.conversion == 0) break;
        appendConversion(out, spec, args);
    }
    va_end(args);
    return out;
}

}  // namespace

using cfimpl::guarded;

extern "C" {

void CFStringAppendFormatAndArguments(CFMutableStringRef string, CFDictionaryRef,
                                      CFStringRef formatString, va_list arguments) {
    CFStringObject* s = cfimpl::mutableString(string);
    const CFStringObject* f = cfimpl::string(formatString);
    // mutableString gives null for an immutable string as well, so such a target is left as it is.
    if (s == nullptr || f == nullptr) return;
    cfimpl::guardedVoid([&] {
        // The whole output is built before the target changes, so a string can be formatted into
        // itself with "%@" and its old text is used.
        const std::string text = format(cfimpl::utf8FromUtf16Lossy(f->text), arguments);
        // If the output is not well-formed UTF-8, for instance through bytes from "%s", nothing is
        // appended.
        if (auto units = cfimpl::utf16FromUtf8(text)) s->text += *units;
    });
}

void CFStringAppendFormat(CFMutableStringRef string, CFDictionaryRef options,
                          CFStringRef formatString, ...) {
    va_list arguments;
    va_start(arguments, formatString);
    CFStringAppendFormatAndArguments(string, options, formatString, arguments);
    va_end(arguments);
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef options,
                                                 CFStringRef formatString, va_list arguments) {
    // The result has to start out mutable, because the append below ignores an immutable target.
    CFMutableStringRef result = CFStringCreateMutable(nullptr, 0);
    if (result == nullptr) return nullptr;
    CFStringAppendFormatAndArguments(result, options, formatString, arguments);
    // Freezes the finished string. This must come after the append, and from here on mutableString
    // returns null for it.
    cfimpl::mutableString(result)->isMutable = false;
    return result;
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, CFDictionaryRef options,
                                     CFStringRef formatString, ...) {
    va_list arguments;
    va_start(arguments, formatString);
    CFStringRef result =
        CFStringCreateWithFormatAndArguments(allocator, options, formatString, arguments);
    va_end(arguments);
    return result;
}

}  // extern "C"
