/*
 * Converts instants between the clock, property lists and a plain millisecond count, and formats
 * them as text through ICU. A formatter is made by one of two factories, which answer nothing when
 * ICU rejects the request, so an existing formatter holds an open ICU handle until it is moved
 * from. ICU works in UTF-16, so patterns are converted on the way in and results on the way out.
 */
#include "platform/text/Date.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <vector>

namespace platform::text {
namespace {

// Without a default case, compilers can warn when a new style is not handled; the last return
// serves values outside the enum.
UDateFormatStyle icuStyle(DateStyle style) {
    switch (style) {
        case DateStyle::None:
            return UDAT_NONE;
        case DateStyle::Short:
            return UDAT_SHORT;
        case DateStyle::Medium:
            return UDAT_MEDIUM;
        case DateStyle::Long:
            return UDAT_LONG;
        case DateStyle::Full:
            return UDAT_FULL;
    }
    return UDAT_NONE;
}

// UTF-16 never needs more units than UTF-8 has bytes: a three-byte character takes one unit, a
// four-byte one two. The extra unit leaves room for the terminator. Malformed bytes become U+FFFD
// instead of failing the conversion.
std::u16string utf16(const std::string& text) {
    std::u16string out(text.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n = 0;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()),
                         static_cast<std::int32_t>(out.size()), &n, text.data(),
                         static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// One UTF-16 unit needs at most three bytes, and a surrogate pair needs four for its two units, so
// 64 units fit in 193 bytes with the terminator.
std::string utf8(const UChar* text, std::int32_t length) {
    std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t n = 0;
    u_strToUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &n, text, length, 0xFFFD,
                       nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Floor division, so instants before 1970 keep their millisecond within the second.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Plain division rounds toward zero. For -1500 / 1000 it gives -1 with a remainder and
    // differing signs, so 1 is taken off and the answer is -2; -2000 has no remainder and stays
    // -2.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

Date Date::now() { return fromWallTime(clock().now()); }

Date Date::fromWallTime(WallTime time) { return Date{time.seconds * 1000 + time.milliseconds}; }

// Anything finer than a millisecond is cut off.
Date Date::fromPlistDate(PlistDate date) {
    return Date{date.seconds * 1000 + date.microseconds / 1000};
}

// The microseconds come out between 0 and 999000 even before 1970: -1500 ms gives -2 s, and (-1500
// + 2000) * 1000 = 500000.
PlistDate Date::toPlistDate() const {
    const std::int64_t seconds = floorDiv(milliseconds, 1000);
    return PlistDate{seconds, static_cast<std::int32_t>((milliseconds - seconds * 1000) * 1000)};
}

// Owns the ICU handle. It is null until udat_open fills it, hence the check before closing.
struct DateFormatter::Impl {
    UDateFormat* format = nullptr;
    ~Impl() {
        if (format != nullptr) udat_close(format);
    }
};

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// These are defaulted here because the header only declares Impl, and unique_ptr needs the
// complete type to delete it. A formatter that was moved from has no Impl and may only be assigned
// to or destroyed.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

std::optional<DateFormatter> DateFormatter::withStyles(DateStyle date, DateStyle time,
                                                       const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto impl = std::make_unique<Impl>();
    // udat_open takes the time style first, the reverse of this function's order. A null locale or
    // zone selects ICU's default.
    impl->format =
        udat_open(icuStyle(time), icuStyle(date), locale.empty() ? nullptr : locale.c_str(),
                  nullptr, -1, nullptr, -1, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return DateFormatter(std::move(impl));
}

std::optional<DateFormatter> DateFormatter::withPattern(const std::string& pattern,
                                                        const std::string& locale) {
    const std::u16string upattern = utf16(pattern);
    UErrorCode status = U_ZERO_ERROR;
    auto impl = std::make_unique<Impl>();
    impl->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.empty() ? nullptr : locale.c_str(),
                             nullptr, -1, reinterpret_cast<const UChar*>(upattern.data()),
                             static_cast<std::int32_t>(upattern.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return DateFormatter(std::move(impl));
}

std::string DateFormatter::stringFromDate(Date date) const {
    const UDate when = static_cast<UDate>(date.milliseconds);
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> out(64);
    std::int32_t n = udat_format(impl_->format, when, out.data(),
                                 static_cast<std::int32_t>(out.size()), nullptr, &status);
    // ICU reports the length it needs, so the second try fits. The status must be cleared first,
    // because ICU functions do nothing when handed a failure code.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<std::size_t>(n) + 1);
        status = U_ZERO_ERROR;
        n = udat_format(impl_->format, when, out.data(), static_cast<std::int32_t>(out.size()),
                        nullptr, &status);
    }
    if (U_FAILURE(status)) return {};
    return utf8(out.data(), n);
}

}  // namespace platform::text
