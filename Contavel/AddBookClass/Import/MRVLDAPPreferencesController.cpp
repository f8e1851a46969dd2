/*
 * Runs the modal panel for the LDAP server settings: it loads the stored settings into a model,
 * shows them on two tabs, checks what was typed and stores it on OK. Loading the window finds the
 * controls, connects them and fills them from the model. The two test buttons and OK take the same
 * path: missing values, then ranges, then the copy from the fields into the model, which is then
 * tested or written. The attribute names reach the model through a panel of their own. Cancel and
 * closing the window write nothing, and a flag makes only the first ending count.
 */
#include "Contavel/AddBookClass/Import/MRVLDAPPreferencesController.h"

#include <QRadioButton>

#include "Contavel/AddBookClass/Import/MRVImportPanelLayouts.h"
#include "Contavel/AddBookClass/Import/MRVLDAPAttributeController.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

namespace {

constexpr int kMinimumWidth = 350;
constexpr int kMinimumHeight = 280;
constexpr int kServerTab = 0;
constexpr int kSearchTab = 1;
constexpr int kSSLPort = 636;
constexpr int kPlainPort = 389;

// Limits of the text fields: UTF-8 bytes, or digits of the numeric ones.
constexpr struct {
    const char* field;
    int limit;
    bool digits;
} kFieldLimits[] = {
    {"serverNameField", 64, false}, {"userNameField", 255, false}, {"passwordField", 127, false},
    {"searchDNField", 255, false},  {"portNumberField", 5, true},  {"searchSecondField", 3, true},
    {"sizeLimitField", 3, true},
};

// Empty text is handled apart because std::stol throws on it. Reading 0 for empty or unreadable
// text works as a refusal, since checkValue accepts 0 for none of the three numbers.
std::int32_t integerOf(const platform::ui::TextField& field) {
    try {
        const std::string text = field.stringValue();
        return text.empty() ? 0 : static_cast<std::int32_t>(std::stol(text));
    } catch (...) {
        return 0;  // the formatters let only digits in; a number too long for it reads 0
    }
}

// Four single ports and one range: 3269 and 5000 pass, 390 and 4999 do not. Both ports that the
// SSL check box fills in are among them.
bool isAllowedPort(std::int32_t port) {
    return port == 389 || port == 636 || port == 3268 || port == 3269 ||
           (port >= 5000 && port <= 65535);
}

// The three widget classes are unrelated, so at most one cast succeeds. A null control fails all
// three and nothing is set.
void setText(QWidget* control, const char* key, const char* fallback) {
    const QString text = QString::fromStdString(mrvUIString(key, fallback));
    if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
    if (auto* box = qobject_cast<QGroupBox*>(control)) box->setTitle(text);
}

void alertWithOK(const std::string& message) { mrvRunWarningAlert(message, "", {OKButtonLabel()}); }

}  // namespace

bool MRVLDAPPreferencesController::runModal() {
    MRVLDAPPreferencesController panel;
    QWidget* window = panel.window();
    if (window == nullptr) return false;
    const auto code = platform::ui::Application::sharedApplication().runModalForWindow(*window);
    // Set before the window is hidden, so that a later windowWillClose finds the run already ended
    // and does not stop a modal run that is not this panel's.
    panel.stopped_ = true;
    window->hide();
    return code == platform::ui::ModalResponseStop;
}

MRVLDAPPreferencesController::MRVLDAPPreferencesController() : WindowController("LDAPPreferences") {
    // Done in the constructor, so the layouts are registered before runModal first asks for the
    // window.
    mrvRegisterImportPanelLayouts();
}

// The fields were given plain pointers to this object and to the formatters it owns. The
// formatters go as soon as this body ends, so the fields must let go of both first.
MRVLDAPPreferencesController::~MRVLDAPPreferencesController() {
    for (const auto& limit : kFieldLimits) {
        if (auto* f = field(limit.field)) {
            f->setDelegate(nullptr);
            f->setFormatter(nullptr);
        }
    }
}

