// Arrays and dictionaries over CFType values (retained) or plain pointers (NULL callbacks).
#include "platform/cf/CFCollections.h"

extern "C" {
// Only the addresses of these four tables matter. The create functions test whether a callback
// pointer is null and never read the contents, so zeros are enough.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0};
}

namespace {

void retainIf(bool retains, const void* value) {
    // Null may be stored even in a collection that retains, so it is skipped here and in
    // releaseIf.
    if (retains && value != nullptr) CFRetain(value);
}

void releaseIf(bool retains, const void* value) {
    if (retains && value != nullptr) CFRelease(value);
}

bool sameValue(bool retains, const void* a, const void* b) {
    // Retained values are CF objects and compare by content. Plain pointers may point to anything,
    // so only their addresses are compared.
    return retains ? CFEqual(a, b) : a == b;
}

CFArrayObject* mutableArray(CFMutableArrayRef ref) {
    const CFArrayObject* a = cfimpl::array(ref);
    // Answers nullptr for an immutable array, so the editing functions leave it unchanged without
    // reporting an error.
    return (a != nullptr && a->isMutable) ? const_cast<CFArrayObject*>(a) : nullptr;
}

CFDictionaryObject* mutableDictionary(CFMutableDictionaryRef ref) {
    const CFDictionaryObject* d = cfimpl::dictionary(ref);
    // The same rule as mutableArray: edits to an immutable dictionary do nothing.
    return (d != nullptr && d->isMutable) ? const_cast<CFDictionaryObject*>(d) : nullptr;
}

CFArrayObject* newArray(bool retains, bool isMutable) {
    auto* a = new CFArrayObject;
    a->retains = retains;
    a->isMutable = isMutable;
    return a;
}

// A shallow copy: the new array holds the same values and takes its own reference to each one if
// the source retains.
CFArrayObject* copyArray(const CFArrayObject& source, bool isMutable) {
    CFArrayObject* a = newArray(source.retains, isMutable);
    try {
        // The only step that can run out of memory comes before the first retain. The push_back
        // calls below then stay within the reserved space, and on failure the array is still
        // empty, so delete releases nothing.
        a->values.reserve(source.values.size());
    } catch (...) {
        delete a;
        throw;
    }
    for (const void* v : source.values) {
        retainIf(a->retains, v);
        a->values.push_back(v);
    }
    return a;
}

CFDictionaryObject* newDictionary(const CFDictionaryKeyCallBacks* keys,
                                  const CFDictionaryValueCallBacks* values, bool isMutable) {
    auto* d = new CFDictionaryObject;
    // Any key callbacks that are not null mean retained keys compared by content; which of the
    // tables was passed makes no difference.
    d->retainsKeys = keys != nullptr;
    d->retainsValues = values != nullptr;
    d->isMutable = isMutable;
    return d;
}

// Keys are kept as they were given; a mutable string key is copied so later edits of the
// caller's string cannot move an entry.
const void* keepKey(const CFDictionaryObject& d, const void* key) {
    if (!d.retainsKeys || key == nullptr) return key;
    if (CFGetTypeID(key) == CFStringGetTypeID()) {
        CFStringRef copy = CFStringCreateCopy(nullptr, static_cast<CFStringRef>(key));
        // Thrown before the entry is added, so the dictionary stays as it was.
        if (copy == nullptr) throw std::bad_alloc();
        // The copy already carries a reference, which the entry owns and gives up through
        // releaseIf, so it is not retained again.
        return copy;
    }
    return CFRetain(key);
}

// Looks through the entries one by one, so a key appears once and new keys go to the end. With
// `replace` false an existing entry is left alone.
void setValue(CFDictionaryObject& d, const void* key, const void* value, bool replace) {
    for (auto& entry : d.entries) {
        if (sameValue(d.retainsKeys, entry.key, key)) {
            if (!replace) return;
            // Retained before the old value is released: both may be the same object, and
            // releasing its last reference first would destroy it.
            retainIf(d.retainsValues, value);
            releaseIf(d.retainsValues, entry.value);
            // Only the value changes; the entry keeps its first key, even if the new one is a
            // different but equal object.
            entry.value = value;
            return;
        }
    }
    // Makes room before any reference is taken, so push_back cannot fail and leave a key or value
    // retained with no entry.
    d.entries.reserve(d.entries.size() + 1);
    const void* kept = keepKey(d, key);
    retainIf(d.retainsValues, value);
    d.entries.push_back({kept, value});
}

}  // namespace

CFArrayObject::~CFArrayObject() {
    // Drops the references taken when the values were added. `retains` must therefore match what
    // was really retained.
    for (const void* v : values) releaseIf(retains, v);
}

bool CFArrayObject::equals(const Object& other) const {
    // The cast is not checked, so `other` must already be known to be an array.
    const auto& o = static_cast<const CFArrayObject&>(other);
    if (values.size() != o.values.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Content is compared only if both arrays retain. If either holds plain pointers, the
        // addresses must be the same.
        if (!sameValue(retains && o.retains, values[i], o.values[i])) return false;
    }
    return true;
}

