/*
 * Answers settings of one domain from three dictionaries in memory and changes the persistent one
 * by rewriting its property list. Reads go through objectForKey, which takes the first hit among
 * arguments, file and registered values; the typed getters convert that one value. Setters and
 * removal meet in changePersistent, which reads the file afresh, applies one change and writes it
 * back. An object's mutex guards its dictionaries and its failed-write flag, while the process
 * arguments have a lock of their own. Construction and synchronize copy the arguments, so these
 * must be set beforehand to count.
 */
#include "platform/defaults/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "platform/bundle/Bundle.h"
#include "platform/paths/InstallPaths.h"
#include "platform/text/Text.h"

namespace platform::defaults {
namespace {

struct ProcessArguments {
    std::mutex mutex;
    std::vector<std::string> arguments;
};

// Allocated once and not freed, so the arguments can still be used by code that runs during static
// destruction.
ProcessArguments& processArguments() {
    static ProcessArguments* arguments = new ProcessArguments;
    return *arguments;
}

// A lone "-" is no key, nor is a dash before a digit, so "-3" is a value. A double dash does
// count: "--unrelated" is a key named "-unrelated".
bool looksLikeKey(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// "-Key value" pairs, where the value is not itself a key (a negative number is a value); a
// later pair wins.
PlistValue::Dictionary argumentDomain() {
    ProcessArguments& p = processArguments();
    std::lock_guard lock(p.mutex);
    PlistValue::Dictionary domain;
    const auto& args = p.arguments;
    // The bound leaves out the last argument, which has no value after it. A key followed by
    // another key moves on by one only, so the second gets its own turn: "-Flag -Offset -3" skips
    // "-Flag" and stores "-3" for "Offset".
    for (std::size_t i = 0; i + 1 < args.size();) {
        if (looksLikeKey(args[i]) && !looksLikeKey(args[i + 1])) {
            domain.insert_or_assign(args[i].substr(1), PlistValue::string(args[i + 1]));
            i += 2;
        } else {
            ++i;
        }
    }
    return domain;
}

// Makes the parent folders of a file path, one for each slash after the first character:
// "/a/b/c.plist" gives "/a" and "/a/b". What follows the last slash is the file name and is not
// made. New folders are open to their owner only.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A refused name, an unreadable file and a root that is not a dictionary all give an empty result,
// so callers can build on it without a check.
PlistValue::Dictionary readDomain(std::string_view name) {
    const auto path = persistentDomainPath(name);
    if (!path) return {};
    auto value = PlistValue::readFile(*path);
    if (!value || value->asDictionary() == nullptr) return {};
    return *value->asDictionary();
}

bool writeDomain(const PlistValue::Dictionary& domain, std::string_view name) {
    const auto path = persistentDomainPath(name);
    if (!path || !makeFolders(*path)) return false;
    return PlistValue::dictionary(domain).writeFile(*path, PlistFormat::Binary);
}

// Without a main bundle the name is empty, which persistentDomainPath refuses: such an object
// still answers from arguments and registered values, but its setters return false.
std::string defaultDomain() {
    const auto bundle = mainBundle();
    return bundle ? bundle->identifier : std::string();
}

}  // namespace

void setProcessArguments(std::vector<std::string> arguments) {
    ProcessArguments& p = processArguments();
    std::lock_guard lock(p.mutex);
    p.arguments = std::move(arguments);
}

// A slash would let the name reach another folder, and a NUL byte would end the path early in C
// calls. Inner dots, as in "org.example.app", are fine.
std::optional<std::string> persistentDomainPath(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return paths::userLibraryFolder() + "/Preferences/" + std::string(name) + ".plist";
}

UserDefaults::UserDefaults() : UserDefaults(defaultDomain()) {}

// Members are initialized in the order the class declares them, so domain_ is filled before
// readDomain uses it; moving the declarations would break this.
UserDefaults::UserDefaults(std::string domain)
    : domain_(std::move(domain)), arguments_(argumentDomain()), persistent_(readDomain(domain_)) {}

// Made on the first call and never destroyed. Arguments set after that call show only once
// synchronize has run.
UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults* standard = new UserDefaults;
    return *standard;
}

void UserDefaults::registerDefaults(const Dictionary& registration) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : registration) registration_.insert_or_assign(key, value);
}

