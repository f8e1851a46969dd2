/*
 * Builds the two settings windows and the input window out of tagged widgets, and runs them as
 * modal windows. Each settings window is described by one static record holding its preference
 * keys, its user and its constraint tables, and a shared Initialize turns that record into
 * controls. The window owns the controls; the raw pointers kept beside them are null when no
 * widget was bound, and the getters rely on that. Initialization must come before ActivateWindow,
 * which prepares the controls and then blocks in the modal run. Summary text passes through only
 * for the settings window whose mode the panel has selected.
 */
#include "VRT-CocoaPDE/AccountPDE/JBAWindows.h"

#include "VRT-CocoaPDE/AccountPDE/AccountPanelSteps.h"
#include "VRT-CocoaPDE/AccountPDE/JBAPanelControls.h"
#include "VRT-CocoaPDE/TRAVFramework/NumberControlTRAVWatermark.h"
#include "platform/ui/window/Layout.h"
#include "platform/ui/window/ModalRun.h"

namespace trav::TRAV_BUILD {

// Tags and constraint tables of a settings window whose tags start after `Base`.
template <std::int32_t Base>
struct JBAWindowTags {
    // Offsets must match the tags in the window layouts. With Base 2000, OK is 2001, the password
    // field 2009 and the input radio 2017. AddButtons, AddInputs and Initialize repeat these
    // offsets as plain numbers, so a change here must be made there too.
    static constexpr std::int32_t ok = Base + 1, cancel = Base + 2, restore = Base + 3,
                                  help = Base + 4, commonRadio = Base + 5, source = Base + 6,
                                  userID = Base + 7, login = Base + 8, password = Base + 9,
                                  sourceTitle = Base + 10, userIDTitle = Base + 11,
                                  passwordTitle = Base + 12, inputRadio = Base + 17;
    // The lists hold addresses of tags, not tags, and end in a null pointer in place of a count.
    // The addresses are constant expressions because the tags are static members, so the tables
    // need no start-up code.
    static constexpr const std::int32_t* inputs[] = {
        &sourceTitle, &source, &userIDTitle, &userID, &passwordTitle, &password, nullptr};
    // An empty list, just the terminator, for a slot that needs a list but has no control to name.
    static constexpr const std::int32_t* none[] = {nullptr};
    static constexpr const std::int32_t* inputRadioList[] = {&inputRadio, nullptr};
    static constexpr const std::int32_t* commonRadioList[] = {&commonRadio, nullptr};
    static constexpr const std::int32_t* loginList[] = {&login, nullptr};
    static constexpr const std::int32_t* userIDList[] = {&userID, nullptr};
    // Given to the input radio as its validate list: the user ID and password fields. The login
    // field is not in it.
    static constexpr const std::int32_t* checked[] = {&userID, &password, nullptr};
    static constexpr const std::int32_t* passwordList[] = {&password, nullptr};

