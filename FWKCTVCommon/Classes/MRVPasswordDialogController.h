// The device passcode dialog (layout "Password"): a prompt, a secure field limited to four
// characters in digits mode (sixteen otherwise), OK checked for exactly four ASCII digits, Cancel
// and Help. The caller runs the window application-modally; code 1 is OK.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <string>

#include "platform/bundle/Bundle.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/WindowController.h"

class MRVPasswordDialogController final : public platform::ui::WindowController,
                                          public platform::ui::TextFieldDelegate {
public:
    // initWithPrompt:andBundle:digitsModeOn: — the window is loaded at once.
    MRVPasswordDialogController(std::string prompt, platform::BundleInfo bundle, bool digitsMode);
    ~MRVPasswordDialogController() override;

    QLabel* lblPass() const { return lblPass_; }
    platform::ui::TextField* passwordTextField() const { return passwordTextField_; }

    bool confirm();
    void stopModalWithOK();
    void stopModalWithCancel();
    void actWithHelp();
    void stopModalWithCode(long code);

    void controlTextDidChange(platform::ui::TextField& field) override;
    void textViewDidChangeSelection();

protected:
    void windowDidLoad() override;

private:
    std::string showPrompt_;
    platform::BundleInfo localizeBundle_;
    std::string passwordFieldOldString_;
    int lastSelectionLocation_ = 0;
    int lastSelectionLength_ = 0;
    bool digitsMode_;
    QPushButton* bntOK_ = nullptr;
    QPushButton* bntCancel_ = nullptr;
    QPushButton* bntHelp_ = nullptr;
    QLabel* promptField_ = nullptr;
    QLabel* lblPass_ = nullptr;
    platform::ui::TextField* passwordTextField_ = nullptr;
};