CFDictionaryObject::~CFDictionaryObject() {
    for (const auto& e : entries) {
        releaseIf(retainsKeys, e.key);
        releaseIf(retainsValues, e.value);
    }
}

// The pointer leads into the entries vector, so it is valid only until the dictionary changes.
const CFDictionaryObject::Entry* CFDictionaryObject::find(const void* key) const {
    for (const auto& e : entries) {
        if (sameValue(retainsKeys, e.key, key)) return &e;
    }
    return nullptr;
}

bool CFDictionaryObject::equals(const Object& other) const {
    const auto& o = static_cast<const CFDictionaryObject&>(other);
    if (entries.size() != o.entries.size()) return false;
    for (const auto& e : entries) {
        // Looks each key up in the other dictionary, so order plays no part: entries added as A, B
        // equal the same entries added as B, A.
        const Entry* match = o.find(e.key);
        if (match == nullptr || !sameValue(retainsValues && o.retainsValues, e.value, match->value)) {
            return false;
        }
    }
    return true;
}

using cfimpl::guarded;
using cfimpl::guardedVoid;

extern "C" {

CFTypeID CFArrayGetTypeID(void) { return cfimpl::kArrayType; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks) {
    // A null `values` is accepted together with a count of 0 and gives an empty array.
    if (count < 0 || (values == nullptr && count > 0)) return nullptr;
    return guarded<CFArrayRef>(nullptr, [&] {
        CFArrayObject* a = newArray(callBacks != nullptr, false);
        try {
            a->values.assign(values, values + count);
        } catch (...) {
            // Nothing has been retained yet, so the flag is cleared to keep the destructor from
            // releasing values it does not own.
            a->retains = false;
            delete a;
            throw;
        }
        // Comes after the copy, which is the last step that can throw.
        for (const void* v : a->values) retainIf(a->retains, v);
        return a;
    });
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array) {
    const CFArrayObject* a = cfimpl::array(array);
    if (a == nullptr) return nullptr;
    // Makes a new object even when the source is immutable, so the caller has a reference of its
    // own to release.
    return guarded<CFArrayRef>(nullptr, [&] { return copyArray(*a, false); });
}

// The capacity argument is ignored, and the array grows as needed.
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* callBacks) {
    return guarded<CFMutableArrayRef>(nullptr, [&] { return newArray(callBacks != nullptr, true); });
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array) {
    const CFArrayObject* a = cfimpl::array(array);
    if (a == nullptr) return nullptr;
    return guarded<CFMutableArrayRef>(nullptr, [&] { return copyArray(*a, true); });
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    const CFArrayObject* a = cfimpl::array(array);
    // A null reference counts as empty.
    return a == nullptr ? 0 : static_cast<CFIndex>(a->values.size());
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    const CFArrayObject* a = cfimpl::array(array);
    // An index out of range answers nullptr, the same as a stored null. A value is handed out
    // without a retain, so it is only sure to live while the array holds it.
    if (a == nullptr || index < 0 || static_cast<std::size_t>(index) >= a->values.size()) {
        return nullptr;
    }
    return a->values[index];
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    // The count is the index just past the last value, which the insert accepts as an append.
    CFArrayInsertValueAtIndex(array, CFArrayGetCount(array), value);
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value) {
    CFArrayObject* a = mutableArray(array);
    // An index equal to the size is allowed. With 2 values, 0 to 2 insert and 3 is ignored.
    if (a == nullptr || index < 0 || static_cast<std::size_t>(index) > a->values.size()) return;
    guardedVoid([&] {
        // Inserted before the retain, because the insert can run out of memory and would otherwise
        // leave a reference that nobody releases.
        a->values.insert(a->values.begin() + index, value);
        retainIf(a->retains, value);
    });
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value) {
    CFArrayObject* a = mutableArray(array);
    if (a == nullptr || index < 0 || static_cast<std::size_t>(index) > a->values.size()) return;
    // Setting just past the end appends: with 2 values, index 1 replaces the last one and index 2
    // adds a third.
    if (static_cast<std::size_t>(index) == a->values.size()) {
        CFArrayAppendValue(array, value);
        return;
    }
    // The new value is retained first, in case it is the object already in this place.
    retainIf(a->retains, value);
    releaseIf(a->retains, a->values[index]);
    a->values[index] = value;
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
    CFArrayObject* a = mutableArray(array);
    if (a == nullptr || index < 0 || static_cast<std::size_t>(index) >= a->values.size()) return;
    // Taken out of the array before the release, so the array never holds a pointer to a destroyed
    // object.
    const void* removed = a->values[index];
    a->values.erase(a->values.begin() + index);
    releaseIf(a->retains, removed);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
    CFArrayObject* a = mutableArray(array);
    if (a == nullptr) return;
    std::vector<const void*> removed;
    // The array is already empty when the values are released, so anything that looks at it during
    // a release sees no stale pointers.
    removed.swap(a->values);
    for (const void* v : removed) releaseIf(a->retains, v);
}