// The order matters: the outlets are looked up first because all that follows uses them, and
// initSetting comes last because it fills the controls and reads them back.
void MRVLDAPPreferencesController::windowDidLoad() {
    tabView_ = outlet<platform::ui::TabView>("tabView");
    serverName_ = field("serverNameField");
    portNumber_ = field("portNumberField");
    userName_ = field("userNameField");
    password_ = field("passwordField");
    searchDN_ = field("searchDNField");
    searchSecond_ = field("searchSecondField");
    sizeLimit_ = field("sizeLimitField");
    useSSL_ = outlet<QCheckBox>("useSSLCheck");
    needCertification_ = outlet<QCheckBox>("needCertificationCheck");
    kerberos_ = outlet<QCheckBox>("kerberosCheck");
    useReference_ = outlet<QCheckBox>("useReferenceCheck");
    userNameLabel_ = outlet<QLabel>("userNameLabel");
    passwordLabel_ = outlet<QLabel>("passwordLabel");
    searchSecondLabel_ = outlet<QLabel>("searchSecondLabel");
    scopeMatrix_ = outlet<platform::ui::Matrix>("searchScopeMatrix");
    timeoutMatrix_ = outlet<platform::ui::Matrix>("searchTimeoutMatrix");
    // The clicked signal is sent for the user's clicks but not for setChecked. Loading the
    // settings therefore leaves a stored port alone: 5000 with SSL on stays 5000 and does not
    // become 636.
    QObject::connect(useSSL_, &QCheckBox::clicked, [this] { useSSLAction(); });
    QObject::connect(needCertification_, &QCheckBox::clicked,
                     [this] { needCertificationAction(); });
    timeoutMatrix_->setAction([this](int) { searchTimeoutMatrixAction(); });
    // The buttons share one loop through pointers to members. A new button needs a line here and
    // an outlet of the same name in the layout.
    const std::pair<const char*, void (MRVLDAPPreferencesController::*)()> buttons[] = {
        {"connectionTestButton", &MRVLDAPPreferencesController::connectionTestAction},
        {"searchTestButton", &MRVLDAPPreferencesController::searchTestAction},
        {"attributeButton", &MRVLDAPPreferencesController::attributeAction},
        {"okButton", &MRVLDAPPreferencesController::btnOk},
        {"cancelButton", &MRVLDAPPreferencesController::btnCancel},
        {"help", &MRVLDAPPreferencesController::btnHelp}};
    for (const auto& [name, action] : buttons) {
        // The pointer is copied into the lambda by name, because C++17 does not allow a structured
        // binding to be captured directly.
        QObject::connect(outlet<QPushButton>(name), &QPushButton::clicked,
                         [this, action = action] { (this->*action)(); });
    }
    setupControlTitles();
    window()->setMinimumSize(kMinimumWidth, kMinimumHeight);
    initSetting();
}

