// Numbers in the module's property lists: integers, reals and booleans all count as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

inline std::optional<double> plistNumber(const platform::PlistValue* value) {
    if (!value) return std::nullopt;
    if (auto i = value->asInteger()) return static_cast<double>(*i);
    if (auto r = value->asReal()) return *r;
    if (auto b = value->asBoolean()) return *b ? 1.0 : 0.0;
    return std::nullopt;
}

// An unsigned 32-bit reading, as the lists' unsigned keys are read (two's complement wrap); a
// real is cut toward zero, and one that is no 64-bit integer (NaN, infinite, huge) is no number.
inline std::optional<std::uint32_t> plistUnsigned(const platform::PlistValue* value) {
    if (value) {
        if (auto i = value->asInteger()) return static_cast<std::uint32_t>(*i);
    }
    auto n = plistNumber(value);
    constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63
    if (!n || !(*n > -kInt64Bound && *n < kInt64Bound)) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(*n));
}

inline std::optional<bool> plistBool(const platform::PlistValue* value) {
    auto n = plistNumber(value);
    if (!n) return std::nullopt;
    return *n != 0;
}

// A value as XML text, for log lines.
inline std::string plistDescription(const platform::PlistValue& value) {
    const auto bytes = value.serialize(platform::PlistFormat::Xml);
    return std::string(bytes.begin(), bytes.end());
}