    // Slot 0 names all six input tags, and slot 1 is a null list rather than an empty one, so a
    // reader of the table has to allow for both forms.
    static constexpr ControlIdList commonDisables[] = {inputs, nullptr};
    // The common radio names the input radio here, and inputUpdates names the common radio in
    // return. Keep the two tables in step, as each radio of the pair refers to the other.
    static constexpr ControlIdList commonUpdates[] = {inputRadioList};
    static constexpr ControlIdList commonFourth[] = {none};
    static constexpr ControlIdList inputDisables[] = {none};
    static constexpr ControlIdList inputUpdates[] = {commonRadioList};
    static constexpr ControlIdList sourceDisables[] = {loginList, nullptr};
    // The user ID and login fields stand in separate slots, so a slot names just one of the two.
    static constexpr ControlIdList sourceHides[] = {userIDList, loginList};
    // The tables are given by position: disables, hides, updates and a fourth one. Empty braces
    // keep a position that a control does not use, so dropping a pair would shift the tables after
    // it.
    static constexpr ConstrainArray commonTables{commonDisables, {}, commonUpdates, commonFourth};
    static constexpr ConstrainArray inputTables{inputDisables, {}, inputUpdates, {}};
    static constexpr ConstrainArray sourceTables{sourceDisables, sourceHides, {}, {}};
};

namespace {

// Begins each preference key built here. A changed prefix, family or name leads to different keys,
// so values saved under the old ones would no longer be found.
constexpr char kKeyPrefix[] = "com.korvalen.nd.kqm.printsettings.";
constexpr RadioButtonIniData kCommonRadioIni = {
    {0, 1, -1}, "JBA Common User Info Type", "Detailed User Settings"};
constexpr RadioButtonIniData kInputRadioIni = {
    {1, 0, -1}, "JBA Job User Type", "Detailed User Settings"};
// The null entry ends the list, so a new item has to go before it.
const char* const kSourceItems[] = {"JBA Login Name", "JBA Input Name", nullptr};
constexpr ListCtrlIniData kSourceIni = {{1, 1, -1}, kSourceItems};

// Joins the parts without separators: "JBAAdmin", "UserIDListCtrl" and "Ticket" give the prefix
// followed by "JBAAdminUserIDListCtrlTicket".
std::string keyOf(const char* family, const char* name, const char* kind) {
    return std::string(kKeyPrefix) + family + name + kind;
}

}  // namespace

// The keys of one settings window: "JBAAdmin..." in the any-user window, "JBA..." in the
// per-user one.
struct JBASettingsRecords {
    // Takes the user by value and moves it into place. The family is needed only while the keys
    // are being built, so its pointer is not kept.
    explicit JBASettingsRecords(const char* family, std::string user)
        : preferenceUser(std::move(user)),
          commonTicket(keyOf(family, "UserSettingRadioBtn", "Ticket")),
          commonReference(keyOf(family, "UserSettingRadioBtn", "Reference")),
          sourceTicket(keyOf(family, "UserIDListCtrl", "Ticket")),
          sourceReference(keyOf(family, "UserIDListCtrl", "Reference")),
          userIDTicket(keyOf(family, "UserIDTextEdit", "Ticket")),
          userIDReference(keyOf(family, "UserIDTextEdit", "Reference")),
          loginTicket(keyOf(family, "LoginTextEdit", "Ticket")),
          passwordTicket(keyOf(family, "UserPasswordTextEdit", "Ticket")),
          passwordReference(keyOf(family, "UserPasswordTextEdit", "Reference")),
          inputTicket(keyOf(family, "UserInputRadioBtn", "Ticket")),
          inputReference(keyOf(family, "UserInputRadioBtn", "Reference")) {}

