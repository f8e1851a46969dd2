/*
 * Finds a fax panel's texts in a string table chosen by the printer's PPD: the constructor derives
 * the table name once, and later lookups use it.
 */
#include "VRT-CocoaPDE/common/BasicPdeInterface.h"

#include "VRT-CocoaPDE/common/FaxUtilities.h"
#include "VRT-CocoaPDE/common/UtilityService.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

std::optional<std::string> localizedFileNameForPPD(ppd_file_s* ppd) {
    const auto index = CopyPPDAttribute(ppd, "ZRLocalizableFileIndex");
    if (!index) return std::nullopt;
    // An index of "2" gives "Localizable2".
    return "Localizable" + *index;
}

BasicPdeInterface::BasicPdeInterface(platform::print::PDEPluginCallback* callback,
                                     const platform::BundleInfo& bundle)
    : pluginBundle(bundle), pdePluginCallbackObject(callback) {
    if (callback != nullptr) ppd = callback->ppdFile();
    localizedFileName = localizedFileNameForPPD(ppd);
}

std::string BasicPdeInterface::panelName() {
    // Looked up on the first call and then kept; a derived class that sets thePDEName beforehand
    // replaces the title.
    if (!thePDEName) thePDEName = localizedString("Custom PDE Title");
    return *thePDEName;
}

std::string BasicPdeInterface::panelKind() { return pluginBundle.identifier; }

std::string BasicPdeInterface::localizedString(const std::string& key) const {
    return qvldraLocalizedStringForKey_value_table(pluginBundle, key, "", localizedFileName);
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
