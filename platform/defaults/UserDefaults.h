// User defaults: the settings of one application domain, looked up in the arguments of the
// process ("-Key value"), then the domain's persistent file, then the registered values.
//
// A persistent domain is one property list, "<user library>/Preferences/<domain>.plist".
// Setters write the file at once (read, change, write through a temporary file), so other keys
// another process saved meanwhile are kept; `synchronize` re-reads the file.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PlistValue.h"

namespace platform::defaults {

// The process arguments the argument domain is read from (argv[1..]); main sets them before
// the first user-defaults object is made.
void setProcessArguments(std::vector<std::string> arguments);

// "<user library>/Preferences/<name>.plist"; none for a name that is not a plain file name.
std::optional<std::string> persistentDomainPath(std::string_view name);

// The truth value a stored value answers: a boolean, a number other than 0, or a text such as
// "YES"/"NO"; none for any other kind of value.
std::optional<bool> boolValueOf(const PlistValue& value);

class UserDefaults {
public:
    using Dictionary = PlistValue::Dictionary;

    // The main bundle's identifier as domain, or `domain` when given.
    UserDefaults();
    explicit UserDefaults(std::string domain);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The process-wide object of the main bundle's domain.
    static UserDefaults& standardUserDefaults();

    const std::string& domain() const { return domain_; }

    // Values used when neither the arguments nor the file has the key; merged over earlier ones.
    void registerDefaults(const Dictionary& registration);

    std::optional<PlistValue> objectForKey(std::string_view key) const;
    // A text, or a number as decimal text; none otherwise.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // An integer, a boolean as 0/1, a real truncated, a text by its leading number; else 0.
    std::int64_t integerForKey(std::string_view key) const;
    // A boolean, a number other than 0, a text such as "YES"/"NO" read as a truth value.
    bool boolForKey(std::string_view key) const;
    std::optional<PlistValue::Array> arrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;

    // Each answers whether the change reached the file.
    bool setObject_forKey(PlistValue value, std::string_view key);
    bool setInteger_forKey(std::int64_t value, std::string_view key);
    bool setBool_forKey(bool value, std::string_view key);
    bool removeObjectForKey(std::string_view key);

    // The stored dictionary of any domain; none when it has no file or the file is malformed.
    std::optional<Dictionary> persistentDomainForName(std::string_view name) const;
    // Replaces a whole domain's file.
    bool setPersistentDomain_forName(const Dictionary& domain, std::string_view name);

    // Re-reads this domain's file and the process arguments; false when a change could not be
    // written since the last call.
    bool synchronize();

private:
    bool changePersistent(std::string_view key, std::optional<PlistValue> value);

    mutable std::mutex mutex_;
    std::string domain_;
    Dictionary arguments_;
    Dictionary persistent_;
    Dictionary registration_;
    bool writeFailed_ = false;
};

}  // namespace platform::defaults
