#pragma once

#include <optional>
#include <string>

#include "platform/bundle/Bundle.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// The sheet's and the picker's alerts: texts from the bundle's default string table (the
// English text is the key), "OK" and, when asked, "Cancel". True when OK was pressed.
// The text of `key` in the bundle's default string table; the key itself without a bundle.
std::string faxLocalizedText(const std::optional<platform::BundleInfo>& bundle,
                             const std::string& key);

bool runFaxAlert(const std::optional<platform::BundleInfo>& bundle, const std::string& message,
                 const std::string& informative, bool withCancel);

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
