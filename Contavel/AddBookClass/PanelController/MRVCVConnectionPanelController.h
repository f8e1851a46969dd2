// The connection method panel: USB, network (then the device list) or offline with only the
// PC-fax address book. The choice goes to the user defaults, where the document and the main
// window read it.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/ui/controls/Matrix.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVCVConnectionPanelController final : public platform::ui::WindowController {
public:
    // The shared panel; a second one while the shared one is on screen.
    static MRVCVConnectionPanelController& connectionPanel();
    MRVCVConnectionPanelController();

    // 1 when a method was chosen, 0 when cancelled.
    platform::ui::ModalResponse runModal();

    void ok();
    void cancel();
    void help();
    void selectTargetMatrix(int tag);

    QLabel* selectPrinterLabel() const { return selectPrinterLabel_; }
    QLabel* selectPrinterLabel2() const { return selectPrinterLabel2_; }
    platform::ui::Matrix* selectPrinterMatrix() const { return selectPrinterMatrix_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void storeUsbLocation();
    void endRun(platform::ui::ModalResponse code);

    QLabel* selectPrinterLabel_ = nullptr;
    QLabel* selectPrinterLabel2_ = nullptr;
    platform::ui::Matrix* selectPrinterMatrix_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool running_ = false;
};
