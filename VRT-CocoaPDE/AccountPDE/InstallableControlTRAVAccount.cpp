// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/AccountPDE/InstallableControlTRAVAccount.h"

#include <cups/ppd.h>

#include <cstring>

namespace trav::TRAV_BUILD {

// There is no widget behind this control. The option name and the entries are referred to, not
// copied, so the caller's table must outlive it.
void InstallableControlTRAVAccount::CreateControl_withConstrain(
    const char* option, std::span<const InstallableOptionEntry> entries) {
    CreateControl(nullptr);
    kPPDMainKey = option;
    installableOptionConstrainInfoPtr = entries;
}

int InstallableControlTRAVAccount::ConstrainPanelControlFromPPD(ppd_file_s* ppd) {
    if (ppd == nullptr || kPPDMainKey == nullptr) return 0;
    const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, kPPDMainKey);
    if (marked == nullptr) return 0;
    // The first matching entry wins and ends the search. Only the keyword's length is compared, so
    // "HD" also matches a choice "HD2"; a longer keyword must stand before its own prefix. A match
    // without tags still returns kApplied.
    for (const InstallableOptionEntry& entry : installableOptionConstrainInfoPtr) {
        if (entry.keyword == nullptr) break;
        if (std::strncmp(marked->choice, entry.keyword, std::strlen(entry.keyword)) != 0) continue;
        if (entry.tags != nullptr) DisableControlConstrains(entry.tags);
        return kApplied;
    }
    return 0;
}

}  // namespace trav::TRAV_BUILD
