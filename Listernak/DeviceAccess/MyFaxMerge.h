// A PC-fax file changed both by the caller and by another program since the caller's read:
// the two merged entry by entry (entries and groups matched by id), so that an update keeps
// what the other program did to the entries the caller left alone.
#pragma once

#include "Listernak/DeviceAccess/LSTKDataSet.h"

namespace Lstk {

struct MyFaxMerge {
    // The file's entries and groups as read now, with the caller's changes applied.
    LSTKDATA merged;
    // An entry or group both sides changed, and differently; the caller's version is merged.
    bool conflict = false;
};

// `old` as the caller read the file, `mine` as the caller wants it, `current` as it is now.
MyFaxMerge MergeMyFax(const LSTKDATA& old, const LSTKDATA& mine, const LSTKDATA& current);

}  // namespace Lstk
