// Property lists in XML and binary form, read and written through the platform's plist values.
#include <cmath>
#include <memory>

#include "platform/cf/CFCollections.h"
#include "platform/cf/CFPropertyListObject.h"
#include "platform/cf/CFStringObject.h"
#include "platform/cf/CFValues.h"
#include "platform/plist/PlistValue.h"

// Declared outside any namespace because CFErrorRef in the C header points to this global struct.
// It keeps the default identity comparison, so two errors with the same code are not equal.
struct CFErrorObject final : cfimpl::Object {
    CFIndex code = 0;
    CFTypeID typeID() const override { return cfimpl::kErrorType; }
};

namespace {

// The "malformed property list" code of the original's error domain.
constexpr CFIndex kPropertyListReadCorruptError = 3840;
constexpr CFIndex kPropertyListWriteInvalidError = 3851;

// Lets a unique_ptr own one runtime reference, so early returns and exceptions in the builders
// below release partly built objects.
struct Releaser {
    void operator()(const void* object) const {
        if (object != nullptr) CFRelease(object);
    }
};
using Held = std::unique_ptr<const void, Releaser>;

Held toObject(const platform::PlistValue& value, bool mutableContainers);

// Builds the array element by element; one element that cannot be made discards the whole array.
// The array is created with the retaining callbacks, so it keeps its own reference when the local
// one is dropped at the end of each pass.
Held toArray(const platform::PlistValue::Array& items, bool mutableContainers) {
    Held array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!array) return nullptr;
    for (const auto& item : items) {
        Held element = toObject(item, mutableContainers);
        if (!element) return nullptr;
        CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(array.get())),
                           element.get());
    }
    // The array has to be mutable while it is filled, so it is frozen only here, after the last
    // append. Nested containers were already frozen by their own calls.
    if (!mutableContainers) {
        const_cast<CFArrayObject*>(cfimpl::array(array.get()))->isMutable = false;
    }
    return array;
}

// Works like toArray, with a new string object for each key. The key and the value are both
// checked before the insert, so no entry goes in with a null half.
Held toDictionary(const platform::PlistValue::Dictionary& entries, bool mutableContainers) {
    Held dictionary(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks));
    if (!dictionary) return nullptr;
    for (const auto& [key, item] : entries) {
        Held name(cfimpl::newStringFromUtf8(key));
        Held element = toObject(item, mutableContainers);
        if (!name || !element) return nullptr;
        CFDictionarySetValue(
            static_cast<CFMutableDictionaryRef>(const_cast<void*>(dictionary.get())), name.get(),
            element.get());
    }
    if (!mutableContainers) {
        const_cast<CFDictionaryObject*>(cfimpl::dictionary(dictionary.get()))->isMutable = false;
    }
    return dictionary;
}

