/*
 * Runs a PPD choice list whose value can be forced by an attribute of the PPD. Initialisation
 * looks up the choice that the attribute names and keeps its position, counted from 1. While the
 * panel's print type is mailbox, that position replaces the user's choice in the stored value and
 * the summary, and the list and its title are disabled. The other methods rely on the two members
 * set at initialisation.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/GOutputModeListCtrlTRAV.h"

#include <cups/ppd.h>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "VRT-CocoaPDE/ImageOptionsPDE/ImageOptionsRSLWTRAVPDEmrdak15.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"

namespace trav::TRAV_BUILD {
namespace {

constexpr char kMailBoxSettingsKeyword[] = "ZRXMailBoxSettings";
// The attribute's value names the choice from this byte on, in at most this many bytes.
constexpr std::size_t kChoiceNameOffset = 4;
constexpr std::size_t kChoiceNameLimit = 255;
// The summary shows at most this many bytes of the choice's text.
constexpr std::size_t kSummaryTextLimit = 23;

}  // namespace

// Needs both the attribute in the PPD and the mailbox print type; under a panel of another class
// the cast gives null and nothing is forced.
bool GOutputModeListCtrlTRAV::MailboxForced() const {
    const auto* panel = dynamic_cast<const ImageOptionsRSLWTRAVPDEmrdak15*>(GetParentPanel());
    return IsMailBoxKeyExist && panel != nullptr && panel->getPrintTypeMailbox();
}

bool GOutputModeListCtrlTRAV::InitializeCtrl_withPPD(const platform::BundleInfo* bundle,
                                                     ppd_file_s* ppd) {
    if (!GPPDListCtrlTRAV::InitializeCtrl_withPPD(bundle, ppd)) return false;
    // Reset before any early return, so that a PPD without the attribute does not keep the result
    // of the one before.
    MailboxSetValueIndex = 0;
    IsMailBoxKeyExist = false;
    if (ppd == nullptr) return true;
    char keyword[64] = {};
    FixPPDKeywordAccordingToType(ppd, kMailBoxSettingsKeyword, keyword, sizeof keyword);
    const ppd_attr_s* attr = ppdFindAttr_ALT(ppd, keyword, nullptr);
    if (attr == nullptr) return true;
    const std::string value = attr->value != nullptr ? attr->value : "";
    // A value of four bytes or fewer gives an empty name, which also keeps substr from throwing on
    // a short one; "abcdTray" gives "Tray".
    const std::string name = value.size() < kChoiceNameOffset + 1
                                 ? std::string()
                                 : value.substr(kChoiceNameOffset, kChoiceNameLimit);
    int found = -1;
    const auto& rows = ctrlPPDInfoArrayRef();
    for (std::size_t i = 0; i < rows.size() && kPPDMainKey() != nullptr; ++i) {
        if (rows[i][0] == kPPDMainKey() && rows[i][1] == name) {
            found = static_cast<int>(i);
            break;
        }
    }
    // Stored values count from 1, so row 2 becomes 3 and no match becomes 0, no selection. The
    // attribute still counts as present in that case.
    MailboxSetValueIndex = found + 1;
    IsMailBoxKeyExist = true;
    return true;
}

void GOutputModeListCtrlTRAV::SetControlValueToPPDMailboxSetValue() {
    if (std::uint8_t* block = GetControlBlkPtr()) {
        // The dialog is told the forced choice at the next write, as after a user's change.
        if (BlockNumber(block) != MailboxSetValueIndex) setValueDidChange(true);
        SetBlockNumber(block, MailboxSetValueIndex);
    }
}

// While the choice is forced, what the list shows is ignored and the stored value is set to the
// forced one.
void GOutputModeListCtrlTRAV::SetValueFromUIToControl() {
    if (MailboxForced()) {
        SetControlValueToPPDMailboxSetValue();
    } else {
        GPPDListCtrlTRAV::SetValueFromUIToControl();
    }
}

// The title is a separate control found through its tag; without a panel or a tag there is nothing
// to do.
void GOutputModeListCtrlTRAV::ResetCFStringEx() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel == nullptr || ctrlIDTitleExPtr == nullptr) return;
    if (BaseControlTRAVWatermark* title = panel->GetPanelControl(ctrlIDTitleExPtr)) {
        title->ResetStatus();
    }
}

void GOutputModeListCtrlTRAV::DisableCFStringEx() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel == nullptr || ctrlIDTitleExPtr == nullptr) return;
    if (BaseControlTRAVWatermark* title = panel->GetPanelControl(ctrlIDTitleExPtr)) {
        title->Disable();
    }
}

int GOutputModeListCtrlTRAV::UpdateConflictsPanelControlFromPPD(ppd_file_s* ppd) {
    GPPDListCtrlTRAV::UpdateConflictsPanelControlFromPPD(ppd);
    if (!IsMailBoxKeyExist) return 0;
    // List and title are reset before the forced state is tested, so that they come back when the
    // print type is no longer mailbox. Without the attribute, the base class's result stands.
    ResetStatus();
    ResetCFStringEx();
    if (MailboxForced()) {
        Disable();
        DisableCFStringEx();
    }
    return 0;
}

bool GOutputModeListCtrlTRAV::GetValueToPreset() {
    BasePrintPanelTRAVWatermark* panel = GetParentPanel();
    if (panel == nullptr || getPPDOptions() == nullptr) return false;
    const int index =
        GetIndexOfMarkedOptionWithKey(getPPDOptions(), panel->GetCurrentPPD(), kPPDMainKey());
    if (index < 0 || static_cast<std::size_t>(index) >= ctrlPPDInfoArrayRef().size()) {
        return false;
    }
    // The marked choice is reported and converted first; a forced choice overwrites the stored
    // value only afterwards and flags the change for the next write.
    if (!ReportPPDChoice(*this, kPPDMainKey(), index)) return false;
    const bool converted = ConvertFromPresetIndex(index);
    if (!converted || !IsMailBoxKeyExist) return converted;
    if (MailboxForced()) SetControlValueToPPDMailboxSetValue();
    return true;
}

int GOutputModeListCtrlTRAV::GetSummaryText_orderArray(platform::PlistValue::Dictionary& summary,
                                                       platform::PlistValue::Array& order) {
    const auto& rows = ctrlPPDInfoArrayRef();
    if (rows.empty() || GetControlBlkPtr() == nullptr) return 0;
    int index = GetIndexByControl(BlockNumber(GetControlBlkPtr()) - 1);
    // Goes back to a row index. A forced position of 0 becomes -1 and fails the test below, so no
    // summary entry is written.
    if (MailboxForced()) index = MailboxSetValueIndex - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size() || !titleTextRef) return 0;
    const std::string text = comKorvalenNdLoomfieldScannerMRVStringUtility::
                                 stringByLimitString_numberOfUtf8ByteMaxLength(
                                     rows[static_cast<std::size_t>(index)][2], kSummaryTextLimit)
                                     .value_or("");
    SetSummaryEntry(summary, *titleTextRef, platform::PlistValue::string(text));
    order.push_back(platform::PlistValue::string(*titleTextRef));
    return 0;
}

bool GOutputModeListCtrlTRAV::SetDefaultValueToUI() {
    if (!GPPDListCtrlTRAV::SetDefaultValueToUI()) return false;
    // Reads the default back from the list, so that the control's value follows what was just
    // shown.
    GetValueFromUI();
    return true;
}

}  // namespace trav::TRAV_BUILD
