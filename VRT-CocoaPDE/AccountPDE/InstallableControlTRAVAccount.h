// A control without a window control of its own: it reads the marked choice of one PPD option
// (an installable option such as a hard disk) and disables panel controls for that choice.
#pragma once

#include <span>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"

namespace trav::TRAV_BUILD {

// One choice prefix and the controls it disables (none: nothing disabled).
struct InstallableOptionEntry {
    const char* keyword;
    ControlIdList tags;
};

class InstallableControlTRAVAccount final : public BaseControlTRAVWatermark {
public:
    static constexpr int kApplied = 1000;

    // The entries are read up to the first without a keyword.
    void CreateControl_withConstrain(const char* option,
                                     std::span<const InstallableOptionEntry> entries);
    // kApplied when the marked choice begins with an entry's keyword, else 0.
    int ConstrainPanelControlFromPPD(ppd_file_s* ppd) override;

private:
    const char* kPPDMainKey = nullptr;
    std::span<const InstallableOptionEntry> installableOptionConstrainInfoPtr;
};

}  // namespace trav::TRAV_BUILD
