// Where the account plug-in remembers a password or passcode field: the keychain, as a generic
// password whose service is the per-printer key and whose account is the field's preference
// user. A clear value an earlier version left in the preferences or the print settings is read,
// moved into the keychain and removed.
#pragma once

#include <functional>
#include <string_view>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

// Keeps the value (an empty one removes the item); false only when the field has no panel or
// key to store under. An unreachable keychain leaves the value unremembered, with one line that
// names `logPrefix` and never the value.
bool StoreFieldPassword(const BaseControlTRAVWatermark& field, std::string_view value,
                        bool withPrinterSettings, const char* logPrefix);
// Hands the remembered value to `take` and answers its result; false when nothing is kept.
bool ReadFieldPassword(const BaseControlTRAVWatermark& field, bool withPrinterSettings,
                       const char* logPrefix, const std::function<bool(const char*)>& take);

}  // namespace trav::TRAV_BUILD
