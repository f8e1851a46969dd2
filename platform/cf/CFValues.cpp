/*
 * Implements number, boolean and UUID objects and the C functions that create and read them. A
 * number is normalised on creation into a 64-bit integer or a double, with its declared type kept
 * beside it, and is narrowed again only when a caller asks for a value. The reading functions
 * first turn the opaque reference into a typed pointer and answer with a neutral result when that
 * pointer is null. Creation through the C interface runs inside `guarded`, with null as the
 * fallback argument.
 */
#include "platform/cf/CFValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// The cast relies on the caller having matched the type IDs. Two integers are compared exactly,
// because a double cannot tell 2^53 from 2^53 + 1. If either side is a real, both are compared as
// doubles, so integer 3 equals real 3.0, and a NaN is unequal even to itself.
bool CFNumberObject::equals(const Object& other) const {
    const auto& o = static_cast<const CFNumberObject&>(other);
    if (!isFloat && !o.isFloat) return integer == o.integer;
    const double a = isFloat ? real : static_cast<double>(integer);
    const double b = o.isFloat ? o.real : static_cast<double>(o.integer);
    return a == b;
}

std::string CFNumberObject::describe() const {
    if (!isFloat) return std::to_string(integer);
    char text[40];
    // 17 significant digits are enough to read the same double back, so 0.1 prints as
    // 0.10000000000000001. The longest result, with sign and three-digit exponent, is 24
    // characters.
    std::snprintf(text, sizeof text, "%.17g", real);
    return text;
}

bool CFUUIDObject::equals(const Object& other) const {
    return std::memcmp(bytes, static_cast<const CFUUIDObject&>(other).bytes, sizeof bytes) == 0;
}

std::string CFUUIDObject::describe() const {
    // 36 characters of hex digits and hyphens, plus the terminator that uuid_unparse_upper writes.
    char text[37];
    uuid_unparse_upper(bytes, text);
    return text;
}

namespace {

bool isFloatType(CFNumberType type) {
    return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type ||
           type == kCFNumberFloatType || type == kCFNumberDoubleType;
}

// Integers of every width are read into 64 bits, reals into a double.
bool readValue(CFNumberType type, const void* value, SInt64& integer, double& real) {
    // Sets just one of the two outputs, so the caller must initialise both. `value` must point to
    // an object of the width that `type` names. A type not listed returns false and leaves both
    // untouched.
    switch (type) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType:
            integer = *static_cast<const SInt8*>(value);
            return true;
        case kCFNumberSInt16Type:
        case kCFNumberShortType:
            integer = *static_cast<const SInt16*>(value);
            return true;
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            integer = *static_cast<const SInt32*>(value);
            return true;
        case kCFNumberSInt64Type:
        case kCFNumberLongLongType:
            integer = *static_cast<const SInt64*>(value);
            return true;
        case kCFNumberLongType:
        case kCFNumberCFIndexType:
            integer = *static_cast<const long*>(value);
            return true;
        case kCFNumberFloat32Type:
        case kCFNumberFloatType:
            real = *static_cast<const float*>(value);
            return true;
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
            real = *static_cast<const double*>(value);
            return true;
    }
    return false;
}

template <class T>
bool storeInteger(SInt64 value, void* out) {
    // The value is stored even when it does not fit, keeping the low bits: 300 read as SInt8
    // stores 44 and returns false.
    const bool fits = value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
    *static_cast<T*>(out) = static_cast<T>(value);
    return fits;
}

template <class T>
bool storeRealAsInteger(double value, void* out) {
    // The upper bound is written as -min because that is a power of two and exact as a double,
    // whereas the maximum of a 64-bit type would round up. For SInt8 the accepted range is -128 <=
    // value < 128. The negated test also catches NaN, which fails both comparisons and is stored
    // as the minimum. The check must precede the cast, which is undefined for values out of range.
    if (!(value >= static_cast<double>(std::numeric_limits<T>::min()) &&
          value < -static_cast<double>(std::numeric_limits<T>::min()))) {
        *static_cast<T*>(out) = value > 0 ? std::numeric_limits<T>::max()
                                          : std::numeric_limits<T>::min();
        return false;
    }
    const T cut = static_cast<T>(value);
    *static_cast<T*>(out) = cut;
    // False when a fraction was cut off: 2.5 stores 2 and returns false, 2.0 stores 2 and returns
    // true.
    return static_cast<double>(cut) == value;
}

template <class T>
bool store(const CFNumberObject& n, void* out) {
    // The two kinds treat overflow differently: reals are clamped to the nearest limit, integers
    // wrap.
    return n.isFloat ? storeRealAsInteger<T>(n.real, out) : storeInteger<T>(n.integer, out);
}

