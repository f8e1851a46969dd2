// A child window of a panel: a panel of its own with a localisable title, its own copy of the
// PPD and bundle, run application-modally inside the panel call that opens it.
#pragma once

#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"

namespace trav::TRAV_BUILD {

class PopupWinInPanelTRAVWatermark : public BasePrintPanelTRAVWatermark {
public:
    using BasePrintPanelTRAVWatermark::BasePrintPanelTRAVWatermark;

    // Binds the window and keeps the title's localisation key; not opened yet.
    void PopupWinInPanel_theWinTitleStr(QWidget* window, std::string titleKey);
    // Its own child windows and installable controls are not initialised here.
    int InitializeUserPane_withPPD(const platform::BundleInfo* bundle, ppd_file_s* ppd) override;
    virtual int ReInitializeUserPane();
    // Restores every UI block to its initial value, shows the committed values with their
    // constraints and runs the window modally; returns when DeactivateWindow ends the run.
    virtual int ActivateWindow();
    virtual int ReleaseWindow() { return 0; }
    virtual int DeactivateWindow();
    // 1 when the title was set from the bundle's default string table, else 0.
    virtual int InitializeUserPaneTitle(const platform::BundleInfo* bundle);
    virtual int ReInitializeUserPaneTitle();
    virtual int SycValueFromUI();
    bool IsActived() const { return isActived; }
    void ChangeActivedStatus() { isActived = true; }
    void ChangeActivedStatus(bool actived) { isActived = actived; }
    // The parent panel's printer id.
    const std::string* GetCurrentPrinterString() const override;

protected:
    std::optional<std::string> winTitleTextRef;
    ppd_file_s* currentPPD = nullptr;
    bool isActived = false;
};

}  // namespace trav::TRAV_BUILD
