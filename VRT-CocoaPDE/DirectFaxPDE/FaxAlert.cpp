/*
 * Looks up alert texts in the plug-in's bundle and shows them in a modal alert, returning the
 * user's answer as a bool.
 */
#include "VRT-CocoaPDE/DirectFaxPDE/FaxAlert.h"

#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/ui/window/Alert.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

std::string faxLocalizedText(const std::optional<platform::BundleInfo>& bundle,
                             const std::string& key) {
    // The key is also passed as the fallback value.
    return bundle ? qvldraLocalizedStringForKey_value_table(*bundle, key, key, std::nullopt) : key;
}

bool runFaxAlert(const std::optional<platform::BundleInfo>& bundle, const std::string& message,
                 const std::string& informative, bool withCancel) {
    const auto text = [&](const std::string& key) { return faxLocalizedText(bundle, key); };
    platform::ui::Alert shown;
    shown.setMessageText(text(message));
    if (!informative.empty()) shown.setInformativeText(text(informative));
    // OK must be added first, because the result below is compared with the first button's code.
    shown.addButtonWithTitle(text("OK"));
    if (withCancel) shown.addButtonWithTitle(text("Cancel"));
    return shown.runModal() == platform::ui::AlertFirstButtonReturn;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