    std::string preferenceUser;
    // These strings back the AccessInfo members below, which keep their c_str() pointers. Members
    // are initialized in declaration order, so the strings must stay declared above them, and must
    // not be modified afterwards. A copied record would still point into the strings of its
    // source, which is why the windows take it by const reference.
    std::string commonTicket, commonReference, sourceTicket, sourceReference, userIDTicket,
        userIDReference, loginTicket, passwordTicket, passwordReference, inputTicket,
        inputReference;
    AccessInfo common{kAccessKindNumber, kAccessKindNumber, commonTicket.c_str(),
                      commonReference.c_str()};
    AccessInfo source{kAccessKindNumber, kAccessKindNumber, sourceTicket.c_str(),
                      sourceReference.c_str()};
    AccessInfo userID{kAccessKindText, kAccessKindText, userIDTicket.c_str(),
                      userIDReference.c_str()};
    // The login field is the one input with no reference key, only a ticket key.
    AccessInfo login{kAccessKindText, kAccessKindText, loginTicket.c_str(), nullptr};
    AccessInfo password{kAccessKindPassword, kAccessKindPassword, passwordTicket.c_str(),
                        passwordReference.c_str()};
    AccessInfo input{kAccessKindNumber, kAccessKindNumber, inputTicket.c_str(),
                     inputReference.c_str()};
    // Filled per window: its tag base.
    std::int32_t base = 0;
    const ConstrainArray* commonTables = nullptr;
    const ConstrainArray* inputTables = nullptr;
    const ConstrainArray* sourceTables = nullptr;
    ControlIdList checked = nullptr;
    // Handed to the source pop-up as its clear list; it names the password field.
    ControlIdList cleared = nullptr;
};

namespace {

// Each Base has its own static record, built on the first call and shared from then on. The
// arguments count only in that first call: a later call with the same Base and another family or
// user would still get the first record. That is why adminRecords and userRecords each fix one
// combination.
template <std::int32_t Base>
const JBASettingsRecords& recordsFor(const char* family, std::string_view user) {
    static const JBASettingsRecords records = [&] {
        JBASettingsRecords made(family, std::string(user));
        using Tags = JBAWindowTags<Base>;
        made.base = Base;
        made.commonTables = &Tags::commonTables;
        made.inputTables = &Tags::inputTables;
        made.sourceTables = &Tags::sourceTables;
        made.checked = Tags::checked;
        made.cleared = Tags::passwordList;
        return made;
    }();
    return records;
}

// Tags from 2001 up, with values kept for any user.
const JBASettingsRecords& adminRecords() {
    return recordsFor<2000>("JBAAdmin", platform::kCFPreferencesAnyUser);
}
// Tags from 3001 up, with values kept for the current user.
const JBASettingsRecords& userRecords() {
    return recordsFor<3000>("JBA", platform::kCFPreferencesCurrentUser);
}

// As in the settings records, the strings must be declared before the AccessInfo members that
// point into them.
struct InputKeys {
    std::string userIDTicket = std::string(kKeyPrefix) + "JBAInputUserIDTextEditTicket";
    std::string userIDReference = std::string(kKeyPrefix) + "JBAInputUserIDTextEditReference";
    std::string passwordTicket = std::string(kKeyPrefix) + "JBAInputUserPasswordTextEditTicket";
    std::string passwordReference =
        std::string(kKeyPrefix) + "JBAInputUserPasswordTextEditReference";
    AccessInfo userID{kAccessKindText, kAccessKindText, userIDTicket.c_str(),
                      userIDReference.c_str()};
    AccessInfo password{kAccessKindPassword, kAccessKindPassword, passwordTicket.c_str(),
                        passwordReference.c_str()};
};

const InputKeys& inputKeys() {
    // Built in place and never copied, so the pointers inside it stay valid until the program
    // ends.
    static const InputKeys keys;
    return keys;
}

// Before a window's modal run: each opening after the first sets the window up again and
// resets its controls' status, the first marks it opened; then it shows its values.
void prepareOpening(PopupWinInPanelTRAVWatermark& window) {
    // On the first opening there is nothing to set up again, so the window is only marked. From
    // the second opening on, what the last run left in the controls is reset first.
    if (window.IsActived()) {
        window.ReInitializeUserPane();
        window.SetUIDataToIniData();
        window.ResetCurrentControlStatus();
    } else {
        window.ChangeActivedStatus();
    }
    // Comes last on both paths, so on a reopening the pane has been set up again and the status
    // reset before values are shown.
    window.SetCurrentValueToUI();
}

// Adds the control to the window; its pointer only when the window's layout has its control.
template <class Control>
Control* addTo(PopupWinInPanelTRAVWatermark& window, std::unique_ptr<Control> control) {
    // The pointer has to be taken before the move, which leaves the unique_ptr empty. The control
    // is added to the window even without a widget; only the returned pointer is null then. The
    // window owns the control, so callers must not delete what they get.
    Control* kept = control->GetControlPtr() != nullptr ? control.get() : nullptr;
    window.RunTimeAddNewControl(std::move(control));
    return kept;
}

// A title is plain text: it has no initial data, constraints, preference key or user, only the key
// of its text. Nothing needs it later, so the pointer from addTo is dropped.
void addTitle(PopupWinInPanelTRAVWatermark& window, QWidget* field, const char* key) {
    auto title = std::make_unique<StaticTextEditControlTRAVWatermark>();
    title->CreateControl_IniData_Constrain_AccessInfo_usernamein_FilterData_SummaryInfo(
        field, nullptr, nullptr, nullptr, std::nullopt, nullptr, key);
    addTo(window, std::move(title));
}

// Serves the field classes that share this initializer name. The constraint argument is fixed at
// null, so a field that needs a constraint table cannot be made here. The caller owns the result
// until addTo takes it.
template <class Field>
std::unique_ptr<Field> textField(QWidget* widget, const TextEditIniData* ini,
                                 const AccessInfo* info, const std::string& user,
                                 const TextEditFilterData* filter, const char* title,
                                 bool canAllSpace) {
    auto field = std::make_unique<Field>();
    field
        ->JBAWndTextEditCtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
            widget, ini, nullptr, info, user, filter, title, canAllSpace);
    return field;
}

}  // namespace

