// The panel shown when the chosen device cannot be reached: try again (1), choose another
// connection method (-1000) or give up (0).
#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVCVNoDevicePanel final : public platform::ui::WindowController {
public:
    // The shared panel; a second one while the shared one is on screen.
    static MRVCVNoDevicePanel& CVNoDevicePanel();
    MRVCVNoDevicePanel();

    platform::ui::ModalResponse runModal();

    void yesButtonAction();
    void noButtonAction();
    void cancelButtonAction();
    void help();

    QLabel* messageField() const { return messageField_; }
    QLabel* messageField2() const { return messageField2_; }
    QLabel* messageField3() const { return messageField3_; }
    QPushButton* yesButton() const { return yesButton_; }
    QPushButton* noButton() const { return noButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void windowDidLoad() override;

private:
    QLabel* messageField_ = nullptr;
    QLabel* messageField2_ = nullptr;
    QLabel* messageField3_ = nullptr;
    QPushButton* yesButton_ = nullptr;
    QPushButton* noButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
