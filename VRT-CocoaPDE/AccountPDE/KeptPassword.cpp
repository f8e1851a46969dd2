/*
 * Keeps the passwords of panel fields in the default keychain, one item for each per-printer key
 * and preference user. Storing takes the field's committed text, removes any clear value found
 * under the same key, then adds, replaces or deletes the keychain item. Reading prefers the
 * keychain and falls back to a clear value, which it moves into the keychain on the way. A
 * keychain failure while storing is logged but not returned as an error. The withPrinterSettings
 * flag selects where clear values are looked for: the print settings or the preferences.
 */
#include "VRT-CocoaPDE/AccountPDE/KeptPassword.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "Common/MRVSecureWipe.h"
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/keychain/Keychain.h"

namespace trav::TRAV_BUILD {
namespace {

namespace keychain = platform::keychain;
namespace print = platform::print;

// The keychain item of a password field: service the per-printer key, account the field's
// preference user.
struct PasswordItem {
    std::string service;
    std::string account;
};

// Gives no item when the field has no parent panel or access info, or when the key cannot be
// built. With no current printer the key function is still called, with an empty optional. Callers
// can use GetParentPanel() without a check once they hold an item.
std::optional<PasswordItem> passwordItem(const BaseControlTRAVWatermark& field) {
    const BasePrintPanelTRAVWatermark* window = field.GetParentPanel();
    if (window == nullptr || field.accessInfo() == nullptr) return std::nullopt;
    const std::string* printer = window->GetCurrentPrinterString();
    std::string service;
    if (!CreateKeyWithCurrentPrinter(
            field.accessInfo()->preferenceKey,
            printer != nullptr ? std::optional<std::string_view>(*printer) : std::nullopt,
            &service))
        return std::nullopt;
    return PasswordItem{std::move(service), field.preferenceUser()};
}

// Adds or replaces the item; an empty password removes it.
std::int32_t keepInKeychain(const PasswordItem& item, std::string_view password) {
    keychain::Keychain& store = keychain::defaultKeychain();
    if (password.empty()) {
        const std::int32_t status = store.deleteGenericPassword(item.service, item.account);
        // Nothing to delete is the wanted state already, so a missing item counts as success.
        return status == keychain::errSecItemNotFound ? keychain::errSecSuccess : status;
    }
    std::int32_t status = store.addGenericPassword(item.service, item.account, password);
    // Adding fails if the item exists, and only then is it modified. Any other failure is returned
    // as it is.
    if (status == keychain::errSecDuplicateItem)
        status = store.modifyGenericPassword(item.service, item.account, password);
    return status;
}

// A clear value an earlier version left under the per-printer key; removed from its store.
std::optional<std::string> takeClearValue(const PasswordItem& item, print::PMPrintSettings settings,
                                          bool withPrinterSettings) {
    if (withPrinterSettings) {
        const std::string* value = settings != nullptr ? settings->find(item.service) : nullptr;
        if (value == nullptr) return std::nullopt;
        // Copied before the entry is removed, since the pointer refers to the value held in the
        // settings.
        std::string clear = *value;
        print::PMPrintSettingsSetValue(settings, item.service, std::nullopt, false);
        return clear;
    }
    const auto stored =
        platform::CFPreferencesCopyValue(item.service, platform::kCFPreferencesAnyApplication,
                                         item.account, platform::kCFPreferencesCurrentHost);
    // A stored value that is not a string is left where it is.
    if (!stored || stored->asString() == nullptr) return std::nullopt;
    std::string clear = *stored->asString();
    platform::CFPreferencesSetValue(item.service, std::nullopt,
                                    platform::kCFPreferencesAnyApplication, item.account,
                                    platform::kCFPreferencesCurrentHost);
    // Writes the removal out, rather than leaving it pending in memory.
    platform::CFPreferencesSynchronize(platform::kCFPreferencesAnyApplication, item.account,
                                       platform::kCFPreferencesCurrentHost);
    return clear;
}

void logUnremembered(const char* prefix, const char* call, std::int32_t status) {
    // Never the password; only that it was not remembered.
    std::fprintf(stderr, "%s : password not remembered (%s %d)\n", prefix, call, status);
}

}  // namespace

bool IsPasswordField(const BaseControlTRAVWatermark& field) {
    return field.accessInfo() != nullptr && field.accessInfo()->kind == kAccessKindPassword;
}

// True means the caller may go on, not that the password was kept: a field without a key returns
// true with nothing done, and so does a failed keychain call. False means there was no control
// block or no item could be formed.
bool StoreFieldPassword(const BaseControlTRAVWatermark& field, bool withPrinterSettings,
                        const char* logPrefix) {
    if (field.accessInfo() == nullptr || field.accessInfo()->preferenceKey == nullptr) return true;
    const auto* committed = reinterpret_cast<const char*>(field.GetControlBlkPtr());
    if (committed == nullptr) return false;
    // The length is capped at kTextBlockSize - 1, so a block without a terminator is not read past
    // its end. This is a view into the control block, not another copy of the password. An empty
    // text makes keepInKeychain delete the item.
    const std::string_view value(committed, ::strnlen(committed, kTextBlockSize - 1));
    const auto item = passwordItem(field);
    if (!item) return false;
    // Any clear value of an earlier version goes in any case.
    if (auto clear = takeClearValue(*item, field.GetParentPanel()->GetCurrentPMPrintSettings(),
                                    withPrinterSettings)) {
        // The value itself is not needed here, as the field's text replaces it; only its removal
        // counts.
        mfp::secureWipe(clear->data(), clear->size());
    }
    const std::int32_t status = keepInKeychain(*item, value);
    // An unreachable keychain leaves the password unremembered; the print goes on.
    if (status != keychain::errSecSuccess) logUnremembered(logPrefix, "store", status);
    return true;
}

// Returns what the field's conversion reports, or false when there is no item or no usable value.
// The prefix is used only for logging.
bool ReadFieldPassword(BaseControlTRAVWatermark& field, bool withPrinterSettings,
                       const char* logPrefix) {
    const auto take = [&field](const char* value) {
        return field.ConvertFromPreferenceString(value);
    };
    const auto item = passwordItem(field);
    if (!item) return false;
    keychain::SecretText password;
    const std::int32_t status =
        keychain::defaultKeychain().findGenericPassword(item->service, item->account, &password);
    // Done even when the keychain had the password, so a leftover clear value is removed on any
    // read that gets this far.
    std::optional<std::string> clear = takeClearValue(
        *item, field.GetParentPanel()->GetCurrentPMPrintSettings(), withPrinterSettings);
    bool read = false;
    if (status == keychain::errSecSuccess) {
        read = take(password.c_str());
    } else if (clear && clear->size() < kTextBlockSize) {
        // Reached when the keychain gave no password. The size test leaves room for the
        // terminator: a text of kTextBlockSize - 1 characters is taken, one of kTextBlockSize is
        // not.
        read = take(clear->c_str());
        const std::int32_t moved = keepInKeychain(*item, *clear);
        // A failed move is only logged; the field already has the value, and the result stays that
        // of the conversion.
        if (moved != keychain::errSecSuccess) logUnremembered(logPrefix, "move", moved);
    }
    // Must stay after both uses above, the conversion and the move, as it overwrites the text they
    // read.
    if (clear) mfp::secureWipe(clear->data(), clear->size());
    return read;
}

}  // namespace trav::TRAV_BUILD
