/*
 * Compares three states of an address book, the old data, the caller's new data and the
 * destination's current data, to find which parts need writing. CheckPart decides one part at a
 * time and raises a shared conflict flag, and CheckModification turns that flag into at most one
 * question to the user.
 */
#include "Listernak/DeviceAccess/CheckModification.h"

#include "Listernak/DeviceAccess/LSTKDataEquality.h"
#include "Listernak/DeviceAccess/LstkAlert.h"
#include "Listernak/DeviceAccess/LstkFrame.h"

namespace Lstk {
namespace {

// The fold over || stops at the first record kind that differs.
template <class... Records>
bool DiffersIn(const LSTKDATA& a, const LSTKDATA& b) {
    return (!IsEqual(a.Records<Records>(), b.Records<Records>()) || ...);
}

// Whether the part needs writing; a conflict when the destination changed it too.
template <class... Records>
bool CheckPart(const LSTKDATA& oldData, const LSTKDATA& newData, const LSTKDATA& current,
               const char* needsLine, const char* changedLine, bool& conflict) {
    // A part the caller left alone returns here, so a change at the destination alone is never a
    // conflict.
    if (!DiffersIn<Records...>(newData, oldData)) return false;
    LSTK_LOG(kLogDeviceDebug, "%s\n", needsLine);
    if (DiffersIn<Records...>(current, oldData)) {
        LSTK_LOG(kLogDeviceDebug, "%s\n", changedLine);
        // Set but never cleared, so one flag collects the conflicts of several parts. Entries and
        // groups count together: new faxes against changed fax groups conflict.
        conflict = true;
    }
    return true;
}

}  // namespace

std::uint32_t CheckModification(const LSTKDATA& oldData, const LSTKDATA& newData,
                                const LSTKDATA& current, std::uint32_t flags, bool pcFaxMode,
                                ModifiedParts& parts) {
    bool conflict = false;
    // Clears whatever the caller left in parts, since PC-fax mode does not assign email or server.
    parts = {};
    if (pcFaxMode) {
        parts.fax = CheckPart<tag_LSTK_MYFAX, tag_LSTK_MYFAX_GROUP>(
            oldData, newData, current, "MyFax needs update", "MyFaxGroup updated too", conflict);
    } else {
        parts.fax = CheckPart<tag_LSTK_FAX, tag_LSTK_FAX_GROUP>(
            oldData, newData, current, "Fax needs update", "Fax updated on device too", conflict);
        parts.email = CheckPart<tag_LSTK_EMAIL, tag_LSTK_EMAIL_GROUP>(
            oldData, newData, current, "Email needs update", "Email updated on device too",
            conflict);
        parts.server =
            CheckPart<tag_LSTK_SERVERADDRESS>(oldData, newData, current, "Server needs update",
                                              "Server updated on device too", conflict);
    }
    // Without the flag a conflict passes silently as no error. On a cancel the parts stay set, so
    // callers must look at the status first.
    if (!conflict || (flags & kFlagAskBeforeOverwrite) == 0) return LSTKERR_NOERR;
    return ConfirmOverwrite() ? LSTKERR_NOERR : LSTKERR_CANCEL;
}

bool ConfirmOverwrite() {
    const std::string question = LocalizedText("IDS_DEV_WRN_OVERWRITE");
    return RunAlert(question.c_str(), nullptr, true);
}

}  // namespace Lstk
