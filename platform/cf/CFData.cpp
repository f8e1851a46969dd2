/*
 * Implements byte buffers as objects around a vector, with a flag that decides whether they may
 * change. Reading calls accept both kinds, while changing calls go through mutableData, which
 * gives null for immutable data, so they then do nothing. newData builds the object for each of
 * the create calls.
 */
#include <algorithm>
#include <cstring>

#include "platform/cf/CFCollections.h"

CFHashCode CFDataObject::hash() const {
    CFHashCode h = 1469598103934665603ull;
    // At most the first 80 bytes are mixed in, which bounds the cost for large data. The length
    // goes in last, so buffers that agree in those 80 bytes but differ in length get different
    // hashes; buffers of equal length that differ only later share one.
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 80); ++i) {
        h = (h ^ bytes[i]) * 1099511628211ull;
    }
    return h ^ bytes.size();
}

namespace {

CFDataObject* mutableData(CFMutableDataRef ref) {
    const CFDataObject* d = cfimpl::data(ref);
    return (d != nullptr && d->isMutable) ? const_cast<CFDataObject*>(d) : nullptr;
}

CFDataObject* newData(const UInt8* bytes, std::size_t length, bool isMutable) {
    auto* d = new CFDataObject;
    if (length > 0) d->bytes.assign(bytes, bytes + length);
    d->isMutable = isMutable;
    return d;
}

}  // namespace

using cfimpl::guarded;

extern "C" {

CFTypeID CFDataGetTypeID(void) { return cfimpl::kDataType; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    return guarded<CFDataRef>(nullptr, [&] { return newData(bytes, length, false); });
}

// The capacity argument is ignored: the data starts empty and grows as needed.
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex) {
    return guarded<CFMutableDataRef>(nullptr, [] { return newData(nullptr, 0, true); });
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data) {
    const CFDataObject* d = cfimpl::data(data);
    if (d == nullptr) return nullptr;
    return guarded<CFMutableDataRef>(nullptr,
                                     [&] { return newData(d->bytes.data(), d->bytes.size(), true); });
}

CFIndex CFDataGetLength(CFDataRef data) {
    const CFDataObject* d = cfimpl::data(data);
    return d == nullptr ? 0 : static_cast<CFIndex>(d->bytes.size());
}

// The pointer leads into the vector, so a later append or length change can leave it dangling.
const UInt8* CFDataGetBytePtr(CFDataRef data) {
    const CFDataObject* d = cfimpl::data(data);
    return d == nullptr ? nullptr : d->bytes.data();
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
    CFDataObject* d = mutableData(data);
    return d == nullptr ? nullptr : d->bytes.data();
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    const CFDataObject* d = cfimpl::data(data);
    // The location is checked before the subtraction, so size minus location cannot wrap. With 10
    // bytes, location 8 and length 3 fail as 3 > 2; nothing is copied then, not even the valid
    // part.
    if (d == nullptr || buffer == nullptr || range.location < 0 || range.length < 0 ||
        static_cast<std::size_t>(range.location) > d->bytes.size() ||
        static_cast<std::size_t>(range.length) > d->bytes.size() - range.location) {
        return;
    }
    if (range.length > 0) std::memcpy(buffer, d->bytes.data() + range.location, range.length);
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
    CFDataObject* d = mutableData(data);
    if (d == nullptr || length < 0) return;
    // Growing fills the new bytes with zero; shrinking drops bytes from the end.
    cfimpl::guardedVoid([&] { d->bytes.resize(static_cast<std::size_t>(length), 0); });
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
    CFDataObject* d = mutableData(data);
    if (d == nullptr || bytes == nullptr || length <= 0) return;
    cfimpl::guardedVoid([&] { d->bytes.insert(d->bytes.end(), bytes, bytes + length); });
}

}  // extern "C"