void MRVLDAPPreferencesController::setupControlTitles() {
    window()->setWindowTitle(
        QString::fromStdString(mrvUIString("ServerSettings.PanelTitle", "Server Settings")));
    tabView_->setTabText(kServerTab, QString::fromStdString(mrvUIString(
                                         "ServerSettings.ServerSettings", "Server Setup")));
    tabView_->setTabText(kSearchTab, QString::fromStdString(mrvUIString(
                                         "ServerSettings.SearchSettings", "Search Criteria")));
    const struct {
        const char* outlet;
        const char* key;
        const char* fallback;
    } titles[] = {
        {"serverNameLabel", "ServerSettings.ServerName", "Server Name: "},
        {"portNumberLabel", "ServerSettings.PortNumber", "Port Number: "},
        {"useSSLCheck", "ServerSettings.UseSSL", "Use SSL"},
        {"authenticationBox", "ServerSettings.Authentication", "Authentication Details"},
        {"needCertificationCheck", "ServerSettings.RequeresAuthentication",
         "This server requires authentication"},
        {"userNameLabel", "ServerSettings.UserName", "User Name: "},
        {"passwordLabel", "ServerSettings.Password", "Password: "},
        {"kerberosCheck", "ServerSettings.UsePassword", "Use secure password authentication"},
        {"useReferenceCheck", "ServerSettings.EnableReferrals", "Enable Referrals"},
        {"connectionTestButton", "ServerSettings.ConnectionTest.Button", "Connection Test"},
        {"searchDNLabel", "ServerSettings.SearchBaseDN", "Search Base Distinguished Name"},
        {"scopeBox", "ServerSettings.Scope", "Search Scope"},
        {"timeoutBox", "ServerSettings.SearchTimeOut", "Search Time-Out"},
        {"searchSecondLabel", "ServerSettings.SpecifyNumber.Sec", "5 to 120 seconds"},
        {"sizeLimitLabel", "ServerSettings.MaxSearchResults",
         "Maximum Number of Search Results retrieved from Server"},
        {"sizeLimitRangeLabel", "ServerSettings.MaxSearchResults2", "1 to 999"},
        {"searchTestButton", "ServerSettings.SearchTest.Button", "Search Test"},
        {"attributeButton", "ServerSettings.AttributeSettings", "Attribute Settings"},
        {"okButton", "Preferences.Ok.Button", "OK"},
        {"cancelButton", "Preferences.Cancel.Button", "Cancel"},
    };
    for (const auto& t : titles) setText(outlet<QWidget>(t.outlet), t.key, t.fallback);
    // The position of a text is the tag of its cell. For the time-out, tag 1 is the choice with a
    // number of seconds, which is why other methods compare selectedTag() with 1.
    const struct {
        platform::ui::Matrix* matrix;
        const char* keys[2];
        const char* fallbacks[2];
    } cells[] = {
        {scopeMatrix_,
         {"ServerSettings.Scope.Lebel1", "ServerSettings.Scope.SubTree"},
         {"Level 1", "Sub-Tree"}},
        {timeoutMatrix_,
         {"ServerSettings.SameAsServer", "ServerSettings.SpecifyNumber"},
         {"Same as Server Time-Out", "Specify number of seconds"}},
    };
    // The radio buttons of a matrix are found by the names "cell0" and "cell1", made from their
    // tags.
    for (const auto& c : cells) {
        for (int tag = 0; tag < 2; ++tag) {
            setText(c.matrix->findChild<QRadioButton*>(QString("cell%1").arg(tag)), c.keys[tag],
                    c.fallbacks[tag]);
        }
    }
}

void MRVLDAPPreferencesController::initSetting() {
    myLDAPParam_ = comKorvalenNdLoomfieldScannerMRVLDAPInfo::info();
    myLDAPParam_->initLDAPPreference();
    myLDAPParam_->readLDAPPreference();
    setLDAPPreferenceToPanel();
    // Filling the controls in code does not send the check box's clicked signal, so the enabled
    // states are worked out here from what was just loaded.
    setEnabledCertification(needCertification_->isChecked());
    setEnabledSearchSecond(timeoutMatrix_->selectedTag() == 1);
    attachFormatters();
}

// Gives each field in the table its limit, counted in digits or in bytes, and makes this panel its
// delegate so that refused input is reported here.
void MRVLDAPPreferencesController::attachFormatters() {
    for (const auto& limit : kFieldLimits) {
        std::unique_ptr<platform::ui::Formatter> formatter;
        if (limit.digits) {
            formatter =
                comKorvalenNdLoomfieldScannerMRVIntegerNumberFormatter::formatterWithMaxLength(
                    limit.limit);
        } else {
            formatter = std::make_unique<comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter>(
                limit.limit, false);
        }
        platform::ui::TextField* f = field(limit.field);
        f->setFormatter(formatter.get());
        f->setDelegate(this);
        // The field keeps a plain pointer, and formatters_ owns the object. Moving the unique_ptr
        // does not move the formatter, so the field's pointer stays valid.
        formatters_.push_back(std::move(formatter));
    }
}

// The counterpart of setLDAPPreferenceFromPanel. A setting added to one has to be added to the
// other, or it is shown but not kept, or the reverse.
void MRVLDAPPreferencesController::setLDAPPreferenceToPanel() {
    const auto& p = *myLDAPParam_;
    serverName_->setStringValue(p.LDAPserverName());
    portNumber_->setStringValue(std::to_string(p.LDAPportNumber()));
    useSSL_->setChecked(p.LDAPuseSSL());
    needCertification_->setChecked(p.LDAPneedCertification());
    userName_->setStringValue(p.LDAPuserName());
    password_->setStringValue(p.LDAPpassword());
    kerberos_->setChecked(p.LDAPuseKerberos());
    useReference_->setChecked(p.LDAPuseReference());
    searchDN_->setStringValue(p.LDAPsearchDN());
    scopeMatrix_->selectCellWithTag(p.LDAPsearchScopeMatrix());
    timeoutMatrix_->selectCellWithTag(p.LDAPsearchTimeoutMatrix());
    // Shown for either time-out choice, because checkValue tests the seconds even when the field
    // is disabled.
    searchSecond_->setStringValue(std::to_string(p.LDAPsearchSecond()));
    sizeLimit_->setStringValue(std::to_string(p.LDAPsearchSizeLimit()));
}

