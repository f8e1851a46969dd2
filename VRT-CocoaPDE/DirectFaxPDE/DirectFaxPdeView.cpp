/*
 * Walks a fixed table of view tags and prepares the control found under each one. Controls with a
 * PPD keyword are bound to that option through the base view, and the others are only translated.
 */
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeView.h"

#include "platform/ui/window/Layout.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// Two tags share each keyword, as 1 and 2 do for the image quality. New entries go before the
// closing tag 0, which is the only thing that stops the loop.
const FaxControlTag directFaxPPDDict[] = {{1, "ZRFaxImageQuality"},
                                          {2, "ZRFaxImageQuality"},
                                          {3, "ZRFaxTransmissionReport"},
                                          {4, "ZRFaxTransmissionReport"},
                                          {5, nullptr},
                                          {6, nullptr},
                                          {7, "ZRFaxCoverPageMode"},
                                          {8, "ZRFaxCoverPageMode"},
                                          {9, "ZRFaxSenderMode"},
                                          {10, "ZRFaxSenderMode"},
                                          {11, nullptr},
                                          {12, nullptr},
                                          {0, nullptr}};

void DirectFaxPdeView::initializeControls() {
    for (const FaxControlTag* entry = directFaxPPDDict; entry->tag != 0; ++entry) {
        QWidget* control = platform::ui::findViewWithTag(*this, entry->tag);
        // A tag missing from the layout is skipped, and the rest are still set up.
        if (control == nullptr) continue;
        if (entry->keyword != nullptr) {
            localizePPDControl_withKeyword(*control, entry->keyword);
        } else {
            localizeControl(*control);
        }
    }
    if (coverSettingGroup) localizeControl(*coverSettingGroup);
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
