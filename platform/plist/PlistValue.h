// Property-list values (dictionary, array, string, integer, real, boolean, data, date), read from
// and written to XML and binary property lists through libplist.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

enum class PlistFormat { Xml, Binary };

// A moment as seconds since 1970-01-01 UTC plus microseconds (0..999999).
struct PlistDate {
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
    bool operator==(const PlistDate&) const = default;
};

class PlistValue {
public:
    enum class Type { Dictionary, Array, String, Integer, Real, Boolean, Data, Date };
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;
    using Array = std::vector<PlistValue>;
    using Data = std::vector<std::uint8_t>;

    // An empty dictionary.
    PlistValue() = default;

    static PlistValue dictionary(Dictionary entries = {});
    static PlistValue array(Array items = {});
    static PlistValue string(std::string text);
    // Integers above INT64_MAX in a file read as their two's-complement value.
    static PlistValue integer(std::int64_t value);
    static PlistValue real(double value);
    static PlistValue boolean(bool value);
    static PlistValue data(Data bytes);
    static PlistValue date(PlistDate when);

    Type type() const { return static_cast<Type>(value_.index()); }

    // The value when it has that type, else nullptr / none.
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&value_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&value_); }
    const Array* asArray() const { return std::get_if<Array>(&value_); }
    Array* asArray() { return std::get_if<Array>(&value_); }
    const std::string* asString() const { return std::get_if<std::string>(&value_); }
    const Data* asData() const { return std::get_if<Data>(&value_); }
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asReal() const;
    std::optional<bool> asBoolean() const;
    std::optional<PlistDate> asDate() const;

    // Dictionary access: the entry for a key, or nullptr when absent or not a dictionary.
    const PlistValue* find(std::string_view key) const;
    // Sets an entry; does nothing when this is not a dictionary.
    void set(std::string key, PlistValue value);

    bool operator==(const PlistValue&) const = default;

    // Parses an XML or binary property list (told apart by the "bplist00" magic); none when the
    // bytes are not a property list.
    static std::optional<PlistValue> parse(std::span<const std::uint8_t> bytes);
    // Reads a property-list file; none when it is missing, unreadable, over 64 MiB or malformed.
    static std::optional<PlistValue> readFile(const std::string& path);

    // Empty when a value cannot be stored: a date before 1933 or after 2069 (libplist keeps
    // 32-bit seconds from 2001).
    std::vector<std::uint8_t> serialize(PlistFormat format) const;
    // Writes through a temporary file renamed into place, so a reader never sees half a file.
    bool writeFile(const std::string& path, PlistFormat format) const;

private:
    using Storage =
        std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Data, PlistDate>;
    explicit PlistValue(Storage value) : value_(std::move(value)) {}

    Storage value_;
};

}  // namespace platform