// Changes the model in memory only. Its callers run checkValue first, so a number that integerOf
// could not read never gets here as 0. The attribute names are not touched, as attributeAction
// puts them into the model directly.
void MRVLDAPPreferencesController::setLDAPPreferenceFromPanel() {
    auto& p = *myLDAPParam_;
    p.setLDAPserverName(serverName_->stringValue());
    p.setLDAPportNumber(integerOf(*portNumber_));
    p.setLDAPuseSSL(useSSL_->isChecked());
    p.setLDAPneedCertification(needCertification_->isChecked());
    p.setLDAPuserName(userName_->stringValue());
    p.setLDAPpassword(password_->stringValue());
    p.setLDAPuseKerberos(kerberos_->isChecked());
    p.setLDAPuseReference(useReference_->isChecked());
    p.setLDAPsearchDN(searchDN_->stringValue());
    p.setLDAPsearchScopeMatrix(scopeMatrix_->selectedTag());
    p.setLDAPsearchTimeoutMatrix(timeoutMatrix_->selectedTag());
    p.setLDAPsearchSecond(integerOf(*searchSecond_));
    p.setLDAPsearchSizeLimit(integerOf(*sizeLimit_));
}

// Replaces whatever port is in the field, one typed by the user included.
void MRVLDAPPreferencesController::useSSLAction() {
    portNumber_->setStringValue(std::to_string(useSSL_->isChecked() ? kSSLPort : kPlainPort));
}

void MRVLDAPPreferencesController::needCertificationAction() {
    setEnabledCertification(needCertification_->isChecked());
}

void MRVLDAPPreferencesController::searchTimeoutMatrixAction() {
    setEnabledSearchSecond(timeoutMatrix_->selectedTag() == 1);
}

// Only the enabled state changes. The texts stay in the disabled fields and are still copied into
// the model, so switching authentication off and on again loses nothing.
void MRVLDAPPreferencesController::setEnabledCertification(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{userName_, password_, kerberos_,
                                                            userNameLabel_, passwordLabel_}) {
        control->setEnabled(enabled);
    }
}

void MRVLDAPPreferencesController::setEnabledSearchSecond(bool enabled) {
    searchSecond_->setEnabled(enabled);
    searchSecondLabel_->setEnabled(enabled);
}

// The tab is selected first because a field on a hidden tab cannot take the focus. The focus
// itself moves only after the event being handled is finished.
void MRVLDAPPreferencesController::showFieldOnTab(int tab, platform::ui::TextField* f) {
    tabView_->selectTabViewItemAtIndex(tab);
    f->selectAll();
    platform::ui::makeFirstResponderAfterCurrentEvent(*f);
}

// Collects all missing values into one alert and then goes to the first of them. With no server
// name and no search base, the alert names both and the server tab opens. An empty port or size
// limit is not reported here: it reads as 0 and fails in checkValue.
bool MRVLDAPPreferencesController::mandatoryCheck(bool includeSearchBase) {
    std::string message = mrvMessageText("IDS_ERRMSG_FILL_IN");
    platform::ui::TextField* first = nullptr;
    int firstTab = kServerTab;
    const auto missing = [&](platform::ui::TextField* f, const char* key, int tab) {
        message += mrvMessageText(key) + "\n";
        // The comma keeps both assignments under the if, so the field and its tab always belong
        // together.
        if (first == nullptr) first = f, firstTab = tab;
    };
    if (serverName_->stringValue().empty()) {
        missing(serverName_, "IDS_FILL_IN_SERVERNAME", kServerTab);
    }
    if (includeSearchBase && searchDN_->stringValue().empty()) {
        missing(searchDN_, "IDS_FILL_IN_SEARCHDN", kSearchTab);
    }
    // The seconds are required only when the user chose to specify them.
    if (timeoutMatrix_->selectedTag() == 1 && searchSecond_->stringValue().empty()) {
        missing(searchSecond_, "IDS_FILL_IN_SEARCHSECOND", kSearchTab);
    }
    if (first == nullptr) return true;
    // Cuts off the line break after the last item. The test for npos is needed because substr
    // would throw if the whole message were blank.
    const auto begin = message.find_first_not_of(" \t\r\n");
    const auto end = message.find_last_not_of(" \t\r\n");
    alertWithOK(begin == std::string::npos ? std::string()
                                           : message.substr(begin, end - begin + 1));
    showFieldOnTab(firstTab, first);
    return false;
}

