// The Secret Service behind the keychain interface. Items carry the attributes "service" and
// "account"; lookups ignore the schema name, so items stored by other tools (secret-tool) with
// the same attributes are found too.
#include <libsecret/secret.h>

#include <string>

#include "platform/keychain/Keychain.h"

namespace platform::keychain {
namespace {

// Lookup, store and clear all use this one schema, so they agree on the attributes that identify
// an item. It is static because callers get a pointer to it, and the entry with a null name ends
// the attribute list.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {"com.korvalen.nd.loomfield.GenericPassword",
                                         SECRET_SCHEMA_DONT_MATCH_NAME,
                                         {
                                             {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

// Any failure to reach or use the service: the error text may name the item, not the secret.
std::int32_t failed(GError* error) {
    // Takes over the error and frees it, so callers must not touch it afterwards.
    g_error_free(error);
    return errSecNotAvailable;
}

// Missing and Failed are kept apart so that an unreachable service is not taken for a free place
// by addGenericPassword.
enum class Lookup { Found, Missing, Failed };

// Looks for the item and copies its password out if the caller wants it; a null password only
// tests for existence. The copy is made before libsecret's own buffer is wiped and freed.
Lookup lookUp(const std::string& service, const std::string& account, SecretText* password) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_nonpageable_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    // Has to come before the null check: the secret is null both after a failure and when no item
    // matches, and only the error tells them apart.
    if (error != nullptr) {
        g_error_free(error);
        return Lookup::Failed;
    }
    if (secret == nullptr) return Lookup::Missing;
    if (password != nullptr) password->assign(secret);
    secret_password_free(secret);  // wipes
    return Lookup::Found;
}

std::int32_t store(const std::string& service, const std::string& account,
                   std::string_view password) {
    SecretText copy(password);  // libsecret wants a terminated string
    // The label is what keychain tools show to the user: service "mail" and account "ann" give
    // "mail (ann)". It is no part of the lookup, which goes by the attributes.
    const std::string label = service + " (" + account + ")";
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), copy.c_str(), nullptr, &error,
        "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr) return failed(error);
    // A refusal without an error still counts as a failure, so success is reported only when
    // libsecret confirms the store.
    return ok ? errSecSuccess : errSecNotAvailable;
}

// No error and nothing removed means that no item matched. Both modify and delete get their
// errSecItemNotFound from here.
std::int32_t clear(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr) return failed(error);
    return removed ? errSecSuccess : errSecItemNotFound;
}

}  // namespace

std::int32_t SecretServiceKeychain::findGenericPassword(std::string_view service,
                                                        std::string_view account,
                                                        SecretText* password) {
    // The check also protects the lookup key: the text goes to libsecret as C strings, where an
    // embedded NUL would cut it short and match another item. The std::string copies below supply
    // the terminator that a string_view may lack.
    if (!isUsableKeychainItem(service, account)) return errSecParam;
    switch (lookUp(std::string(service), std::string(account), password)) {
        case Lookup::Found:
            return errSecSuccess;
        case Lookup::Missing:
            return errSecItemNotFound;
        case Lookup::Failed:
            return errSecNotAvailable;
    }
    return errSecNotAvailable;
}

std::int32_t SecretServiceKeychain::addGenericPassword(std::string_view service,
                                                       std::string_view account,
                                                       std::string_view password) {
    if (!isUsableKeychainItem(service, account) || !isUsableKeychainText(password))
        return errSecParam;
    const std::string s(service), a(account);
    // libsecret's store replaces an item with the same attributes, so the duplicate has to be
    // found beforehand. Only Missing goes on to store(); a failed lookup stops here, as it cannot
    // rule out an existing item.
    switch (lookUp(s, a, nullptr)) {
        case Lookup::Found:
            return errSecDuplicateItem;
        case Lookup::Failed:
            return errSecNotAvailable;
        case Lookup::Missing:
            break;
    }
    return store(s, a, password);
}

std::int32_t SecretServiceKeychain::modifyGenericPassword(std::string_view service,
                                                          std::string_view account,
                                                          std::string_view password) {
    // The new password is checked before anything is cleared, so an unusable one leaves the stored
    // item as it was.
    if (!isUsableKeychainItem(service, account) || !isUsableKeychainText(password))
        return errSecParam;
    const std::string s(service), a(account);
    // Clearing first also replaces an item another tool stored under another schema name.
    const std::int32_t cleared = clear(s, a);
    // Returning here on errSecItemNotFound keeps modify from creating an item that did not exist.
    if (cleared != errSecSuccess) return cleared;
    return store(s, a, password);
}

std::int32_t SecretServiceKeychain::deleteGenericPassword(std::string_view service,
                                                          std::string_view account) {
    if (!isUsableKeychainItem(service, account)) return errSecParam;
    return clear(std::string(service), std::string(account));
}

}  // namespace platform::keychain