// The first domain that has the key ends the search, even when a typed getter cannot convert its
// value; there is no second try further down. The result is a copy made under the lock, so it
// outlives later changes.
std::optional<PlistValue> UserDefaults::objectForKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    for (const Dictionary* domain : {&arguments_, &persistent_, &registration_}) {
        if (auto it = domain->find(key); it != domain->end()) return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (const auto* text = value->asString()) return *text;
    if (auto integer = value->asInteger()) return std::to_string(*integer);
    // std::to_string writes six decimals, so 2.5 becomes "2.500000".
    if (auto real = value->asReal()) return std::to_string(*real);
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value) return 0;
    if (auto integer = value->asInteger()) return *integer;
    if (auto boolean = value->asBoolean()) return *boolean ? 1 : 0;
    if (auto real = value->asReal()) {
        // Casting a real beyond the 64-bit range (about 9.22e18) is undefined, so such values,
        // infinities and NaN give 0. Others are cut toward zero: -2.7 gives -2.
        return std::isfinite(*real) && std::fabs(*real) < 9.2e18 ? static_cast<std::int64_t>(*real)
                                                                 : 0;
    }
    if (const auto* text = value->asString()) return text::intValue(*text);
    return 0;
}

std::optional<bool> boolValueOf(const PlistValue& value) {
    if (auto boolean = value.asBoolean()) return *boolean;
    if (auto integer = value.asInteger()) return *integer != 0;
    if (auto real = value.asReal()) return *real != 0.0;
    if (const auto* text = value.asString()) return text::boolValue(*text);
    return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    return value ? boolValueOf(*value).value_or(false) : false;
}

std::optional<PlistValue::Array> UserDefaults::arrayForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value || value->asArray() == nullptr) return std::nullopt;
    return *value->asArray();
}

std::optional<PlistValue::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    const auto value = objectForKey(key);
    if (!value || value->asDictionary() == nullptr) return std::nullopt;
    return *value->asDictionary();
}

bool UserDefaults::setObject_forKey(PlistValue value, std::string_view key) {
    return changePersistent(key, std::move(value));
}

bool UserDefaults::setInteger_forKey(std::int64_t value, std::string_view key) {
    return changePersistent(key, PlistValue::integer(value));
}

bool UserDefaults::setBool_forKey(bool value, std::string_view key) {
    return changePersistent(key, PlistValue::boolean(value));
}

bool UserDefaults::removeObjectForKey(std::string_view key) {
    return changePersistent(key, std::nullopt);
}

// Holds the lock across read, change and write, so threads sharing this object cannot lose each
// other's keys. A value of nullopt removes the key; removing an absent one still rewrites the
// file.
bool UserDefaults::changePersistent(std::string_view key, std::optional<PlistValue> value) {
    std::lock_guard lock(mutex_);
    // Start from the file so keys saved by another process meanwhile survive.
    Dictionary domain = readDomain(domain_);
    if (value) {
        domain.insert_or_assign(std::string(key), std::move(*value));
    } else if (auto it = domain.find(key); it != domain.end()) {
        domain.erase(it);
    }
    const bool written = writeDomain(domain, domain_);
    if (!written) writeFailed_ = true;
    // Memory takes the change even if the write failed, so reads give the new value until
    // synchronize goes back to the file.
    persistent_ = std::move(domain);
    return written;
}

// Reads the file on each call and touches no member, hence no lock. Unlike readDomain it keeps "no
// usable file" apart from an empty dictionary.
std::optional<PlistValue::Dictionary> UserDefaults::persistentDomainForName(
    std::string_view name) const {
    const auto path = persistentDomainPath(name);
    if (!path) return std::nullopt;
    auto value = PlistValue::readFile(*path);
    if (!value || value->asDictionary() == nullptr) return std::nullopt;
    return *value->asDictionary();
}

bool UserDefaults::setPersistentDomain_forName(const Dictionary& domain, std::string_view name) {
    std::lock_guard lock(mutex_);
    const bool written = writeDomain(domain, name);
    if (!written) writeFailed_ = true;
    // For the object's own domain the copy in memory follows, but here only after a successful
    // write.
    if (written && name == domain_) persistent_ = domain;
    return written;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // Reloading drops from memory a change whose write had failed, while registered values stay.
    // Clearing the flag below makes each failure count for one call only.
    arguments_ = argumentDomain();
    persistent_ = readDomain(domain_);
    const bool ok = !writeFailed_;
    writeFailed_ = false;
    return ok;
}

}  // namespace platform::defaults