CFTypeID CFDictionaryGetTypeID(void) { return cfimpl::kDictionaryType; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex count, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
    if (count < 0 || (count > 0 && (keys == nullptr || values == nullptr))) return nullptr;
    return guarded<CFDictionaryRef>(nullptr, [&]() -> CFDictionaryRef {
        CFDictionaryObject* d = newDictionary(keyCallBacks, valueCallBacks, false);
        try {
            // A repeated key replaces the earlier value: keys A, A with values 1, 2 give one
            // entry, A with 2.
            for (CFIndex i = 0; i < count; ++i) setValue(*d, keys[i], values[i], true);
        } catch (...) {
            // The destructor releases the entries added so far, each of which already owns its
            // references.
            delete d;
            throw;
        }
        return d;
    });
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
    return guarded<CFMutableDictionaryRef>(
        nullptr, [&] { return newDictionary(keyCallBacks, valueCallBacks, true); });
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef dictionary) {
    const CFDictionaryObject* source = cfimpl::dictionary(dictionary);
    if (source == nullptr) return nullptr;
    return guarded<CFMutableDictionaryRef>(nullptr, [&]() -> CFMutableDictionaryRef {
        auto* d = new CFDictionaryObject;
        // The flags are copied directly because the source stores them and not the callback
        // pointers that newDictionary expects.
        d->retainsKeys = source->retainsKeys;
        d->retainsValues = source->retainsValues;
        d->isMutable = true;
        try {
            // Goes through setValue, so string keys are copied again and other references retained
            // for the new dictionary, in the source's order.
            for (const auto& e : source->entries) setValue(*d, e.key, e.value, true);
        } catch (...) {
            delete d;
            throw;
        }
        return d;
    });
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
    const CFDictionaryObject* d = cfimpl::dictionary(dictionary);
    return d == nullptr ? 0 : static_cast<CFIndex>(d->entries.size());
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    const CFDictionaryObject* d = cfimpl::dictionary(dictionary);
    if (d == nullptr) return nullptr;
    const auto* entry = d->find(key);
    // nullptr stands for a missing key and for a stored null alike; CFDictionaryGetValueIfPresent
    // tells them apart.
    return entry == nullptr ? nullptr : entry->value;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key,
                                      const void** value) {
    const CFDictionaryObject* d = cfimpl::dictionary(dictionary);
    const auto* entry = d == nullptr ? nullptr : d->find(key);
    // For a missing key `*value` is left untouched, so callers must look at the result first.
    if (entry == nullptr) return false;
    if (value != nullptr) *value = entry->value;
    return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key) {
    // Asks by presence and not by value, so a key stored with a null value counts as contained.
    return CFDictionaryGetValueIfPresent(dictionary, key, nullptr);
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys,
                                  const void** values) {
    const CFDictionaryObject* d = cfimpl::dictionary(dictionary);
    if (d == nullptr) return;
    // Both arrays need room for CFDictionaryGetCount entries, and either may be null. The same
    // index gives a key and its value, in the order the keys were added.
    for (std::size_t i = 0; i < d->entries.size(); ++i) {
        if (keys != nullptr) keys[i] = d->entries[i].key;
        if (values != nullptr) values[i] = d->entries[i].value;
    }
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    CFDictionaryObject* d = mutableDictionary(dictionary);
    if (d == nullptr) return;
    // Adds the key or replaces its value.
    guardedVoid([&] { setValue(*d, key, value, true); });
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    CFDictionaryObject* d = mutableDictionary(dictionary);
    if (d == nullptr) return;
    // Differs from CFDictionarySetValue only for a key that is present: its old value stays.
    guardedVoid([&] { setValue(*d, key, value, false); });
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key) {
    CFDictionaryObject* d = mutableDictionary(dictionary);
    if (d == nullptr) return;
    for (auto it = d->entries.begin(); it != d->entries.end(); ++it) {
        if (sameValue(d->retainsKeys, it->key, key)) {
            // Copied out because the erase makes the iterator invalid, while the references still
            // have to be released.
            const CFDictionaryObject::Entry removed = *it;
            d->entries.erase(it);
            releaseIf(d->retainsKeys, removed.key);
            releaseIf(d->retainsValues, removed.value);
            // Has to leave here: the iterator is no longer valid, and `key` may be the stored key
            // that was just released.
            return;
        }
    }
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary) {
    CFDictionaryObject* d = mutableDictionary(dictionary);
    if (d == nullptr) return;
    std::vector<CFDictionaryObject::Entry> removed;
    // Emptied before the releases, as in CFArrayRemoveAllValues.
    removed.swap(d->entries);
    for (const auto& e : removed) {
        releaseIf(d->retainsKeys, e.key);
        releaseIf(d->retainsValues, e.value);
    }
}

}  // extern "C"
