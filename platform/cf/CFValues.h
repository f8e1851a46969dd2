// Numbers, booleans and UUIDs.
#pragma once

#include <uuid/uuid.h>

#include "platform/cf/CFObject.h"

// `isFloat` says which of `integer` and `real` carries the value. `type` only records what the
// creator declared: an SInt8 number still holds its value in 64 bits.
struct CFNumberObject final : cfimpl::Object {
    CFNumberType type = kCFNumberSInt64Type;
    bool isFloat = false;
    SInt64 integer = 0;
    double real = 0;
    CFTypeID typeID() const override { return cfimpl::kNumberType; }
    bool equals(const Object& other) const override;
    CFHashCode hash() const override { return static_cast<CFHashCode>(isFloat ? real : integer); }
    std::string describe() const override;
};

struct CFBooleanObject final : cfimpl::Object {
    // Being constexpr, this allows the two shared booleans to be constant-initialised.
    constexpr explicit CFBooleanObject(bool v) : Object(true), value(v) {}
    bool value;
    CFTypeID typeID() const override { return cfimpl::kBooleanType; }
    std::string describe() const override { return value ? "true" : "false"; }
};

struct CFUUIDObject final : cfimpl::Object {
    uuid_t bytes{};
    CFTypeID typeID() const override { return cfimpl::kUUIDType; }
    bool equals(const Object& other) const override;
    std::string describe() const override;
};

namespace cfimpl {
// The result must be tested for null before use, as the C functions do; null means the reference
// did not yield a number.
inline const CFNumberObject* number(CFTypeRef ref) { return as<CFNumberObject>(ref, kNumberType); }
CFNumberRef newInteger(SInt64 value);
CFNumberRef newReal(double value);
}  // namespace cfimpl
