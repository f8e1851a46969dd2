// Where a control's value is stored: the print settings (the ticket) and the per-printer store,
// which is the system preferences up to system 0x106F and the job's print settings after.
#include <array>
#include <cstring>
#include <string_view>

#include "Common/MRVSecureWipe.h"
#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PrintSettingsHelpers.h"
#include "VRT-CocoaPDE/TRAVFramework/TicketText.h"
#include "platform/defaults/CFPreferences.h"
#include "platform/text/Text.h"
#include "platform/ui/window/Layout.h"

namespace trav::TRAV_BUILD {
namespace {

namespace print = platform::print;

// The last system whose per-printer values live in the system preferences.
constexpr std::int32_t kLastSystemPreferencesVersion = 0x106F;
// A stored value is read into a 255-byte buffer with its terminating zero.
constexpr std::size_t kStoredTextLimit = 254;

using TextBlock = std::array<char, kTextBlockSize>;

// The text up to its first zero, or the whole block if it has none, so the read never leaves the
// block. The view points into the block and must not outlive it.
std::string_view textIn(const TextBlock& text) {
    return std::string_view(text.data(), ::strnlen(text.data(), text.size()));
}

// The limit is inclusive: 0x106F still uses the system preferences, 0x1070 doesn't. A failed
// version query counts as a later system.
bool systemPreferencesInUse() {
    std::int32_t version = 0;
    return Gestalt_ALT(gestaltSystemVersion, &version) == 0 &&
           version <= kLastSystemPreferencesVersion;
}

// A stored text as the control reads it back; none when it does not fit.
std::optional<TextBlock> storedText(std::string_view value) {
    // A text of 254 bytes is accepted and one of 255 refused rather than cut, since a cut could
    // change the value or split a character. The block starts zeroed, so the copied text is
    // terminated.
    if (value.size() > kStoredTextLimit || !platform::text::isValidUtf8(value)) return std::nullopt;
    TextBlock text{};
    std::memcpy(text.data(), value.data(), value.size());
    return text;
}

}  // namespace

// Expects the access info and its ticket key to be present, which TicketText checks for the
// callers. A control whose output is null stores an empty text under its key, whatever text was
// passed.
bool BaseControlTRAVWatermark::WriteTicketText(print::PMPrintSettings settings, bool lock,
                                               const std::string& text, bool whole) {
    if (IsOutputNullToTicket()) {
        return SetValueToSettingsWithTicketKeyAndLock("", settings,
                                                      ctrlDataAccessInfoPtr->ticketKey, lock) == 0;
    }
    // The escaped form of a long text passes the helper's 255-character working copy, which
    // would cut it inside a byte's group; it holds nothing that helper would replace.
    if (whole) {
        return settings != nullptr &&
               print::PMPrintSettingsSetValue(settings, ctrlDataAccessInfoPtr->ticketKey, text,
                                              lock) == print::kPMNoError;
    }
    return SetValueToSettingsWithTicketKeyAndLock(text.c_str(), settings,
                                                  ctrlDataAccessInfoPtr->ticketKey, lock) == 0;
}

// Fills the block with the control's ticket form. False means there is no key or the conversion
// failed, and the callers then leave the ticket untouched. The last byte is forced to zero so that
// a conversion that fills the block still ends inside it.
bool BaseControlTRAVWatermark::TicketText(TextBuffer text) {
    if (ctrlDataAccessInfoPtr == nullptr || ctrlDataAccessInfoPtr->ticketKey == nullptr) {
        return false;
    }
    if (!ConvertToTickectData(text)) return false;
    text.back() = '\0';
    return true;
}

bool BaseControlTRAVWatermark::SetValueToTicket_withParam(print::PMPrintSettings settings,
                                                          bool lock) {
    TextBlock text{};
    // Declared after the block, so it is destroyed first and wipes the text on every way out,
    // early returns included.
    const mfp::WipeOnExit wipeText(text);
    if (!TicketText(text)) return false;
    const std::string_view plain = textIn(text);
    // Only a text that needs escaping takes the direct route to the settings; any other goes
    // through the helper.
    if (NeedsTicketEscape(plain)) {
        return WriteTicketText(settings, lock, EscapeTicketText(plain), true);
    }
    return WriteTicketText(settings, lock, std::string(plain), false);
}

bool BaseControlTRAVWatermark::SetValueToTicketWithQTREnc_withParam(print::PMPrintSettings settings,
                                                                    bool lock) {
    TextBlock text{};
    const mfp::WipeOnExit wipeText(text);
    if (!TicketText(text)) return false;
    TextBlock scrambled{};
    const mfp::WipeOnExit wipeScrambled(scrambled);
    // The scrambled form has a block of its own with its own wipe. A text that can't be scrambled
    // is not written at all, instead of falling back to the plain form.
    if (!ScrambleTicketText(textIn(text), scrambled)) return false;
    std::string encoded(textIn(scrambled));
    const bool written = WriteTicketText(settings, lock, encoded, false);
    // The string is a separate heap copy that the two block wipes don't reach, so it is cleared
    // here, once the write no longer needs it.
    mfp::secureWipe(encoded.data(), encoded.size());
    return written;
}

// Picks the scrambled or the plain form for this control. The match is by tag, not by widget
// address, so any listed widget with the same tag selects scrambling. Null entries are skipped,
// and a control without a widget is written plain.
bool BaseControlTRAVWatermark::SetValueToTicket_withParam_encryptArray(
    print::PMPrintSettings settings, bool lock, const std::vector<QWidget*>& encrypt) {
    bool scrambled = false;
    if (ControlPtr) {
        const int tag = platform::ui::tagOf(*ControlPtr);
        for (QWidget* element : encrypt) {
            scrambled = scrambled || (element != nullptr && platform::ui::tagOf(*element) == tag);
        }
    }
    return scrambled ? SetValueToTicketWithQTREnc_withParam(settings, lock)
                     : SetValueToTicket_withParam(settings, lock);
}

// Builds the key from the preference key and the current printer, so each printer keeps its own
// value. The callers check the access info first. Without a parent panel there is no key; a panel
// without a current printer passes that on as an absent name.
std::optional<std::string> BaseControlTRAVWatermark::PerPrinterKey() const {
    if (ctrlParentPanelPtr == nullptr) return std::nullopt;
    const std::string* printer = ctrlParentPanelPtr->GetCurrentPrinterString();
    std::string key;
    if (!CreateKeyWithCurrentPrinter(
            ctrlDataAccessInfoPtr->preferenceKey,
            printer != nullptr ? std::optional<std::string_view>(*printer) : std::nullopt, &key)) {
        return std::nullopt;
    }
    return key;
}

// The steps both preference writers share. True means text and key are ready to store. False means
// stop, and the caller returns *result: true where there is nothing to store, such as a control
// without a preference key, and false for a failure. On a true return *result is still false and
// carries no meaning.
bool BaseControlTRAVWatermark::PreparePreferenceText(TextBuffer text, std::string* key,
                                                     bool* result) {
    *result = true;
    if (ctrlDataAccessInfoPtr == nullptr || ctrlDataAccessInfoPtr->preferenceKey == nullptr) {
        return false;
    }
    *result = false;
    // Either store keeps its values in clear text: a password is never remembered there.
    if (ctrlDataAccessInfoPtr->kind == kAccessKindPassword) return false;
    // A control without data is a failure here, unlike one without a preference key.
    if (ctrlDataBlkPtr.empty()) return false;
    // Only administrators write the preferences of any user.
    if (userNameinPreference != platform::kCFPreferencesCurrentUser && !IsUserAdmin()) {
        *result = true;
        // Skipping the write for a user who isn't an administrator counts as success, so the
        // caller doesn't see an error.
        return false;
    }
    if (!ConvertToPreferenceString(text)) return false;
    text.back() = '\0';
    auto perPrinter = PerPrinterKey();
    if (!perPrinter) return false;
    *key = std::move(*perPrinter);
    return true;
}

bool BaseControlTRAVWatermark::SetValueToPreference() {
    TextBlock text{};
    const mfp::WipeOnExit wipeText(text);
    std::string key;
    bool result = false;
    if (!PreparePreferenceText(text, &key, &result)) return result;
    // On later systems this writes nothing and still reports success; there the value is kept by
    // SetValueToPreferenceWithPrinterSettings.
    if (!systemPreferencesInUse()) return true;
    const std::string_view value = textIn(text);
    if (!platform::text::isValidUtf8(value)) return false;
    // The value is set for the chosen user on the current host, and GetValueFromPreference must
    // use the same application, user and host to find it again.
    platform::CFPreferencesSetValue(key, platform::PlistValue::string(std::string(value)),
                                    platform::kCFPreferencesAnyApplication, userNameinPreference,
                                    platform::kCFPreferencesCurrentHost);
    // Setting the value doesn't by itself store it; synchronizing does, so its outcome is the
    // result of the whole write.
    return platform::CFPreferencesSynchronize(platform::kCFPreferencesAnyApplication,
                                              userNameinPreference,
                                              platform::kCFPreferencesCurrentHost);
}

bool BaseControlTRAVWatermark::GetValueFromPreference() {
    if (ctrlDataAccessInfoPtr == nullptr || ctrlDataAccessInfoPtr->preferenceKey == nullptr) {
        // With no preference key there is nothing to read, which counts as success and leaves the
        // control's data as it was.
        return true;
    }
    if (ctrlDataBlkPtr.empty()) return false;
    const auto key = PerPrinterKey();
    // Unlike the write, a read on a later system returns false, so the caller knows that no value
    // was loaded.
    if (!key || !systemPreferencesInUse()) return false;
    const auto stored =
        platform::CFPreferencesCopyValue(*key, platform::kCFPreferencesAnyApplication,
                                         userNameinPreference, platform::kCFPreferencesCurrentHost);
    // A missing entry and one that isn't a string are treated alike: nothing is converted.
    if (!stored || stored->asString() == nullptr) return false;
    auto text = storedText(*stored->asString());
    if (!text) return false;
    const mfp::WipeOnExit wipeText(*text);
    return ConvertFromPreferenceString(text->data());
}

bool BaseControlTRAVWatermark::SetValueToPreferenceWithPrinterSettings() {
    TextBlock text{};
    const mfp::WipeOnExit wipeText(text);
    std::string key;
    bool result = false;
    if (!PreparePreferenceText(text, &key, &result)) return result;
    // The panel pointer needs no check here, because a key was built and PerPrinterKey gives none
    // without a panel.
    print::PMPrintSettings settings = ctrlParentPanelPtr->GetCurrentPMPrintSettings();
    // Without current print settings there is nowhere to store the value, and that counts as
    // success; the matching read returns false in the same case.
    if (settings == nullptr) return true;
    return SetValueToSettingsWithTicketKeyAndLock(text.data(), settings, key, false) == 0;
}

bool BaseControlTRAVWatermark::GetValueFromPreferenceWithPrinterSettings() {
    if (ctrlDataAccessInfoPtr == nullptr || ctrlDataAccessInfoPtr->preferenceKey == nullptr) {
        return true;
    }
    if (ctrlDataBlkPtr.empty()) return false;
    const auto key = PerPrinterKey();
    if (!key) return false;
    print::PMPrintSettings settings = ctrlParentPanelPtr->GetCurrentPMPrintSettings();
    std::string value;
    if (settings == nullptr ||
        print::PMPrintSettingsGetValue(settings, *key, &value) != print::kPMNoError) {
        return false;
    }
    auto text = storedText(value);
    // Wiped straight after the copy and before the check, so the string is cleared whether or not
    // the text fitted. The block copy gets its own wipe below.
    mfp::secureWipe(value.data(), value.size());
    if (!text) return false;
    const mfp::WipeOnExit wipeText(*text);
    return ConvertFromPreferenceString(text->data());
}

}  // namespace trav::TRAV_BUILD