// Searches below the window's own panel widget, so Initialize uses it only after
// PopupWinInPanel_theWinTitleStr has received the window.
QWidget* JBASettingsWindowTRAV::Tagged(int tag) const {
    return FindTagged(GetPanelControlPtr(), tag);
}

// Both settings windows are set up here; only the records and the button order differ. The driver
// flag has to be set before AddInputs, which decides by it whether input widgets are bound. Titles
// and keys are borrowed, and the records must live as long as the window, which their static
// storage ensures.
void JBASettingsWindowTRAV::Initialize(QWidget* window, const char* titleKey,
                                       std::vector<QWidget*>* qtrControls, bool vrt,
                                       ppd_file_s* ppd, const JBASettingsRecords& records,
                                       bool buttonsFirst) {
    PopupWinInPanel_theWinTitleStr(window, titleKey);
    bIsVRTPDFDriver = vrt;
    currentPPD = ppd;
    // The per-user window adds its buttons before the inputs, the any-user window after them.
    if (buttonsFirst) AddButtons(records);
    // The group gets its current index before AddInputs puts the radios into it.
    jbaWndRgrpCtrl.SetcurRadio(0);
    AddInputs(records);
    if (!buttonsFirst) AddButtons(records);
    if (window != nullptr)
        jbaWndLastInputCboxCtrl = window->findChild<QWidget*>("jbaWndLastInputCboxCtrl");
    // Tag 2009 or 3009, the password field. The lookup ignores the driver flag, so the widget is
    // passed to the caller's list even when no input control is bound to it. Both the list and the
    // widget may be missing.
    jbaWndUserIDPwEtxtCtrl = Tagged(records.base + 9);
    if (qtrControls != nullptr && jbaWndUserIDPwEtxtCtrl != nullptr)
        qtrControls->push_back(jbaWndUserIDPwEtxtCtrl);
}

void JBASettingsWindowTRAV::AddButtons(const JBASettingsRecords& records) {
    const std::int32_t base = records.base;
    addTo(*this, std::make_unique<JBAWndOKButtonTRAV>(Tagged(base + 1), "JBA Info OK Btn", this));
    // The base tells the windows apart: 2000, the any-user window, adds Restore before Cancel, and
    // the other adds Cancel first. The tags are the same offsets either way.
    if (records.base == 2000) {
        addTo(*this, std::make_unique<JBAWndRestoreButtonTRAV>(Tagged(base + 3),
                                                               "JBA Info RESTORE Btn", this));
        addTo(*this, std::make_unique<JBAWndCancelButtonTRAV>(Tagged(base + 2),
                                                              "JBA Info CANCEL Btn", this));
    } else {
        addTo(*this, std::make_unique<JBAWndCancelButtonTRAV>(Tagged(base + 2),
                                                              "JBA Info CANCEL Btn", this));
        addTo(*this, std::make_unique<JBAWndRestoreButtonTRAV>(Tagged(base + 3),
                                                               "JBA Info RESTORE Btn", this));
    }
    // The help button gets no window pointer, only the page name.
    addTo(*this, std::make_unique<JBAWndHelpButtonTRAV>(Tagged(base + 4), "DetailedUS.htm"));
}

