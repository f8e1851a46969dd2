/*
 * Looks up the panels' texts in the main bundle and builds their alerts, both with a plain
 * fallback when there is no bundle. The warning alert is the base: the information alert is the
 * same one restyled, and the modal variant runs it at once.
 */
#include "Contavel/Common/MRVEditorUI.h"

#include "FWKCTVCommon/Classes/MRVBundleTexts.h"
#include "platform/bundle/BundleResources.h"
#include "platform/ui/window/Alert.h"

std::string mrvUIString(std::string_view key, std::string_view fallback) {
    // Without a main bundle there is no table to search, so the caller's text is used.
    const auto bundle = platform::mainBundle();
    if (!bundle) return std::string(fallback);
    return platform::localizedStringForKey_value_table(*bundle, key, fallback, "UI");
}

platform::ui::Alert mrvWarningAlert(const std::string& message, const std::string& informative,
                                    const std::vector<std::string>& buttons) {
    platform::ui::Alert alert;
    alert.setAlertStyle(platform::ui::AlertStyle::Warning);
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    // Buttons are added in the caller's order, which decides the codes runModal answers.
    for (const std::string& title : buttons) alert.addButtonWithTitle(title);
    return alert;
}

platform::ui::Alert mrvInfoAlert(const std::string& message, const std::string& informative,
                                 const std::vector<std::string>& buttons) {
    platform::ui::Alert alert = mrvWarningAlert(message, informative, buttons);
    alert.setAlertStyle(platform::ui::AlertStyle::Informational);
    return alert;
}

platform::ui::ModalResponse mrvRunWarningAlert(const std::string& message,
                                               const std::string& informative,
                                               const std::vector<std::string>& buttons) {
    return mrvWarningAlert(message, informative, buttons).runModal();
}

std::string mrvMessageText(std::string_view key) {
    // An empty bundle description takes the place of a missing one, so the lookup still has
    // something to work on.
    return mrvTextOrEmpty(platform::mainBundle().value_or(platform::BundleInfo{}), key);
}
