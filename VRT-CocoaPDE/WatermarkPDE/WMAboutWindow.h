// The confirmation window the panel builds: an icon, the question whether to replace a
// watermark of the same name, OK and Cancel. It answers 1 for OK and 0 for Cancel.
#pragma once

#include <cstdint>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/TRAVBuildNames.h"
#include "platform/ui/window/NibLoading.h"

namespace trav::watermark {

class WMAboutWindow final : public PopupWinInPanelTRAVWatermark, public platform::ui::NibOwner {
public:
    // Loads the window's layout and creates its controls.
    void CreatePanel_theWinTitleStr(const std::string& titleKey);
    void RunModel();
    void answer(std::int32_t value);
    std::int32_t duplicateAnswer() const { return duplicateAnswer_; }
    QWidget* window() const { return GetPanelControlPtr(); }

    void connectOutlet(const std::string& name, QObject& object) override;

private:
    QWidget* WMAboutWndIconImage = nullptr;
    QWidget* WMAboutWndMessage = nullptr;
    QWidget* WMAboutWndOKButton = nullptr;
    QWidget* WMAboutWndCancelButton = nullptr;
    std::int32_t duplicateAnswer_ = 0;
};

// Its buttons: each ends the modal run with its answer.
class WMAboutWndOKBtnTRAV final : public BaseButtonTRAVWatermark {
public:
    explicit WMAboutWndOKBtnTRAV(WMAboutWindow& window) : window_(window) {}
    bool UIEventHandler() override;

private:
    WMAboutWindow& window_;
};

class WMAboutWndCancelBtnTRAV final : public BaseButtonTRAVWatermark {
public:
    explicit WMAboutWndCancelBtnTRAV(WMAboutWindow& window) : window_(window) {}
    bool UIEventHandler() override;

private:
    WMAboutWindow& window_;
};

}  // namespace trav::watermark