// `integer` and `real` are both stored, but `isFloat`, derived here from the type, decides which
// one is read. Callers pass 0 for the other.
CFNumberObject* newNumber(CFNumberType type, SInt64 integer, double real) {
    auto* n = new CFNumberObject;
    n->type = type;
    n->isFloat = isFloatType(type);
    n->integer = integer;
    n->real = real;
    return n;
}

// constinit has these built at compile time, so static initialisers in other source files can
// already use them.
constinit CFBooleanObject trueObject(true);
constinit CFBooleanObject falseObject(false);

}  // namespace

namespace cfimpl {
CFNumberRef newInteger(SInt64 value) { return newNumber(kCFNumberSInt64Type, value, 0); }
CFNumberRef newReal(double value) { return newNumber(kCFNumberFloat64Type, 0, value); }
}  // namespace cfimpl

extern "C" {

CFTypeID CFNumberGetTypeID(void) { return cfimpl::kNumberType; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    if (value == nullptr) return nullptr;
    SInt64 integer = 0;
    double real = 0;
    if (!readValue(type, value, integer, real)) return nullptr;
    // The allocation happens inside the lambda so that an exception from it is raised within
    // `guarded`, not in the C caller.
    return cfimpl::guarded<CFNumberRef>(nullptr, [&] { return newNumber(type, integer, real); });
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    const CFNumberObject* n = cfimpl::number(number);
    return n == nullptr ? kCFNumberSInt64Type : n->type;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    const CFNumberObject* n = cfimpl::number(number);
    return n != nullptr && n->isFloat;
}

// Returns true only for a conversion without loss, yet the output is also written when a listed
// type gives false. It stays unwritten for a null `value`, a reference that is no number or an
// unlisted type.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    const CFNumberObject* n = cfimpl::number(number);
    if (n == nullptr || value == nullptr) return false;
    switch (type) {
        case kCFNumberSInt8Type:
        case kCFNumberCharType:
            return store<SInt8>(*n, value);
        case kCFNumberSInt16Type:
        case kCFNumberShortType:
            return store<SInt16>(*n, value);
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            return store<SInt32>(*n, value);
        case kCFNumberSInt64Type:
        case kCFNumberLongLongType:
            return store<SInt64>(*n, value);
        case kCFNumberLongType:
        case kCFNumberCFIndexType:
            return store<long>(*n, value);
        case kCFNumberFloat32Type:
        case kCFNumberFloatType: {
            const double v = n->isFloat ? n->real : static_cast<double>(n->integer);
            *static_cast<float*>(value) = static_cast<float>(v);
            // Going to float and back must give the same double: 0.5 passes, 0.1 does not. NaN
            // needs its own test because it never equals itself.
            return static_cast<double>(static_cast<float>(v)) == v || std::isnan(v);
        }
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType: {
            const double v = n->isFloat ? n->real : static_cast<double>(n->integer);
            *static_cast<double*>(value) = v;
            // Integers above 2^53 may round on the way to double; converting back reveals it. 2^53
            // + 1 becomes 2^53 and returns false.
            return n->isFloat || static_cast<SInt64>(v) == n->integer;
        }
    }
    return false;
}

CFTypeID CFBooleanGetTypeID(void) { return cfimpl::kBooleanType; }
const CFBooleanRef kCFBooleanTrue = &trueObject;
const CFBooleanRef kCFBooleanFalse = &falseObject;

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    const auto* b = cfimpl::as<CFBooleanObject>(boolean, cfimpl::kBooleanType);
    return b != nullptr && b->value;
}

CFTypeID CFUUIDGetTypeID(void) { return cfimpl::kUUIDType; }

CFUUIDRef CFUUIDCreate(CFAllocatorRef) {
    return cfimpl::guarded<CFUUIDRef>(nullptr, [] {
        auto* u = new CFUUIDObject;
        uuid_generate_random(u->bytes);
        return u;
    });
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
    // Zeroed first, so a reference that is no UUID gives sixteen zero bytes.
    CFUUIDBytes bytes{};
    const auto* u = cfimpl::as<CFUUIDObject>(uuid, cfimpl::kUUIDType);
    if (u != nullptr) std::memcpy(&bytes, u->bytes, sizeof bytes);
    return bytes;
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef uuid) {
    const auto* u = cfimpl::as<CFUUIDObject>(uuid, cfimpl::kUUIDType);
    if (u == nullptr) return nullptr;
    // ASCII suffices because the text holds only hex digits and hyphens.
    return CFStringCreateWithCString(nullptr, u->describe().c_str(), kCFStringEncodingASCII);
}

}  // extern "C"
