/*
 * Fetches localised strings by key, fills an integer into a format and runs a modal alert whose
 * button captions come from the same lookup. FillInteger keeps whatever it cannot convert, so an
 * odd translation shows up as text instead of reading arguments that were never passed.
 */
#include "Listernak/DeviceAccess/LstkAlert.h"

#include <cstring>

#include "Listernak/Common/MacUtilities/CFWrappers.h"
#include "Listernak/DeviceAccess/LstkStartup.h"
#include "platform/cf/CFText.h"
#include "platform/ui/window/Alert.h"
#include "platform/ui/window/Application.h"

namespace Lstk {

std::string LocalizedText(const char* key) {
    const CFBundleRef bundle = LstkBundle();
    if (bundle == nullptr) return key;
    const MacUtilities::AutoCFString keyString(platform::cf::createString(std::string_view(key)));
    // With a null default value, a key missing from the table comes back as the key itself;
    // value_or covers a result that has no text.
    const MacUtilities::AutoCFString text(
        CFBundleCopyLocalizedString(bundle, keyString, nullptr, nullptr));
    return platform::cf::toText(text).value_or(key);
}

std::string FillInteger(const std::string& format, std::int32_t value) {
    std::string text;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            text += format[i];
            continue;
        }
        // Length and width are skipped and dropped: "%03ld" with 7 gives "7".
        std::size_t end = i + 1;
        if (format[end] == '%') {
            text += '%';
            i = end;
            continue;
        }
        while (end < format.size() && std::strchr("l0123456789", format[end]) != nullptr) ++end;
        if (!filled && end < format.size() && std::strchr("diu", format[end]) != nullptr) {
            text += std::to_string(value);
            filled = true;
            i = end;
            continue;
        }
        // Copies the percent sign alone and goes on behind it, so "%s" or a second "%d" stays as
        // written.
        text += format[i];
    }
    return text;
}

bool RunAlert(const char* title, const char* message, bool withCancel) {
    platform::ui::Application::sharedApplication();
    platform::ui::Alert alert;
    alert.setMessageText(title != nullptr ? title : "");
    alert.setInformativeText(message != nullptr ? message : "");
    // Must be the first button added, because the result is compared with the first button's code.
    alert.addButtonWithTitle(LocalizedText("IDOK"));
    if (withCancel) alert.addButtonWithTitle(LocalizedText("IDCANCEL"));
    return alert.runModal() == platform::ui::AlertFirstButtonReturn;
}

}  // namespace Lstk