Held toObject(const platform::PlistValue& value, bool mutableContainers) {
    using Type = platform::PlistValue::Type;
    switch (value.type()) {
        case Type::Dictionary:
            return toDictionary(*value.asDictionary(), mutableContainers);
        case Type::Array:
            return toArray(*value.asArray(), mutableContainers);
        case Type::String:
            return Held(cfimpl::newStringFromUtf8(*value.asString()));
        case Type::Integer:
            return Held(cfimpl::newInteger(*value.asInteger()));
        case Type::Real:
            return Held(cfimpl::newReal(*value.asReal()));
        case Type::Boolean:
            // The boolean constants are shared and immortal, so the release that Held performs
            // later does nothing to them.
            return Held(*value.asBoolean() ? kCFBooleanTrue : kCFBooleanFalse);
        case Type::Data: {
            const auto& bytes = *value.asData();
            return Held(CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
        }
        case Type::Date: {
            const auto when = *value.asDate();
            // Moves the origin from 1970 to 2001 and adds the fraction: 978307201 seconds and
            // 500000 microseconds give 1.5. The result is a plain number, and toPlist has no date
            // case, so a date that is read and written back comes out as a number.
            return Held(cfimpl::newReal(static_cast<double>(when.seconds) -
                                        kCFAbsoluteTimeIntervalSince1970 +
                                        when.microseconds / 1e6));
        }
    }
    return nullptr;
}

// The reverse of toObject. A null, a type without a case here, or a failure anywhere below makes
// the whole conversion fail, so a list is never written with items left out.
std::optional<platform::PlistValue> toPlist(CFTypeRef object, int depth) {
    // The root has depth 0, so values down to depth 512 are accepted. The limit bounds the
    // recursion and also ends it for a container that holds itself.
    if (object == nullptr || depth > 512) return std::nullopt;
    if (const auto* s = cfimpl::string(object)) {
        return platform::PlistValue::string(cfimpl::utf8FromUtf16Lossy(s->text));
    }
    if (const auto* n = cfimpl::number(object)) {
        return n->isFloat ? platform::PlistValue::real(n->real)
                          : platform::PlistValue::integer(n->integer);
    }
    // Booleans have their own type code, apart from numbers, so they are written as booleans and
    // not as 0 or 1.
    if (CFGetTypeID(object) == CFBooleanGetTypeID()) {
        return platform::PlistValue::boolean(CFBooleanGetValue(static_cast<CFBooleanRef>(object)));
    }
    if (const auto* d = cfimpl::data(object)) return platform::PlistValue::data(d->bytes);
    if (const auto* a = cfimpl::array(object)) {
        platform::PlistValue::Array items;
        for (const void* v : a->values) {
            auto item = toPlist(v, depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return platform::PlistValue::array(std::move(items));
    }
    if (const auto* d = cfimpl::dictionary(object)) {
        platform::PlistValue::Dictionary entries;
        for (const auto& e : d->entries) {
            const auto* key = cfimpl::string(e.key);
            auto item = toPlist(e.value, depth + 1);
            if (key == nullptr || !item) return std::nullopt;  // keys must be strings
            entries.emplace(cfimpl::utf8FromUtf16Lossy(key->text), std::move(*item));
        }
        return platform::PlistValue::dictionary(std::move(entries));
    }
    return std::nullopt;
}

// Hands the caller a new error to release. The nothrow allocation leaves *error null when memory
// runs out instead of throwing, so a caller must judge failure by the function's result.
void setError(CFErrorRef* error, CFIndex code) {
    if (error == nullptr) return;
    auto* e = new (std::nothrow) CFErrorObject;
    if (e != nullptr) e->code = code;
    *error = e;
}

}  // namespace

namespace cfimpl {
CFPropertyListRef newObjectFromPlist(const platform::PlistValue& value, bool mutableContainers) {
    // release() gives the reference up to the caller; without it Held would free the object on
    // return.
    return guarded<CFPropertyListRef>(nullptr,
                                      [&] { return toObject(value, mutableContainers).release(); });
}
}  // namespace cfimpl

extern "C" {

const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

CFTypeID CFErrorGetTypeID(void) { return cfimpl::kErrorType; }

CFIndex CFErrorGetCode(CFErrorRef error) {
    const auto* e = cfimpl::as<CFErrorObject>(error, cfimpl::kErrorType);
    return e == nullptr ? 0 : e->code;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data,
                                               CFOptionFlags options,
                                               CFPropertyListFormat* format, CFErrorRef* error) {
    // Cleared first, so that a stale pointer from an earlier call is not taken for a new error.
    if (error != nullptr) *error = nullptr;
    return cfimpl::guarded<CFPropertyListRef>(nullptr, [&]() -> CFPropertyListRef {
        const CFDataObject* d = cfimpl::data(data);
        auto value = d == nullptr ? std::nullopt : platform::PlistValue::parse(d->bytes);
        if (!value) {
            setError(error, kPropertyListReadCorruptError);
            return nullptr;
        }
        if (format != nullptr) {
            // The size test keeps the comparison within the data when it is shorter than the
            // 8-byte signature. Anything else that parsed is reported as XML. The format is left
            // untouched when parsing fails.
            const bool binary = d->bytes.size() >= 8 &&
                                std::equal(d->bytes.begin(), d->bytes.begin() + 8, "bplist00");
            *format = binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0;
        }
        // Any option other than immutable gives mutable containers at every level. If building the
        // objects fails, the result is NULL while *error stays NULL, unlike for a parse failure.
        Held object = toObject(*value, options != kCFPropertyListImmutable);
        return object.release();
    });
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef list,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
    if (error != nullptr) *error = nullptr;
    return cfimpl::guarded<CFDataRef>(nullptr, [&]() -> CFDataRef {
        auto value = toPlist(list, 0);
        // A format other than these two gets the same error as a list that cannot be converted.
        if (!value || (format != kCFPropertyListXMLFormat_v1_0 &&
                       format != kCFPropertyListBinaryFormat_v1_0)) {
            setError(error, kPropertyListWriteInvalidError);
            return nullptr;
        }
        const auto bytes = value->serialize(format == kCFPropertyListBinaryFormat_v1_0
                                                ? platform::PlistFormat::Binary
                                                : platform::PlistFormat::Xml);
        // Neither format has an empty encoding, so no bytes means that serializing failed.
        if (bytes.empty()) {
            setError(error, kPropertyListWriteInvalidError);
            return nullptr;
        }
        return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    });
}

}  // extern "C"
