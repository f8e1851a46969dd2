#include "Listernak/DeviceAccess/LstkAlert.h"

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
    const MacUtilities::AutoCFString text(
        CFBundleCopyLocalizedString(bundle, keyString, nullptr, nullptr));
    return platform::cf::toText(text).value_or(key);
}

bool RunAlert(const char* title, const char* message, bool withCancel) {
    platform::ui::Application::sharedApplication();
    platform::ui::Alert alert;
    alert.setMessageText(title != nullptr ? title : "");
    alert.setInformativeText(message != nullptr ? message : "");
    alert.addButtonWithTitle(LocalizedText("IDOK"));
    if (withCancel) alert.addButtonWithTitle(LocalizedText("IDCANCEL"));
    return alert.runModal() == platform::ui::AlertFirstButtonReturn;
}

}  // namespace Lstk
