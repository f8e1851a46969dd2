/*
 * Writes objects as nested dictionaries in a binary property list and builds them back through
 * registered factories. Both directions recurse: current_ points at the dictionary of the object
 * in hand while that object's own code writes or reads its keys, and is put back afterwards.
 * Objects are stored in place, not by reference, so one that is reached twice is written twice. A
 * failure sets failed_, which stays set for the rest of the run and voids the whole archive.
 */
#include "platform/archive/KeyedArchive.h"

#include <map>
#include <mutex>

namespace platform::archive {
namespace {

constexpr std::string_view kClassKey = "$class";
constexpr std::string_view kObjectsKey = "$items";
constexpr std::string_view kArrayClass = "$List";
constexpr std::string_view kSetClass = "$Set";
constexpr std::string_view kArchiverName = "KeyedArchiver";
constexpr std::int64_t kArchiveVersion = 100000;

// Keys of the caller that begin with "$" get one more, so they never meet "$class" or "$items";
// the container classes begin with "$" too, so no registered class can stand for them.
std::string escapedKey(std::string_view key) {
    std::string escaped;
    // A caller's "$class" is stored as "$$class", while "name" stays as it is. put() and find()
    // must both go through here, or keys with a "$" would not be found again.
    if (key.starts_with('$')) escaped = "$";
    escaped += key;
    return escaped;
}

// The mutex guards the map. std::less<> lets the map be searched with a string_view without
// building a string.
struct ClassRegistry {
    std::mutex mutex;
    std::map<std::string, KeyedUnarchiver::Factory, std::less<>> factories;
};

ClassRegistry& classRegistry() {
    // Created on first use, so classes can be registered during static initialization, and not
    // deleted, so it is still there while other statics are destroyed.
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

// Returns a copy so that the factory runs after the lock is released: a factory that decodes
// nested objects comes back here, and std::mutex cannot be locked twice by one thread. An unknown
// name gives an empty function.
KeyedUnarchiver::Factory factoryFor(std::string_view name) {
    ClassRegistry& registry = classRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.factories.find(name);
    return it == registry.factories.end() ? KeyedUnarchiver::Factory() : it->second;
}

// Null when "$class" is absent or is not a string.
const std::string* classNameOf(const PlistValue& value) {
    const PlistValue* name = value.find(kClassKey);
    return name == nullptr ? nullptr : name->asString();
}

}  // namespace

// ---- Archiver ----

std::vector<std::uint8_t> KeyedArchiver::archivedDataWithRootObject(const Archivable& root) {
    KeyedArchiver archiver;
    return finish(archiver.encodeObject(root));
}

std::vector<std::uint8_t> KeyedArchiver::archivedDataWithRootObject(const ArchivableList& root) {
    KeyedArchiver archiver;
    return finish(archiver.encodeList(root, kArrayClass));
}

// Wraps the encoded root in the outer dictionary; a root that failed to encode becomes empty data.
// When reading, "$archiver" must match but "$version" is not compared, so changing the number does
// not turn old archives away.
std::vector<std::uint8_t> KeyedArchiver::finish(std::optional<PlistValue> root) {
    if (!root) return {};
    PlistValue top;
    top.set("root", std::move(*root));
    PlistValue archive;
    archive.set("$archiver", PlistValue::string(std::string(kArchiverName)));
    archive.set("$version", PlistValue::integer(kArchiveVersion));
    archive.set("$top", std::move(top));
    return archive.serialize(PlistFormat::Binary);
}

// Points current_ at a fresh dictionary, lets the object write itself, then restores the outer one
// so the parent's later keys land in the parent. The root is encoded at depth 0, so 64 nested
// objects pass and the 65th is refused, which is also what stops a cycle. Since failed_ is tested
// after the object has written itself, a failure deep inside reaches the root even though
// encodeWithCoder() returns nothing.
std::optional<PlistValue> KeyedArchiver::encodeObject(const Archivable& object) {
    if (depth_ >= kMaxArchiveDepth) {
        failed_ = true;
        return std::nullopt;
    }
    PlistValue encoded;
    encoded.set(std::string(kClassKey), PlistValue::string(object.archiveClassName()));
    PlistValue* outer = current_;
    current_ = &encoded;
    ++depth_;
    object.encodeWithCoder(*this);
    --depth_;
    current_ = outer;
    if (failed_) return std::nullopt;
    return encoded;
}

std::optional<PlistValue> KeyedArchiver::encodeList(const ArchivableList& objects,
                                                    std::string_view kind) {
    PlistValue::Array items;
    items.reserve(objects.size());
    for (const ArchivablePtr& object : objects) {
        // Null entries are left out, so a list of a, null, b is read back as two objects and
        // positions may shift.
        if (!object) continue;
        auto encoded = encodeObject(*object);
        if (!encoded) return std::nullopt;
        items.push_back(std::move(*encoded));
    }
    PlistValue list;
    list.set(std::string(kClassKey), PlistValue::string(std::string(kind)));
    list.set(std::string(kObjectsKey), PlistValue::array(std::move(items)));
    return list;
}

void KeyedArchiver::put(std::string_view key, PlistValue value) {
    // current_ is set only while an object encodes itself; a value put at any other time is
    // dropped.
    if (current_ != nullptr) current_->set(escapedKey(key), std::move(value));
}

void KeyedArchiver::encodeInt_forKey(std::int64_t value, std::string_view key) {
    put(key, PlistValue::integer(value));
}

void KeyedArchiver::encodeBool_forKey(bool value, std::string_view key) {
    put(key, PlistValue::boolean(value));
}

void KeyedArchiver::encodeObject_forKey(const std::optional<std::string>& text,
                                        std::string_view key) {
    if (text) put(key, PlistValue::string(*text));
}

void KeyedArchiver::encodeBytes_forKey(std::span<const std::uint8_t> bytes, std::string_view key) {
    put(key, PlistValue::data(PlistValue::Data(bytes.begin(), bytes.end())));
}

void KeyedArchiver::encodeDate_forKey(PlistDate date, std::string_view key) {
    put(key, PlistValue::date(date));
}

void KeyedArchiver::encodeObject_forKey(const Archivable* object, std::string_view key) {
    if (object == nullptr) return;
    // When encoding fails the key is simply not written; failed_ already makes the enclosing
    // objects fail.
    if (auto encoded = encodeObject(*object)) put(key, std::move(*encoded));
}

void KeyedArchiver::encodeArray_forKey(const ArchivableList& objects, std::string_view key) {
    if (auto encoded = encodeList(objects, kArrayClass)) put(key, std::move(*encoded));
}

// Differs from an array only in the class name stored. Duplicates are not removed, and the order
// is that of the list.
void KeyedArchiver::encodeSet_forKey(const ArchivableList& objects, std::string_view key) {
    if (auto encoded = encodeList(objects, kSetClass)) put(key, std::move(*encoded));
}

// Uses the layout of encodeList() but with bare integers as items. It has to be read with
// decodeIntegersForKey(), because decodeList() expects every item to be an object that names its
// class.
void KeyedArchiver::encodeIntegers_forKey(const std::vector<std::int64_t>& values,
                                          std::string_view key) {
    PlistValue::Array items;
    items.reserve(values.size());
    for (std::int64_t v : values) items.push_back(PlistValue::integer(v));
    PlistValue list;
    list.set(std::string(kClassKey), PlistValue::string(std::string(kArrayClass)));
    list.set(std::string(kObjectsKey), PlistValue::array(std::move(items)));
    put(key, std::move(list));
}

// ---- Unarchiver ----

void KeyedUnarchiver::registerClass(std::string name, Factory factory) {
    ClassRegistry& registry = classRegistry();
    std::lock_guard lock(registry.mutex);
    // A second registration under one name replaces the first; a decode that already copied the
    // old factory still finishes with it.
    registry.factories.insert_or_assign(std::move(name), std::move(factory));
}

std::optional<ArchiveRoot> KeyedUnarchiver::unarchiveObjectWithData(
    std::span<const std::uint8_t> data) {
    const auto archive = PlistValue::parse(data);
    if (!archive) return std::nullopt;
    const PlistValue* archiver = archive->find("$archiver");
    const PlistValue* top = archive->find("$top");
    const PlistValue* root = top == nullptr ? nullptr : top->find("root");
    if (archiver == nullptr || archiver->asString() == nullptr ||
        *archiver->asString() != kArchiverName || root == nullptr) {
        return std::nullopt;
    }
    // The unarchiver lives only for this call and points into the parsed archive, so a factory
    // must not keep the reference it is given.
    KeyedUnarchiver unarchiver(kMaxArchiveValues);
    const std::string* className = classNameOf(*root);
    std::optional<ArchiveRoot> result;
    // The class name decides the kind of root: "$List" gives a list, and any other name must
    // belong to a registered class.
    if (className != nullptr && *className == kArrayClass) {
        if (auto list = unarchiver.decodeList(*root, kArrayClass)) result = std::move(*list);
    } else if (auto object = unarchiver.decodeObject(*root)) {
        result = std::move(object);
    }
    if (unarchiver.failed_) return std::nullopt;
    return result;
}

// Compares before subtracting, since the unsigned budget would wrap: with 5 left, a request for 8
// fails and leaves 5. A list pays for its length and each object in it pays 1 more, so a list of
// 10 objects costs 20.
bool KeyedUnarchiver::spend(std::size_t count) {
    if (count > budget_) {
        failed_ = true;
        return false;
    }
    budget_ -= count;
    return true;
}

// Looks up the factory by class name and runs it with current_ on this value's dictionary, so the
// factory's decode calls read this object's keys. The outer dictionary is restored before the
// result is judged.
ArchivablePtr KeyedUnarchiver::decodeObject(const PlistValue& value) {
    const std::string* className = classNameOf(value);
    if (className == nullptr || depth_ >= kMaxArchiveDepth || !spend(1)) {
        failed_ = true;
        return nullptr;
    }
    const Factory factory = factoryFor(*className);
    if (!factory) {
        failed_ = true;
        return nullptr;
    }
    const PlistValue::Dictionary* outer = current_;
    current_ = value.asDictionary();
    ++depth_;
    ArchivablePtr object = factory(*this);
    --depth_;
    current_ = outer;
    // Tests failed_ too, so a factory that ignores a nested object that could not be decoded still
    // does not get its own object accepted.
    if (!object || failed_) {
        failed_ = true;
        return nullptr;
    }
    return object;
}

std::optional<ArchivableList> KeyedUnarchiver::decodeList(const PlistValue& value,
                                                          std::string_view kind) {
    const std::string* className = classNameOf(value);
    const PlistValue* items = value.find(kObjectsKey);
    // The array is known to exist before its size is read, and the size is paid for before memory
    // is reserved for it. The list counts as a nesting level of its own, besides those of its
    // objects.
    if (className == nullptr || *className != kind || items == nullptr ||
        items->asArray() == nullptr || depth_ >= kMaxArchiveDepth ||
        !spend(items->asArray()->size())) {
        failed_ = true;
        return std::nullopt;
    }
    ArchivableList objects;
    objects.reserve(items->asArray()->size());
    ++depth_;
    for (const PlistValue& item : *items->asArray()) {
        ArchivablePtr object = decodeObject(item);
        // decodeObject() has set failed_ whenever it answers null, so the check after the loop
        // discards the partial list.
        if (!object) break;
        objects.push_back(std::move(object));
    }
    --depth_;
    if (failed_) return std::nullopt;
    return objects;
}

// Looks only in the dictionary of the object being decoded; outside of a factory call there is
// none and nothing is found.
const PlistValue* KeyedUnarchiver::find(std::string_view key) const {
    if (current_ == nullptr) return nullptr;
    auto it = current_->find(escapedKey(key));
    return it == current_->end() ? nullptr : &it->second;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
    return find(key) != nullptr;
}

// A boolean reads as 1 or 0. A stored 0 looks the same as an absent key; containsValueForKey()
// tells them apart.
std::int64_t KeyedUnarchiver::decodeIntForKey(std::string_view key) const {
    const PlistValue* value = find(key);
    if (value == nullptr) return 0;
    if (auto integer = value->asInteger()) return *integer;
    if (auto boolean = value->asBoolean()) return *boolean ? 1 : 0;
    return 0;
}

std::int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key) const {
    // 4294967297 comes out as 1 and 2147483648 as -2147483648.
    return static_cast<std::int32_t>(decodeIntForKey(key));
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) const {
    const PlistValue* value = find(key);
    if (value == nullptr) return false;
    if (auto boolean = value->asBoolean()) return *boolean;
    // The counterpart of decodeIntForKey(): any integer but 0 reads as true.
    if (auto integer = value->asInteger()) return *integer != 0;
    return false;
}

std::optional<std::string> KeyedUnarchiver::decodeStringForKey(std::string_view key) const {
    const PlistValue* value = find(key);
    if (value == nullptr || value->asString() == nullptr) return std::nullopt;
    return *value->asString();
}

std::optional<std::vector<std::uint8_t>> KeyedUnarchiver::decodeBytesForKey(
    std::string_view key) const {
    const PlistValue* value = find(key);
    if (value == nullptr || value->asData() == nullptr) return std::nullopt;
    return *value->asData();
}

std::optional<PlistDate> KeyedUnarchiver::decodeDateForKey(std::string_view key) const {
    const PlistValue* value = find(key);
    return value == nullptr ? std::nullopt : value->asDate();
}

// An absent key gives null and decoding goes on, but a value that is present and cannot be decoded
// sets failed_ and so refuses the whole archive.
ArchivablePtr KeyedUnarchiver::decodeObjectForKey(std::string_view key) {
    const PlistValue* value = find(key);
    return value == nullptr ? nullptr : decodeObject(*value);
}

// As with objects, only an absent key is harmless: a present value that is not an array, such as
// one written by encodeSet_forKey(), fails the archive.
std::optional<ArchivableList> KeyedUnarchiver::decodeArrayForKey(std::string_view key) {
    const PlistValue* value = find(key);
    return value == nullptr ? std::nullopt : decodeList(*value, kArrayClass);
}

std::optional<ArchivableList> KeyedUnarchiver::decodeSetForKey(std::string_view key) {
    const PlistValue* value = find(key);
    return value == nullptr ? std::nullopt : decodeList(*value, kSetClass);
}

// Unlike decodeArrayForKey(), leaves failed_ alone, so a wrong value costs only this key. The
// class name is not checked and nothing is taken from the budget.
std::optional<std::vector<std::int64_t>> KeyedUnarchiver::decodeIntegersForKey(
    std::string_view key) const {
    const PlistValue* value = find(key);
    const PlistValue* items = value == nullptr ? nullptr : value->find(kObjectsKey);
    if (items == nullptr || items->asArray() == nullptr) return std::nullopt;
    std::vector<std::int64_t> numbers;
    numbers.reserve(items->asArray()->size());
    for (const PlistValue& item : *items->asArray()) {
        auto integer = item.asInteger();
        // One item that is not an integer drops the whole list, so a caller does not get numbers
        // at shifted positions.
        if (!integer) return std::nullopt;
        numbers.push_back(*integer);
    }
    return numbers;
}

}  // namespace platform::archive
