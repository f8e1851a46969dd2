// The watermark edit window of a panel opened on the fixture PPD, with a scripted user and
// helpers that read and type into the window's controls by tag.
#pragma once

#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "VRT-CocoaPDE/WatermarkPDE/WatermarkEditPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/WatermarkPanel.h"
#include "VRT-CocoaPDE/WatermarkPDE/testing/WatermarkPanelFixture.h"
#include "platform/ui/controls/ControlAction.h"
#include "platform/ui/window/ModalResponse.h"

namespace trav::watermark::testing {

using platform::ui::ModalResponseStop;
using platform::ui::testing::ScriptedUser;

inline QString text(QWidget& window, int tag) {
    return static_cast<QLineEdit*>(platform::ui::findViewWithTag(window, tag))->text();
}
inline int stepper(QWidget& window, int tag) {
    return static_cast<QSpinBox*>(platform::ui::findViewWithTag(window, tag))->value();
}
inline int slider(QWidget& window, int tag) {
    return static_cast<QSlider*>(platform::ui::findViewWithTag(window, tag))->value();
}

class WatermarkEditWindowFixture : public WatermarkPanelFixture {
protected:
    void TearDown() override {
        if (panel_) panel_->terminate();
        panel_.reset();
        WatermarkPanelFixture::TearDown();
    }

    // The panel itself, opened on the fixture PPD (Letter, 612 x 792 points).
    WatermarkEditPanelTRAV& openedEditWindow(const std::string& setting = "Default01-WM") {
        host_ = std::make_unique<Host>(ppdWithSetting(setting));
        panel_ =
            std::make_unique<WatermarkRSLWTRAVPDEmrdak15>(host_.get(), "ZRWaterMark_Default01");
        EXPECT_TRUE(panel_->SimulationOpenPDE());
        WatermarkEditPanelTRAV* edit = panel_->getWatermarkEditWnd();
        EXPECT_NE(edit, nullptr);
        return *edit;
    }

    // New: the window opens with its defaults and `act` works in it.
    void runNew(WatermarkEditPanelTRAV& edit, const std::function<void(QWidget&)>& act) {
        user_.answerNextModalRun(ModalResponseStop, act);
        edit.setDlgStatus(0);
        edit.ActivateWindow();
        EXPECT_EQ(user_.modalRuns(), 1u);
    }

    template <class Control>
    static Control* control(WatermarkEditPanelTRAV& edit, std::int32_t tag) {
        return dynamic_cast<Control*>(edit.GetPanelControl(&tag));
    }

    static void type(QWidget& window, int tag, const char* keys, bool commit = true) {
        QWidget* field = platform::ui::findViewWithTag(window, tag);
        QTest::keyClicks(field, keys);
        if (commit) QTest::keyClick(field, Qt::Key_Return);
    }

    static void clearAndType(QWidget& window, int tag, const char* keys) {
        static_cast<QLineEdit*>(platform::ui::findViewWithTag(window, tag))->clear();
        type(window, tag, keys);
    }

    ScriptedUser user_;
    std::unique_ptr<WatermarkRSLWTRAVPDEmrdak15> panel_;
};

}  // namespace trav::watermark::testing
