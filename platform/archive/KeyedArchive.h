// Keyed archives of object graphs in a binary property list, for the pasteboard. Each object
// writes its values under keys and names its class; the unarchiver builds only classes that
// were registered, bounds nesting and counts, and answers none for anything else, because any
// program can put data on the pasteboard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/plist/PlistValue.h"

namespace platform::archive {

class KeyedArchiver;
class KeyedUnarchiver;

class Archivable {
public:
    virtual ~Archivable() = default;
    // The name the unarchiver looks the class up by.
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

using ArchivablePtr = std::shared_ptr<Archivable>;
using ArchivableList = std::vector<ArchivablePtr>;

// The root of an archive: one object or a list of objects.
using ArchiveRoot = std::variant<ArchivablePtr, ArchivableList>;

// Nesting of objects and lists deeper than this is refused, both ways.
inline constexpr int kMaxArchiveDepth = 64;
// Values in one archive beyond this are refused when reading.
inline constexpr std::size_t kMaxArchiveValues = 1'000'000;

class KeyedArchiver {
public:
    // Empty when an object nests deeper than kMaxArchiveDepth (a cycle) or a value cannot be
    // stored.
    static std::vector<std::uint8_t> archivedDataWithRootObject(const Archivable& root);
    static std::vector<std::uint8_t> archivedDataWithRootObject(const ArchivableList& root);

    void encodeInt_forKey(std::int64_t value, std::string_view key);
    void encodeBool_forKey(bool value, std::string_view key);
    // An absent text writes nothing, so it reads back absent, apart from an empty one.
    void encodeObject_forKey(const std::optional<std::string>& text, std::string_view key);
    void encodeBytes_forKey(std::span<const std::uint8_t> bytes, std::string_view key);
    void encodeDate_forKey(PlistDate date, std::string_view key);
    // A null object writes nothing.
    void encodeObject_forKey(const Archivable* object, std::string_view key);
    void encodeArray_forKey(const ArchivableList& objects, std::string_view key);
    void encodeSet_forKey(const ArchivableList& objects, std::string_view key);
    void encodeIntegers_forKey(const std::vector<std::int64_t>& values, std::string_view key);

private:
    KeyedArchiver() = default;
    std::optional<PlistValue> encodeObject(const Archivable& object);
    std::optional<PlistValue> encodeList(const ArchivableList& objects, std::string_view kind);
    void put(std::string_view key, PlistValue value);
    static std::vector<std::uint8_t> finish(std::optional<PlistValue> root);

    PlistValue* current_ = nullptr;
    int depth_ = 0;
    bool failed_ = false;
};

class KeyedUnarchiver {
public:
    // Builds an object of a registered class from its values; null to refuse the values.
    using Factory = std::function<ArchivablePtr(KeyedUnarchiver&)>;

    // Registers (or replaces) the class of that name for every unarchiver of the process.
    static void registerClass(std::string name, Factory factory);

    // None for data that is not an archive, names an unregistered class, nests too deep or
    // holds too many values, or whose factory refuses an object.
    static std::optional<ArchiveRoot> unarchiveObjectWithData(std::span<const std::uint8_t> data);

    bool containsValueForKey(std::string_view key) const;
    // Absent keys and values of another type give 0, false, none or empty.
    std::int64_t decodeIntForKey(std::string_view key) const;
    // The value cut to 32 bits when it does not fit.
    std::int32_t decodeInt32ForKey(std::string_view key) const;
    bool decodeBoolForKey(std::string_view key) const;
    std::optional<std::string> decodeStringForKey(std::string_view key) const;
    std::optional<std::vector<std::uint8_t>> decodeBytesForKey(std::string_view key) const;
    std::optional<PlistDate> decodeDateForKey(std::string_view key) const;
    ArchivablePtr decodeObjectForKey(std::string_view key);
    std::optional<ArchivableList> decodeArrayForKey(std::string_view key);
    std::optional<ArchivableList> decodeSetForKey(std::string_view key);
    std::optional<std::vector<std::int64_t>> decodeIntegersForKey(std::string_view key) const;

private:
    explicit KeyedUnarchiver(std::size_t valueBudget) : budget_(valueBudget) {}
    ArchivablePtr decodeObject(const PlistValue& value);
    std::optional<ArchivableList> decodeList(const PlistValue& value, std::string_view kind);
    const PlistValue* find(std::string_view key) const;
    bool spend(std::size_t count);

    const PlistValue::Dictionary* current_ = nullptr;
    int depth_ = 0;
    std::size_t budget_;
    bool failed_ = false;
};

}  // namespace platform::archive
