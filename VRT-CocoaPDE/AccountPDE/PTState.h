// What the print-type controls and set-up windows ask of the panel that owns them; the panel
// answers. A control finds the panel through its window, or directly on the panel itself.
#pragma once

#include <cstdint>

#include "VRT-CocoaPDE/AccountPDE/JBAState.h"

namespace trav::TRAV_BUILD {

class PTListCtrlTRAV;
class AboutWindow;

// Job types: the value of the job-type list is its selected index plus one.
inline constexpr std::int32_t kJobTypeNone = 1, kJobTypeSecure = 2, kJobTypeSample = 3,
                              kJobTypeDelayed = 4, kJobTypeMailBox = 5;

class PTPanelState {
public:
    virtual ~PTPanelState() = default;
    virtual std::int32_t getPDEType() const = 0;
    virtual bool getVRTPDFDriver() const = 0;
    // None for a printer of the PDF-driver family.
    virtual PTListCtrlTRAV* getPrintTypeListCtrlPtr() const = 0;
    // The set-up window of a job type 2 to 5; none for another type or a missing window.
    virtual PopupWinInPanelTRAVWatermark* getSetupWndPtr(std::int32_t jobType) const = 0;
    virtual AboutWindow* getPassCodeAboutWndPtr() const = 0;
    virtual bool IsPPDkeyPassCodeExist() const = 0;
    virtual void setJobStatus(std::int32_t status) = 0;
    // The three values every set-up window shares: 256, 4 and 256 bytes.
    virtual std::uint8_t* getPrintTypeUserNameDataBlk() = 0;
    virtual std::uint8_t* getPrintTypeDocumentListDataBlk() = 0;
    virtual std::uint8_t* getPrintTypeDocumentNameDataBlk() = 0;
    // The panel as a framework panel: its controls by tag, defaults, its window.
    virtual BasePrintPanelTRAVWatermark& printTypePanel() = 0;
    // The list's selected index (0 without the list) and its value as shown (1 without it).
    virtual int SelectedJobTypeIndex() const = 0;
    virtual std::int32_t ShownJobType() const = 0;
};

// The document-name type a new set-up window starts with: 2 (entered name) for product types
// 2 and 4, else 1 (automatic).
std::int32_t DefaultDocumentNameType(std::int32_t productType);
// Whether the PPD's "ZRXPrintTypeSettings" begins with "Default04": the login-name variant of
// the secure window's user field.
bool& bKeywordSupported();

// The print-type panel of a control: its window's parent, or the panel it sits on.
inline PTPanelState* PTPanelOf(const BaseControlTRAVWatermark& control) {
    BasePrintPanelTRAVWatermark* parent = control.GetParentPanel();
    if (parent == nullptr) return nullptr;
    if (auto* panel = dynamic_cast<PTPanelState*>(parent)) return panel;
    return dynamic_cast<PTPanelState*>(parent->GetParentWnd());
}

inline PTPanelState* PTPanelOfWindow(const BasePrintPanelTRAVWatermark& window) {
    return dynamic_cast<PTPanelState*>(window.GetParentWnd());
}

}  // namespace trav::TRAV_BUILD
