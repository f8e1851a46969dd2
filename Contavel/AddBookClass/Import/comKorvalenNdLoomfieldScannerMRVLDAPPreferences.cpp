// The LDAP settings in the editor's user defaults and the bind password in the keychain. An
// older installation left the password in clear text under the default "password": it is
// moved into the keychain as soon as it is read, and the default goes only once the keychain
// holds it, so that a desktop without a Secret Service loses nothing.
#include "Common/MRVSecureWipe.h"
#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/Keychain.h"

using Info = comKorvalenNdLoomfieldScannerMRVLDAPInfo;
using Settings = comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo;
using platform::PlistValue;

namespace {

// Moves the settings between the client, the user defaults and the keychain. Three tables pair
// each defaults key with a getter and a setter, and resetting, filling in, reading and writing are
// loops over them. The password is in none of the tables: reading takes it from the keychain item
// named by server and bind name, and falls back to the old default under this key. Server and bind
// name must therefore be read before the password, and the item last read is remembered so that
// writing can remove it after a rename.
constexpr char kLegacyPasswordKey[] = "password";

platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

using TextGetter = const std::string& (Settings::*)() const;
using TextSetter = void (Settings::*)(const Settings::Text&);
using IntGetter = std::int32_t (Settings::*)() const;
using IntSetter = void (Settings::*)(std::int32_t);
using FlagGetter = bool (Settings::*)() const;
using FlagSetter = void (Settings::*)(bool);

// The member pointers are typed on the settings base class, so one row works both on a client and
// on the bare object that supplies the defaults.
struct TextSetting {
    const char* key;
    TextGetter get;
    TextSetter set;
};
struct IntSetting {
    const char* key;
    IntGetter get;
    IntSetter set;
    // When set, the value is read as a boolean and turned into 0 or 1; writing still stores the
    // integer.
    bool readAsFlag;
};
struct FlagSetting {
    const char* key;
    FlagGetter get;
    FlagSetter set;
};

// A new text setting needs just a row here to be reset, filled in, read and written. The keys are
// the names already stored, so renaming one would leave the saved value unread.
constexpr TextSetting kTexts[] = {
    {"LDAPItemNameString", &Info::LDAPItemName, &Info::setLDAPItemName},
    {"LDAPItemPPhoneNumberString", &Info::LDAPItemPhoneNumber, &Info::setLDAPItemPhoneNumber},
    {"LDAPItemCompanyNameString", &Info::LDAPItemCompanyName, &Info::setLDAPItemCompanyName},
    {"LDAPItemNoteString", &Info::LDAPItemNote, &Info::setLDAPItemNote},
    {"LDAPItemMailString", &Info::LDAPItemMail, &Info::setLDAPItemMail},
    {"serverName", &Info::LDAPserverName, &Info::setLDAPserverName},
    {"userName", &Info::LDAPuserName, &Info::setLDAPuserName},
    {"searchDN", &Info::LDAPsearchDN, &Info::setLDAPsearchDN},
};
constexpr IntSetting kIntegers[] = {
    {"portNumber", &Info::LDAPportNumber, &Info::setLDAPportNumber, false},
    {"searchSizeLimit", &Info::LDAPsearchSizeLimit, &Info::setLDAPsearchSizeLimit, false},
    {"searchScopeMatrix", &Info::LDAPsearchScopeMatrix, &Info::setLDAPsearchScopeMatrix, false},
    {"searchTimeoutMatrix", &Info::LDAPsearchTimeoutMatrix, &Info::setLDAPsearchTimeoutMatrix,
     true},
    {"searchSecond", &Info::LDAPsearchSecond, &Info::setLDAPsearchSecond, false},
};
constexpr FlagSetting kFlags[] = {
    {"useSSL", &Info::LDAPuseSSL, &Info::setLDAPuseSSL},
    {"needCertification", &Info::LDAPneedCertification, &Info::setLDAPneedCertification},
    {"kerberos", &Info::LDAPuseKerberos, &Info::setLDAPuseKerberos},
    {"useReference", &Info::LDAPuseReference, &Info::setLDAPuseReference},
};

// Add, or replace the item that exists.
std::int32_t storePassword(const std::string& service, const std::string& account,
                           const std::string& password) {
    auto& keychain = platform::keychain::defaultKeychain();
    // Adding comes first, and only the answer that the item exists leads to replacing it. Any
    // other failure is returned unchanged for the caller to act on.
    std::int32_t status = keychain.addGenericPassword(service, account, password);
    if (status == platform::keychain::errSecDuplicateItem) {
        status = keychain.modifyGenericPassword(service, account, password);
    }
    return status;
}

}  // namespace

comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo::
    ~comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo() {
    // Must happen in the destructor's body, while the string still owns its buffer; the member is
    // released right after.
    mfp::secureWipe(password_.data(), password_.size());
}

void comKorvalenNdLoomfieldScannerMRVLDAPPreferenceInfo::setLDAPpassword(const Text& value) {
    if (!value) return;
    // The old characters are overwritten before the assignment, which might otherwise free the
    // buffer or cover just part of it with a shorter password.
    mfp::secureWipe(password_.data(), password_.size());
    password_ = *value;
}