// Adds the controls in a fixed order: common radio, source pop-up, user ID, login, password, input
// radio, with each title just before its field. Titles are looked up with Tagged and so stay bound
// when the driver flag is set, while the inputs go through the lambda and get a null widget.
void JBASettingsWindowTRAV::AddInputs(const JBASettingsRecords& records) {
    const std::int32_t base = records.base;
    const std::string& user = records.preferenceUser;
    // With the other driver family's device model, no input control is bound.
    auto bound = [&](int tag) { return bIsVRTPDFDriver ? nullptr : Tagged(base + tag); };
    auto common = std::make_unique<JBAWndRadioButtonTRAV>();
    common->JBAWndRadioButton_IniData_Constrain_AccessInfo_usernamein_Validate(
        bound(5), &kCommonRadioIni, records.commonTables, &records.common, user, nullptr);
    // Assigns and tests in one step: only a radio that has a widget joins the group, so the group
    // never holds a null entry from here.
    if ((jbaWndJobInfoRdioCtrlPtr = addTo(*this, std::move(common))))
        jbaWndRgrpCtrl.RunTimeAddNewControl(jbaWndJobInfoRdioCtrlPtr);
    addTitle(*this, Tagged(base + 10), "JBA Specify Name text");
    auto source = std::make_unique<JBAWndListCtrlTRAV>();
    // The null argument is the validate list and the one after the access info is the clear list,
    // which names the password field.
    source->JBAWndListCtrl_IniData_ConstrainArray_AccessInfo_ValidateArray_ClearArray_usernamein(
        bound(6), &kSourceIni, records.sourceTables, &records.source, nullptr, records.cleared,
        user);
    jbaWndUserIDLboxCtrlPtr = addTo(*this, std::move(source));
    addTitle(*this, Tagged(base + 11), "User ID text");
    addTo(*this,
          textField<JBAWndUserIDTextEditCtrlTRAV>(bound(7), &kJBAUserIDIni, &records.userID, user,
                                                  &kJBAUserIDFilter, "User ID", false));
    // Built by hand because its initializer has another name than the one textField calls. It
    // shares the filter and the title with the user ID field above.
    auto login = std::make_unique<JBAWndLoginTECtrlTRAV>();
    login
        ->JBAWndLoginTECtrl_IniData_Constrain_AccessInfo_usernamein_FilterData_TitleTextRef_IsCanSpace(
            bound(8), &kJBALoginIni, nullptr, &records.login, user, &kJBAUserIDFilter, "User ID",
            false);
    addTo(*this, std::move(login));
    addTitle(*this, Tagged(base + 12), "User ID Password text");
    // The last argument lets a password consist of spaces alone, which the user ID and login
    // fields do not allow.
    addTo(*this, textField<JBAWndTextEditCtrlExtPwdTRAV>(
                     bound(9), &kJBAPasswordIni, &records.password, user, &kJBAPasswordFilter,
                     "User ID Password", true));
    auto input = std::make_unique<JBAWndRadioButtonTRAV>();
    // The only control here given a validate list: the user ID and password tags of this window.
    input->JBAWndRadioButton_IniData_Constrain_AccessInfo_usernamein_Validate(
        bound(17), &kInputRadioIni, records.inputTables, &records.input, user, records.checked);
    if ((jbaWndJobInputRdioCtrlPtr = addTo(*this, std::move(input))))
        jbaWndRgrpCtrl.RunTimeAddNewControl(jbaWndJobInputRdioCtrlPtr);
}

// Reads the radio's control block, not the widget. Without a bound radio, or without a block, the
// answer is false.
bool JBASettingsWindowTRAV::getbEnterUserDetails() const {
    if (jbaWndJobInputRdioCtrlPtr == nullptr) return false;
    const std::uint8_t* committed = jbaWndJobInputRdioCtrlPtr->GetControlBlkPtr();
    return committed != nullptr && BlockNumber(committed) != 0;
}

// Follows the same pattern for the source pop-up: no bound pop-up or no block gives false.
bool JBASettingsWindowTRAV::getbUseLoginNameSelect() const {
    if (jbaWndUserIDLboxCtrlPtr == nullptr) return false;
    const std::uint8_t* committed = jbaWndUserIDLboxCtrlPtr->GetControlBlkPtr();
    return committed != nullptr && BlockNumber(committed) == 1;
}

// Gives null when the parent is missing or is not a job-accounting panel, so callers have to
// check.
JBAPanelState* JBASettingsWindowTRAV::jbaPanel() const {
    return dynamic_cast<JBAPanelState*>(GetParentWnd());
}

// Returns 0 whether or not the window was shown, so the result does not tell how the run ended.
// The values are put into the controls first and the pane constraints applied after that, all
// before the modal run blocks.
int JBASettingsWindowTRAV::ActivateWindow() {
    if (GetPanelControlPtr() == nullptr) return 0;
    prepareOpening(*this);
    InitializePaneConstrains();
    platform::ui::runModalForWindowOfHost(*GetPanelControlPtr());
    return 0;
}

int JBASettingsWindowTRAV::GetSummaryText_orderArray(Dictionary& summary,
                                                     platform::PlistValue::Array& order) {
    const JBAPanelState* panel = jbaPanel();
    // Only the window of the selected mode reports: in mode 1 the any-user window, whose own mode
    // is 0, returns here and the per-user window goes on to the base class. With no panel nothing
    // is added.
    if (panel == nullptr || panel->getAccountMode() != OwnMode()) return 0;
    return PopupWinInPanelTRAVWatermark::GetSummaryText_orderArray(summary, order);
}