// Tests the port, the seconds and the size limit in that order and stops at the first bad one, so
// one alert is shown at a time.
bool MRVLDAPPreferencesController::checkValue() {
    if (!isAllowedPort(integerOf(*portNumber_))) {
        showFieldOnTab(kServerTab, portNumber_);
        alertWithOK(mrvMessageText("IDLDAP_PORTNUMBER_ERROR"));
        return false;
    }
    // Applies to both time-out choices: with "Same as Server Time-Out" and an empty field the
    // value is 0 and is refused.
    const std::int32_t seconds = integerOf(*searchSecond_);
    if (seconds < 5 || seconds > 120) {
        showFieldOnTab(kSearchTab, searchSecond_);
        alertWithOK(mrvMessageText("IDLDAP_TIMEOUTSEC_ERROR"));
        return false;
    }
    const std::int32_t limit = integerOf(*sizeLimit_);
    if (limit < 1 || limit > 999) {
        showFieldOnTab(kSearchTab, sizeLimit_);
        alertWithOK(mrvMessageText("IDLDAP_SIZELIMIT_ERROR"));
        return false;
    }
    return true;
}

// The search base is not required for a connection. Since || stops at the first failed check, the
// user gets one alert and not two. The values go into the model for the test, but nothing is
// stored.
void MRVLDAPPreferencesController::connectionTestAction() {
    if (!mandatoryCheck(false) || !checkValue()) return;
    setLDAPPreferenceFromPanel();
    myLDAPParam_->connectionTestAction();
}

void MRVLDAPPreferencesController::searchTestAction() {
    if (!mandatoryCheck(true) || !checkValue()) return;
    setLDAPPreferenceFromPanel();
    myLDAPParam_->searchTestAction();
}

// The attribute panel works on a copy, which is carried over only after its OK, so its Cancel
// leaves the model as it was. The names are stored later, when this panel's own OK writes the
// model.
void MRVLDAPPreferencesController::attributeAction() {
    auto copy = comKorvalenNdLoomfieldScannerMRVAttributeInfo::infoWith(myLDAPParam_.get());
    if (copy && MRVLDAPAttributeController::runModalWith(copy.get()))
        copy->setTo(myLDAPParam_.get());
}

void MRVLDAPPreferencesController::btnOk() {
    if (!mandatoryCheck(true) || !checkValue()) return;
    setLDAPPreferenceFromPanel();
    myLDAPParam_->writeLDAPPreference();
    // The panel closes only if the field being edited gives up the focus. Otherwise the modal run
    // goes on.
    if (platform::ui::makeFirstResponderNone(*window())) stop(platform::ui::ModalResponseStop);
}

// The model may already hold values from a test or from the attribute panel. They are dropped with
// this object, because only btnOk writes them.
void MRVLDAPPreferencesController::btnCancel() { stop(platform::ui::ModalResponseAbort); }

void MRVLDAPPreferencesController::btnHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}

// Closing the window counts as Cancel. After OK this call has no effect, because stop has already
// run.
void MRVLDAPPreferencesController::windowWillClose() { stop(platform::ui::ModalResponseAbort); }

// The first code wins. The flag is set before the modal run is stopped, so a close that follows
// cannot turn an OK into an abort.
void MRVLDAPPreferencesController::stop(platform::ui::ModalResponse code) {
    if (stopped_) return;
    stopped_ = true;
    platform::ui::Application::sharedApplication().stopModalWithCode(code);
}

// Called when a formatter refuses what is being typed, such as a sixth digit in the port. The user
// hears a beep and gets no alert.
void MRVLDAPPreferencesController::control_didFailToValidatePartialString_errorDescription(
    platform::ui::TextField&, const std::string&, const std::string&) {
    platform::ui::beep();
}
