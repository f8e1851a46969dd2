// The About panel: the application's name, version and notice from its bundle information, and
// a button that opens the product's home page (the information value "URL") in the browser.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVAboutPanelController final : public platform::ui::WindowController {
public:
    // The shared panel of the process.
    static MRVAboutPanelController& aboutPanel();
    MRVAboutPanelController();

    platform::ui::ModalResponse runModal();

    void btnOk();
    // Opens "URL" through the shared workspace; nothing without it (or for a URL that is not
    // http or https).
    void btnOpenHomePage();

    QLabel* titleField() const { return title_; }
    QLabel* smallTitleField() const { return smallTitle_; }
    QLabel* versionField() const { return version_; }
    QLabel* noticeField() const { return notice_; }
    QPushButton* homePageButton() const { return homePage_; }

protected:
    void windowDidLoad() override;

private:
    QLabel* title_ = nullptr;
    QLabel* smallTitle_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* homePage_ = nullptr;
};
