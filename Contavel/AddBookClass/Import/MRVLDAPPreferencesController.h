// The LDAP server settings panel ("LDAPPreferences"): server and search settings on two tabs,
// checked before the connection and search tests (which work on the panel's copy) and before
// OK, which alone writes the user defaults and the keychain. The attribute names are edited in
// a sub-panel.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <memory>
#include <vector>

#include "Contavel/AddBookClass/Import/comKorvalenNdLoomfieldScannerMRVLDAPInfo.h"
#include "platform/ui/controls/Formatter.h"
#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/TabView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/window/ModalResponse.h"
#include "platform/ui/window/WindowController.h"

class MRVLDAPPreferencesController final : public platform::ui::WindowController,
                                           public platform::ui::TextFieldDelegate {
public:
    // True when the panel ended with OK.
    static bool runModal();

    MRVLDAPPreferencesController();
    ~MRVLDAPPreferencesController() override;

    void useSSLAction();
    void needCertificationAction();
    void searchTimeoutMatrixAction();
    void connectionTestAction();
    void searchTestAction();
    void attributeAction();
    void btnOk();
    void btnCancel();
    void btnHelp();

    // With the search base for the search test and OK.
    bool mandatoryCheck(bool includeSearchBase);
    bool checkValue();
    void setLDAPPreferenceToPanel();
    void setLDAPPreferenceFromPanel();

    comKorvalenNdLoomfieldScannerMRVLDAPInfo& myLDAPParam() { return *myLDAPParam_; }
    // A text field of the panel by outlet name.
    platform::ui::TextField* field(const char* name) {
        return outlet<platform::ui::TextField>(name);
    }
    platform::ui::TabView* tabView() const { return tabView_; }

    void control_didFailToValidatePartialString_errorDescription(platform::ui::TextField& field,
                                                                 const std::string& partial,
                                                                 const std::string& error) override;

protected:
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void initSetting();
    void setupControlTitles();
    void attachFormatters();
    void setEnabledCertification(bool enabled);
    void setEnabledSearchSecond(bool enabled);
    void showFieldOnTab(int tab, platform::ui::TextField* field);
    void stop(platform::ui::ModalResponse code);

    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVLDAPInfo> myLDAPParam_;
    platform::ui::TabView* tabView_ = nullptr;
    platform::ui::TextField* serverName_ = nullptr;
    platform::ui::TextField* portNumber_ = nullptr;
    platform::ui::TextField* userName_ = nullptr;
    platform::ui::TextField* password_ = nullptr;
    platform::ui::TextField* searchDN_ = nullptr;
    platform::ui::TextField* searchSecond_ = nullptr;
    platform::ui::TextField* sizeLimit_ = nullptr;
    QCheckBox* useSSL_ = nullptr;
    QCheckBox* needCertification_ = nullptr;
    QCheckBox* kerberos_ = nullptr;
    QCheckBox* useReference_ = nullptr;
    QLabel* userNameLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLabel* searchSecondLabel_ = nullptr;
    platform::ui::Matrix* scopeMatrix_ = nullptr;
    platform::ui::Matrix* timeoutMatrix_ = nullptr;
    std::vector<std::unique_ptr<platform::ui::Formatter>> formatters_;
    bool stopped_ = false;
};