void Info::initParam() {
    // A default-constructed object supplies the values, so the defaults are written down once, in
    // the field initializers.
    const Settings fresh;
    for (const TextSetting& s : kTexts) (this->*s.set)((fresh.*s.get)());
    for (const IntSetting& s : kIntegers) (this->*s.set)((fresh.*s.get)());
    for (const FlagSetting& s : kFlags) (this->*s.set)((fresh.*s.get)());
    // The tables do not cover the password, so it has to be cleared separately.
    setLDAPpassword(std::string());
    validateCount_ = 0;
}

void Info::initLDAPPreference() {
    const Settings fresh;
    auto& store = defaults();
    for (const TextSetting& s : kTexts) {
        // Only an absent key is written: a stored searchSizeLimit of 2 stays 2, while a missing
        // one becomes 100.
        if (!store.objectForKey(s.key))
            store.setObject_forKey(PlistValue::string((fresh.*s.get)()), s.key);
    }
    for (const IntSetting& s : kIntegers) {
        if (!store.objectForKey(s.key)) store.setInteger_forKey((fresh.*s.get)(), s.key);
    }
    for (const FlagSetting& s : kFlags) {
        if (!store.objectForKey(s.key)) store.setBool_forKey((fresh.*s.get)(), s.key);
    }
}

// The fixed text is part of the stored item's name, so changing it would make passwords already
// saved impossible to find. For the server "example" the service is "ContavelZU LDAP example".
std::string Info::keychainService() const { return "ContavelZU LDAP " + LDAPserverName(); }

std::string Info::keychainAccount() const {
    return LDAPuserName().empty() ? std::string("(anonymous)") : LDAPuserName();
}

void Info::readLDAPPreference() {
    auto& store = defaults();
    for (const TextSetting& s : kTexts) (this->*s.set)(store.stringForKey(s.key));
    for (const IntSetting& s : kIntegers) {
        const std::int64_t value =
            s.readAsFlag ? (store.boolForKey(s.key) ? 1 : 0) : store.integerForKey(s.key);
        (this->*s.set)(static_cast<std::int32_t>(value));
    }
    for (const FlagSetting& s : kFlags) (this->*s.set)(store.boolForKey(s.key));

    // Computed after the loops because both names come from settings just read. It is recorded
    // even when no item is found, since writing compares against it.
    readItem_.emplace(keychainService(), keychainAccount());
    platform::keychain::SecretText stored;
    if (platform::keychain::defaultKeychain().findGenericPassword(
            readItem_->first, readItem_->second, &stored) == platform::keychain::errSecSuccess) {
        // A password found in the keychain wins, and the old default is not looked at; if one is
        // still there, it stays until a successful write removes it.
        setLDAPpassword(std::string(stored.view()));
        return;
    }
    passwordFromLegacyDefault();
}

bool Info::passwordFromLegacyDefault() {
    auto& store = defaults();
    auto legacy = store.stringForKey(kLegacyPasswordKey);
    // A missing and an empty old default are treated alike: the password is left unchanged and
    // nothing is stored.
    if (!legacy || legacy->empty()) return false;
    setLDAPpassword(*legacy);
    // The local copy is overwritten once the client holds the password, as the string would
    // otherwise release it readable.
    mfp::secureWipe(legacy->data(), legacy->size());
    platform::keychain::SecretText check;
    // Storing, reading back and comparing must all succeed before the old default goes. If one
    // fails, the password is still usable in this run and the next read tries again.
    if (storePassword(keychainService(), keychainAccount(), LDAPpassword()) ==
            platform::keychain::errSecSuccess &&
        platform::keychain::defaultKeychain().findGenericPassword(
            keychainService(), keychainAccount(), &check) == platform::keychain::errSecSuccess &&
        check.view() == LDAPpassword()) {
        store.removeObjectForKey(kLegacyPasswordKey);
    }
    // True means that an old password was found and taken over, even when moving it to the
    // keychain failed.
    return true;
}

void Info::writeLDAPPreference() {
    auto& store = defaults();
    for (const TextSetting& s : kTexts)
        store.setObject_forKey(PlistValue::string((this->*s.get)()), s.key);
    for (const IntSetting& s : kIntegers) store.setInteger_forKey((this->*s.get)(), s.key);
    for (const FlagSetting& s : kFlags) store.setBool_forKey((this->*s.get)(), s.key);

    auto& keychain = platform::keychain::defaultKeychain();
    // Built from the present names, while readItem_ holds those at the last read or write. After a
    // change of server from "a" to "b" the two differ and the item of "a" is deleted; a client
    // that has done neither deletes nothing on this ground.
    const std::pair<std::string, std::string> item{keychainService(), keychainAccount()};
    // A renamed server or bind name leaves no password behind under the old name.
    if (readItem_ && *readItem_ != item)
        keychain.deleteGenericPassword(readItem_->first, readItem_->second);
    std::int32_t status = platform::keychain::errSecSuccess;
    // An empty password means no item at all, so it is deleted and not stored empty.
    if (LDAPpassword().empty()) {
        const std::int32_t deleted = keychain.deleteGenericPassword(item.first, item.second);
        // An item that was not there is already in the wanted state and counts as success; other
        // results of the deletion are kept.
        if (deleted != platform::keychain::errSecItemNotFound) status = deleted;
    } else {
        status = storePassword(item.first, item.second, LDAPpassword());
    }
    // After a failed keychain operation the old clear-text default stays, as it may be the only
    // stored copy of the password.
    if (status == platform::keychain::errSecSuccess) store.removeObjectForKey(kLegacyPasswordKey);
    // The next write on this object then compares against the names used now, not those of the
    // original read.
    readItem_ = item;
}
