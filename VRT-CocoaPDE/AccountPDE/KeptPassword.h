// Where the account plug-in remembers a password or passcode field: the keychain, as a generic
// password whose service is the per-printer key and whose account is the field's preference
// user. A clear value an earlier version left in the preferences or the print settings is read,
// moved into the keychain and removed.
#pragma once

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

// Whether the field's access record is of the password kind.
bool IsPasswordField(const BaseControlTRAVWatermark& field);
// Keeps the field's committed text (an empty one removes the item): true without a preference
// key to keep it under; false without a committed value, or when the field has no panel. An
// unreachable keychain leaves the value unremembered, with one line that names `logPrefix` and
// never the value.
bool StoreFieldPassword(const BaseControlTRAVWatermark& field, bool withPrinterSettings,
                        const char* logPrefix);
// The remembered value taken by the field (ConvertFromPreferenceString) and its answer; false
// when nothing is kept.
bool ReadFieldPassword(BaseControlTRAVWatermark& field, bool withPrinterSettings,
                       const char* logPrefix);

}  // namespace trav::TRAV_BUILD