void JBAInfoAdminWndTRAV::JBAInfoAdminWnd_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
    QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt,
    ppd_file_s* ppd) {
    Initialize(window, titleKey, qtrControls, vrt, ppd, adminRecords(), false);
}

// Has the panel's mode pop-up apply its constraints again. Either the panel or the pop-up may be
// missing, and then nothing happens.
void JBAInfoAdminWndTRAV::InitializePaneConstrains() {
    const JBAPanelState* panel = jbaPanel();
    if (JBAListCtrlTRAV* modes = panel != nullptr ? panel->getjobAcctTypeListCtrlPtr() : nullptr)
        modes->InitializeConstrains();
}

void JBAInfoWndTRAV::JBAInfoWnd_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
    QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt,
    ppd_file_s* ppd) {
    // The true puts the buttons ahead of the inputs, the opposite of the any-user window.
    Initialize(window, titleKey, qtrControls, vrt, ppd, userRecords(), true);
}

// Builds a smaller window than Initialize does: two buttons, help and two titled fields, with no
// radios, pop-up or constraint tables. It uses the same initial data and filters as the settings
// windows but its own keys, so its values stay apart from theirs.
void JBAInputWindowTRAV::JBAInputWindow_theWinTitleStr_theqtrControlIDArray_VRTPDFDriver_PPDFile(
    QWidget* window, const char* titleKey, std::vector<QWidget*>* qtrControls, bool vrt,
    ppd_file_s* ppd) {
    PopupWinInPanel_theWinTitleStr(window, titleKey);
    bIsVRTPDFDriver = vrt;
    currentPPD = ppd;
    auto tagged = [&](int tag) { return FindTagged(window, tag); };
    // With the driver flag set the two fields get a null widget, while the buttons and titles
    // remain bound.
    auto bound = [&](int tag) { return vrt ? nullptr : tagged(tag); };
    const std::string user(platform::kCFPreferencesCurrentUser);
    addTo(*this, std::make_unique<JBAInputWndOKButtonTRAV>(tagged(kJBAInputOKTag),
                                                           "JBA Input OK Btn", this));
    addTo(*this, std::make_unique<JBAInputWndCancelButtonTRAV>(tagged(kJBAInputCancelTag),
                                                               "JBA Input CANCEL Btn", this));
    addTo(*this, std::make_unique<JBAWndHelpButtonTRAV>(tagged(kJBAInputHelpTag), "EnterUD.htm"));
    addTitle(*this, tagged(kJBAInputUserIDTitleTag), "User ID text");
    // Null when the field has no widget, so users of getUserIDPtr must test it.
    jbaInputWndUserIDEtxtCtrlPtr =
        addTo(*this, textField<JBAInputWndTextEditCtrlExtTRAV>(
                         bound(kJBAInputUserIDTag), &kJBAUserIDIni, &inputKeys().userID, user,
                         &kJBAUserIDFilter, nullptr, false));
    addTitle(*this, tagged(kJBAInputPasswordTitleTag), "User ID Password text");
    addTo(*this, textField<JBAInputWndTextEditCtrlTRAV>(bound(kJBAInputPasswordTag),
                                                        &kJBAPasswordIni, &inputKeys().password,
                                                        user, &kJBAPasswordFilter, nullptr, true));
    // Looked up without regard to the driver flag, as in the settings windows, so the caller's
    // list receives the password widget in both cases.
    QWidget* password = tagged(kJBAInputPasswordTag);
    if (qtrControls != nullptr && password != nullptr) qtrControls->push_back(password);
}

// The same sequence as in the settings windows, less the pane constraints, as this window has
// none. It too returns 0 in every case.
int JBAInputWindowTRAV::ActivateWindow() {
    if (GetPanelControlPtr() == nullptr) return 0;
    prepareOpening(*this);
    platform::ui::runModalForWindowOfHost(*GetPanelControlPtr());
    return 0;
}

JBAPanelState* JBAInputWindowTRAV::jbaPanel() const {
    return dynamic_cast<JBAPanelState*>(GetParentWnd());
}

}  // namespace trav::TRAV_BUILD
