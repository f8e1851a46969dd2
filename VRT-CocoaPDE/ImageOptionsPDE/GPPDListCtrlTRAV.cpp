/*
 * Builds the pop-up list only when the PPD has the list's main key, and tells the checker whether
 * any choice rows are held. InitializeMenu_withPPD sets the flag that DoSelfUpdate, Show and Hide
 * read, so it has to run before them. Until then the list counts as absent and only its title is
 * touched, by hiding it.
 */
#include "VRT-CocoaPDE/ImageOptionsPDE/GPPDListCtrlTRAV.h"

#include "VRT-CocoaPDE/ImageOptionsPDE/CPPDChecker.h"

namespace trav::TRAV_BUILD {

bool GPPDListCtrlTRAV::InitializeMenu_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) {
    if (ppd != nullptr && kPPDMainKey() != nullptr) {
        PPDKeyIsExist_ = CheckPPDKeyIsExist(ppd, kPPDMainKey());
        if (PPDKeyIsExist_ && !GBasePPDPopupListTRAV::InitializeMenu_withPPD(bundle, ppd)) {
            return false;
        }
    }
    if (kPPDMainKey() != nullptr) {
        ::imageoptions::CPPDChecker::Instance().AddCheck(kPPDMainKey(),
                                                         !ctrlPPDInfoArrayRef().empty());
    }
    return true;
}

int GPPDListCtrlTRAV::DoSelfUpdate() {
    if (!PPDKeyIsExist_) {
        if (QWidget* widget = GetControlPtr()) widget->setHidden(true);
        HideTitleCtrl();
    }
    return 0;
}

void GPPDListCtrlTRAV::Show() {
    if (PPDKeyIsExist_) {
        GBasePPDPopupListTRAV::Show();
    } else {
        HideTitleCtrl();
    }
}

void GPPDListCtrlTRAV::Hide() {
    if (PPDKeyIsExist_) {
        GBasePPDPopupListTRAV::Hide();
    } else {
        HideTitleCtrl();
    }
}

}  // namespace trav::TRAV_BUILD
