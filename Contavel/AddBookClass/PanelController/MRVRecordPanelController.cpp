/*
 * Edits one address record in a window whose layout, title and help page come from a table keyed
 * by the record's class. A run copies the record into the controls and its membership into a
 * working list; after OK it writes both back and tells the document. The record and the document
 * are held from the start of a run to its end and then let go, so a panel can be run again. One
 * set of control pointers serves the eight layouts: a control that a layout lacks is null, and the
 * step that belongs to it is skipped.
 */
#include "Contavel/AddBookClass/PanelController/MRVRecordPanelController.h"

#include <algorithm>

#include "Common/MRVSecureWipe.h"
#include "Contavel/AddBookClass/MRVRecordKeyValue.h"
#include "Contavel/AddBookClass/PanelController/MRVMemberPanelController.h"
#include "Contavel/AddBookClass/PanelController/MRVPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"
#include "Logger/Logger.h"
#include "platform/text/StringFormat.h"
#include "platform/text/Text.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

using platform::ui::TextField;
using Panel = MRVRecordPanelController;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;
using Group = comKorvalenNdLoomfieldScannerMRVGroupRecord;

struct MRVRecordPanelController::Kind {
    const MRVRecordKind& (*classKind)();
    const char* layout;
    const char* titleKey;
    const char* titleFormat;
    const char* helpAnchor;
};

namespace {

// Rows are matched by the address of the kind object, so their order has no effect. A titleFormat
// must fit what setWindowTitle passes: number then name where the layout has txtNumber, else the
// name alone. With 7 and "Bob", "Contact - %03d : %@" reads "Contact - 007 : Bob".
const MRVRecordPanelController::Kind kKinds[] = {
    {&comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::classKind, "DeviceContactAddress",
     "Device.Contact.PanelTitle", "Contact - %03d : %@", "HID_DLG_ADD_CONTACT_MEMBER"},
    {&comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind, "DeviceFaxAddress",
     "Device.FaxEntry.PanelTitle", "Speed Dial - %03d : %@", "HID_DLG_EDIT_AIO_FAX_MEMBER"},
    {&comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind, "DeviceEmailAddress",
     "Device.EmailEntry.PanelTitle", "E-Mail Address - %03d : %@", "HID_DLG_EDIT_AIO_EMAIL_MEMBER"},
    {&comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind, "DeviceFaxGroup",
     "Device.FaxGroup.PanelTitle", "Group Dial", "HID_DLG_EDIT_AIO_FAX_GROUP"},
    {&comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind, "DeviceEmailGroup",
     "Device.EmailGroup.PanelTitle", "Group Address", "HID_DLG_EDIT_AIO_EMAIL_GROUP"},
    {&comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind, "DeviceServerAddress",
     "Device.Server.PanelTitle", "Server Address", "HID_DLG_EDIT_AIO_SERVER_MEMBER"},
    {&comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind, "MyFaxAddress",
     "MyFax.Entry.PanelTitle", "PC Fax Speed Dial - %@", "HID_DLG_EDIT_PC_FAX_MEMBER"},
    {&comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind, "MyFaxGroup", "MyFax.Group.PanelTitle",
     "PC Fax Group Dial - %@", "HID_DLG_EDIT_PC_FAX_GROUP"},
};

// Input limits: UTF-8 bytes.
struct Limit {
    const char* outlet;
    std::int32_t bytes;
};
// Bytes are not letters: the 32 bytes of txtName hold 32 ASCII letters but 16 letters such as é.
// txtNumber and txtPort are not listed, so they get neither a length formatter nor this panel as
// delegate.
constexpr Limit kLimits[] = {
    {"txtName", 32},  {"txtFaxNumber", 50}, {"txtMailAddress", 64}, {"txtCompany", 64},
    {"txtMemo", 254}, {"txtServer", 64},    {"txtShare", 32},       {"txtPath", 96},
    {"txtUser", 97},  {"txtPassword", 32},  {"txtPassword2", 32},
};

// 139 is the NetBIOS session port that SMB can run over, 21 the FTP control port; a type other
// than SMB gets 21.
std::int32_t defaultPortOf(int serverType) { return serverType == kMRVServerTypeSMB ? 139 : 21; }

// Strips the zero bytes that block padding leaves around a deciphered password: "abc" and five
// NULs give first 0, last 2 and so "abc". NULs between other characters stay. The argument holds
// plain text, so both ways out wipe it, after the wanted part has been copied.
std::string withoutNulsAround(std::string text) {
    const auto first = text.find_first_not_of('\0');
    if (first == std::string::npos) {
        mfp::secureWipe(text.data(), text.size());
        return {};
    }
    const auto last = text.find_last_not_of('\0');
    std::string inner = text.substr(first, last - first + 1);
    mfp::secureWipe(text.data(), text.size());
    return inner;
}

}  // namespace

// Compares addresses, so a base class or another class without a row is not found and ends at the
// log line, as null does. A panel whose window did not load is dropped and ends there too.
std::unique_ptr<Panel> Panel::recordPanelForClass(const MRVRecordKind* kind) {
    if (kind != nullptr) {
        for (const Kind& each : kKinds) {
            if (&each.classKind() == kind) {
                std::unique_ptr<Panel> panel(new Panel(*kind, each));
                if (panel->window() != nullptr) return panel;
            }
        }
    }
    MRV_LOG_ERROR("className is invalid");
    return nullptr;
}

// The base gets just the layout's name. Layouts are registered in the body, after the base is
// built, so the window must not be asked for until this constructor is done.
Panel::MRVRecordPanelController(const MRVRecordKind& kind, const Kind& description)
    : WindowController(description.layout), recordClass_(&kind), kind_(description) {
    mrvRegisterRecordPanelLayouts();
}

// formatters_ is destroyed after this body but before the WindowController base, so controls that
// outlive the members would keep pointers to dead formatters and a dead delegate. txtNumber_ and
// txtPort_ are not in the list because installFormatters gives them neither.
Panel::~MRVRecordPanelController() {
    if (tblMember_ != nullptr) tblMember_->setDataSource(nullptr);
    for (TextField* control :
         {txtName_, txtFaxNumber_, txtMailAddress_, txtCompany_, txtMemo_, txtServer_, txtShare_,
          txtPath_, txtUser_, txtPassword_, txtPassword2_}) {
        if (control != nullptr) {
            control->setFormatter(nullptr);
            control->setDelegate(nullptr);
        }
    }
}

// Looks up the outlets before anything uses the pointers; connectActions already reads
// mtxServerType_. A name missing from the layout gives nullptr, which the other methods take as
// "not part of this kind".
void Panel::windowDidLoad() {
    txtNumber_ = field("txtNumber");
    chkSpecifyNumber_ = outlet<QCheckBox>("chkSpecifyNumber");
    txtName_ = field("txtName");
    txtFaxNumber_ = field("txtFaxNumber");
    txtMailAddress_ = field("txtMailAddress");
    txtCompany_ = field("txtCompany");
    txtMemo_ = field("txtMemo");
    mtxServerType_ = outlet<platform::ui::Matrix>("mtxServerType");
    txtServer_ = field("txtServer");
    txtShare_ = field("txtShare");
    txtPath_ = field("txtPath");
    txtUser_ = field("txtUser");
    txtPassword_ = field("txtPassword");
    txtPassword2_ = field("txtPassword2");
    txtPort_ = field("txtPort");
    chkDefaultPort_ = outlet<QCheckBox>("chkDefaultPort");
    tblMember_ = outlet<platform::ui::TableView>("tblMember");
    btnEditMember_ = outlet<QPushButton>("btnEditMember");
    lblLimitNote_ = outlet<QLabel>("lblLimitNote");
    installFormatters();
    connectActions();
    if (tblMember_ != nullptr) {
        tblMember_->setDataSource(this);
        tblMember_->setAllowsMultipleSelection(true);
        // front() needs a table with at least one column. Its prototype, if there is one, becomes
        // the starting order that fillControls sorts by.
        const auto& first = tblMember_->tableColumns().front();
        if (first.sortDescriptorPrototype)
            tblMember_->setSortDescriptors({*first.sortDescriptorPrototype});
    }
}

// The controls get bare pointers and formatters_ owns the objects. As the vector holds
// unique_ptrs, a formatter stays where it is when the vector grows.
void Panel::installFormatters() {
    for (const Limit& limit : kLimits) {
        TextField* control = field(limit.outlet);
        if (control == nullptr) continue;
        formatters_.push_back(
            comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter::formatterWithLimit_isCheckLen(
                limit.bytes, false));
        control->setFormatter(formatters_.back().get());
        control->setDelegate(this);
    }
}

// Qt sends clicked for a user's click or click(), not for setChecked, so fillControls can set the
// check boxes without running the toggle handlers, and a handler finds isChecked() already
// changed.
void Panel::connectActions() {
    const auto click = [this](const char* name, void (Panel::*action)()) {
        if (auto* button = outlet<QAbstractButton>(name)) {
            QObject::connect(button, &QAbstractButton::clicked,
                             [this, action] { (this->*action)(); });
        }
    };
    click("btnOk", &Panel::btnOk);
    click("btnCancel", &Panel::btnCancel);
    click("btnHelp", &Panel::btnHelp);
    click("btnEditMember", &Panel::btnEditMember);
    click("chkSpecifyNumber", &Panel::btnToggleSpecifyNumber);
    click("chkDefaultPort", &Panel::btnToggleDefaultPort);
    if (mtxServerType_ != nullptr)
        mtxServerType_->setAction([this](int) { btnChangeServerType(); });
}

// Call it before beginEditing, since fillControls applies the input rule from these flags. They
// are copied, so the information need not outlive the call. For other kinds both flags stay false.
void Panel::setDeviceInformation(
    const comKorvalenNdLoomfieldScannerMRVDeviceInformation* information) {
    if (information == nullptr ||
        recordClass_ != &comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind()) {
        return;
    }
    bServerSmbAnsiOnly_ = information->serverAddrSmbAnsiOnly();
    bServerFtpAnsiOnly_ = information->serverAddrFtpAnsiOnly();
}

// Blocks in the modal loop until btnOk or btnCancel stops it. Without a record, document or window
// it returns 0, the same as Cancel, before touching anything.
int Panel::runModalWithRecord_allowMemberShip_withDelegate(const Pointer& record,
                                                           const Records* newRecordMembership,
                                                           MRVRecordChangeDelegate* document) {
    if (!record || document == nullptr || window() == nullptr) return 0;
    beginEditing(record, newRecordMembership, document);
    const int code = platform::ui::Application::sharedApplication().runModalForWindow(*window());
    platform::ui::makeFirstResponderNone(*window());
    window()->hide();
    const int result = code == 1 ? 1 : 0;
    endEditing(result);
    return result;
}

// Needs a non-null record and document. newRecordMembership is just tested for null and its
// contents are not read, so an empty list still marks a new record. Order matters:
// gatherCandidates reads record_ and the document, and fillControls shows the lists it gathers.
void Panel::beginEditing(const Pointer& record, const Records* newRecordMembership,
                         MRVRecordChangeDelegate* document) {
    delegateDocument_ = document;
    record_ = record;
    isNewRecord_ = newRecordMembership != nullptr;
    gatherCandidates();
    platform::ui::makeFirstResponderNone(*window());
    fillControls();
}

// Works in one of two directions. For a group, members_ holds its addresses and the candidates are
// addresses it could take; for an address, members_ holds the groups it belongs to and the
// candidates are groups. Both are working lists; applyMembership writes the result back.
void Panel::gatherCandidates() {
    memberCandidates_.clear();
    members_.clear();
    if (auto group = std::dynamic_pointer_cast<Group>(record_)) {
        const MRVRecordKind* memberClass = group->memberClass();
        // Type 1 drops addresses without a fax number, type 2 those without a mail address;
        // value_or makes a missing text and an empty one count alike. Other types drop just null
        // entries.
        const std::int32_t kind = group->type();
        if (memberClass != nullptr) {
            for (const Pointer& r : delegateDocument_->recordsOfClass(*memberClass)) {
                if (!r) continue;
                // Device groups take only members that have an address.
                if (kind == 1 && r->faxNumber().value_or("").empty()) continue;
                if (kind == 2 && r->mailAddress().value_or("").empty()) continue;
                memberCandidates_.push_back(r);
            }
        }
        members_ = group->members().records();
        return;
    }
    if (const MRVRecordKind* groupClass = record_->groupClass()) {
        memberCandidates_ = delegateDocument_->recordsOfClass(*groupClass);
    }
    if (auto groups = delegateDocument_->membershipOfAddress(record_)) members_ = groups->records();
}

// The server type goes first, because the input rule and the state of txtShare_ are read from the
// selected cell. The title goes last, because it is built from the text already in the fields.
void Panel::fillControls() {
    const Pointer& r = record_;
    if (lblLimitNote_ != nullptr) lblLimitNote_->hide();
    if (mtxServerType_ != nullptr) {
        mtxServerType_->selectCellWithTag(r->serverType());
        applyInputSourceRule();
    }
    // A layout with txtNumber must also have chkSpecifyNumber, which is used without a test. The
    // number starts locked until that box is ticked.
    if (txtNumber_ != nullptr) {
        txtNumber_->setEnabled(false);
        txtNumber_->setStringValue(std::to_string(r->number()));
        chkSpecifyNumber_->setChecked(false);
    }
    const std::pair<TextField*, Pointer::element_type::Text> texts[] = {
        {txtName_, r->name()},
        {txtFaxNumber_, r->faxNumber()},
        {txtMailAddress_, r->mailAddress()},
        {txtCompany_, r->company()},
        {txtMemo_, r->memo()},
        {txtServer_, r->server()},
        {txtPath_, r->path()},
        {txtUser_, r->user()},
    };
    for (const auto& [control, value] : texts) {
        if (control != nullptr && value) control->setStringValue(*value);
    }
    if (txtShare_ != nullptr) {
        txtShare_->setEnabled(selectedServerType() == kMRVServerTypeSMB);
        if (auto share = r->share()) txtShare_->setStringValue(*share);
    }
    fillPasswords();
    if (txtPort_ != nullptr) {
        // The tick is derived, not stored: SMB with port 139 opens ticked and locked, SMB with
        // 2121 opens unticked and editable.
        const bool isDefault = r->port() == defaultPortOf(r->serverType());
        txtPort_->setStringValue(std::to_string(r->port()));
        txtPort_->setEnabled(!isDefault);
        chkDefaultPort_->setChecked(isDefault);
    }
    if (btnEditMember_ != nullptr) btnEditMember_->setEnabled(!memberCandidates_.empty());
    if (tblMember_ != nullptr) {
        // Rows selected in an earlier run mean nothing for the new list, so the selection is
        // dropped before sorting and reloading.
        tblMember_->selectRowIndexes_byExtendingSelection({}, false);
        mrvSortRecords(members_, tblMember_->sortDescriptors());
        tblMember_->reloadData();
    }
    setWindowTitle();
}

// Both fields get the same text, so an untouched password still agrees with its confirmation. The
// wipe at the end covers the local copy; the controls keep theirs until clearRun.
void Panel::fillPasswords() {
    if (txtPassword_ == nullptr) return;
    auto stored = Utilities::stringWithEncryptedData(record_->password());
    if (!stored) return;
    std::string shown = withoutNulsAround(std::move(*stored));
    for (TextField* control : {txtPassword_, txtPassword2_}) {
        if (control != nullptr) control->setStringValue(shown);
    }
    mfp::secureWipe(shown.data(), shown.size());
}

void Panel::setWindowTitle() {
    const std::string format = mrvUIString(kind_.titleKey, kind_.titleFormat);
    const std::string name = text(txtName_);
    const std::string title = txtNumber_ != nullptr
                                  ? platform::text::formatString(
                                        format, {platform::text::intValue(text(txtNumber_)), name})
                                  : platform::text::formatString(format, {name});
    window()->setWindowTitle(QString::fromStdString(title));
}

std::string Panel::text(TextField* control) const {
    return control != nullptr ? control->stringValue() : std::string();
}

int Panel::selectedServerType() const {
    return mtxServerType_ != nullptr ? mtxServerType_->selectedTag() : kMRVServerTypeFTP;
}

bool Panel::selectedTypeIsAnsiOnly() const {
    return selectedServerType() == kMRVServerTypeSMB ? bServerSmbAnsiOnly_ : bServerFtpAnsiOnly_;
}

void Panel::applyInputSourceRule() {
    const bool romanOnly = selectedTypeIsAnsiOnly();
    for (TextField* control : {txtShare_, txtPath_, txtUser_, txtPassword_, txtPassword2_}) {
        if (control != nullptr) control->setAcceptsOnlyRomanInput(romanOnly);
    }
}

// Unticking throws the typed number away: with record number 2, a typed 9 goes back to 2. record_
// is null between runs, hence the test.
void Panel::btnToggleSpecifyNumber() {
    if (txtNumber_ == nullptr) return;
    const bool specify = chkSpecifyNumber_->isChecked();
    txtNumber_->setEnabled(specify);
    if (!specify && record_) txtNumber_->setStringValue(std::to_string(record_->number()));
}

// With equal flags the input rule is the same for both types, so the texts stay. The port follows
// the type while the default box is ticked; otherwise a typed 2121 survives the switch.
void Panel::btnChangeServerType() {
    const int type = selectedServerType();
    if (txtShare_ != nullptr) txtShare_->setEnabled(type == kMRVServerTypeSMB);
    // Text typed for one input rule may not suit the other.
    if (bServerSmbAnsiOnly_ != bServerFtpAnsiOnly_) {
        for (TextField* control : {txtShare_, txtPath_, txtUser_, txtPassword_, txtPassword2_}) {
            if (control != nullptr) control->clear();
        }
        applyInputSourceRule();
    }
    if (chkDefaultPort_ != nullptr && chkDefaultPort_->isChecked()) {
        txtPort_->setStringValue(std::to_string(defaultPortOf(type)));
    }
}

// Ticking replaces the typed port by the default of the selected type; unticking keeps the shown
// number and merely unlocks it.
void Panel::btnToggleDefaultPort() {
    if (txtPort_ == nullptr) return;
    const bool useDefault = chkDefaultPort_->isChecked();
    txtPort_->setEnabled(!useDefault);
    if (useDefault) txtPort_->setStringValue(std::to_string(defaultPortOf(selectedServerType())));
}

// Ends the modal loop if the checks pass. The fields are written afterwards by endEditing, which
// the modal entry calls once the loop has returned.
void Panel::btnOk() {
    if (confirmEntries()) platform::ui::Application::sharedApplication().stopModalWithCode(1);
}

void Panel::btnCancel() { platform::ui::Application::sharedApplication().stopModalWithCode(0); }

void Panel::btnHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(
        std::string(kind_.helpAnchor), std::nullopt);
}

// The selection is remembered as records, not rows, because the order may differ once the editor
// returns. Records no longer in members_ are simply not reselected.
void Panel::btnEditMember() {
    if (!record_ || tblMember_ == nullptr) return;
    const Records remembered = selectedMembers();
    auto editor = MRVMemberPanelController::memberPanelForGroup(record_->isGroup());
    if (!editor) return;
    if (editor->runModalWithRecord_current_candidates_parent(record_, members_, memberCandidates_,
                                                             window()) == 1) {
        sortMembersSelecting(remembered);
    }
}

// The fields are written before addRecord, so the document receives the filled-in record, and
// membership follows once a new record has been added. clearRun must come last, as it drops
// record_ and the document; it runs for Cancel too.
void Panel::endEditing(int code) {
    if (code == 1 && record_ && delegateDocument_ != nullptr) {
        commitFields();
        if (isNewRecord_) delegateDocument_->addRecord(record_);
        applyMembership();
    }
    clearRun();
}

// Checks nothing itself, so it relies on confirmEntries having passed. A value whose control is
// not in the layout is left as it was.
void Panel::commitFields() {
    const Pointer& r = record_;
    if (txtNumber_ != nullptr) r->setNumber(platform::text::intValue(text(txtNumber_)));
    if (txtName_ != nullptr) r->setName(text(txtName_));
    if (txtFaxNumber_ != nullptr) r->setFaxNumber(text(txtFaxNumber_));
    if (txtMailAddress_ != nullptr) r->setMailAddress(text(txtMailAddress_));
    if (txtCompany_ != nullptr) r->setCompany(text(txtCompany_));
    if (txtMemo_ != nullptr) r->setMemo(text(txtMemo_));
    if (mtxServerType_ != nullptr) r->setServerType(selectedServerType());
    if (txtServer_ != nullptr) r->setServer(text(txtServer_));
    if (txtShare_ != nullptr) r->setShare(text(txtShare_));
    if (txtPath_ != nullptr) r->setPath(text(txtPath_));
    if (txtUser_ != nullptr) r->setUser(text(txtUser_));
    if (txtPassword_ != nullptr) {
        // The plain text stays in this local just until it is encrypted, then it is wiped.
        // txtPassword2_ is not stored.
        std::string typed = text(txtPassword_);
        r->setPassword(Utilities::encryptedData(typed));
        mfp::secureWipe(typed.data(), typed.size());
    }
    if (txtPort_ != nullptr) r->setServerPort(platform::text::intValue(text(txtPort_)));
}

// Mirrors gatherCandidates: a group takes members_ as its addresses, an address hands them to the
// document as its groups. A layout without the member table leaves the address's groups alone.
void Panel::applyMembership() {
    MRVRecordSet set;
    for (const Pointer& r : members_) set.insert(r);
    if (auto group = std::dynamic_pointer_cast<Group>(record_)) {
        group->setMembers(set);
    } else if (tblMember_ != nullptr) {
        delegateDocument_->setMembership_ofAddress(set, record_);
    }
    // commitFields may have emptied the fax number or mail address that group members need, so
    // saving an address of type 0, 1 or 2 has the groups checked again.
    const std::int32_t kind = record_->type();
    if (!record_->isGroup() && (kind == 0 || kind == 1 || kind == 2)) {
        delegateDocument_->validateGroupMembers();
    }
}

void Panel::clearRun() {
    record_.reset();
    delegateDocument_ = nullptr;
    isNewRecord_ = false;
    memberCandidates_.clear();
    members_.clear();
    // members_ is already empty here, so the reload clears the rows of the finished run.
    if (tblMember_ != nullptr) tblMember_->reloadData();
    // The typed password leaves the window with the run.
    for (TextField* control : {txtPassword_, txtPassword2_}) {
        if (control != nullptr) control->clear();
    }
}

int Panel::numberOfRowsInTableView(platform::ui::TableView&) {
    return static_cast<int>(members_.size());
}

// A row outside the list or a null record gives an empty cell. Columns other than "number" use
// their identifier as the record key.
std::string Panel::tableView_objectValueForTableColumn_row(platform::ui::TableView&,
                                                           const platform::ui::TableColumn& column,
                                                           int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= members_.size()) return {};
    const Pointer& r = members_[static_cast<std::size_t>(row)];
    if (!r) return {};
    if (column.identifier == "number") return r->numberString();
    return mrvRecordValueForKey(*r, column.identifier);
}

// The selected records are collected before sorting, while the row numbers still match members_.
void Panel::tableView_sortDescriptorsDidChange(platform::ui::TableView&,
                                               const std::vector<platform::ui::SortDescriptor>&) {
    sortMembersSelecting(selectedMembers());
}

Panel::Records Panel::selectedMembers() const {
    Records selected;
    for (int row : tblMember_->selectedRowIndexes()) {
        if (row >= 0 && static_cast<std::size_t>(row) < members_.size()) {
            selected.push_back(members_[static_cast<std::size_t>(row)]);
        }
    }
    return selected;
}

// Selection follows the record, not the row: with C selected in A, B, C, a new order C, B, A
// selects row 0 instead of 2. Records are compared by pointer, so two with equal text are not
// mixed up.
void Panel::sortMembersSelecting(const Records& selected) {
    mrvSortRecords(members_, tblMember_->sortDescriptors());
    tblMember_->reloadData();
    std::vector<int> rows;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (std::find(selected.begin(), selected.end(), members_[i]) != selected.end()) {
            rows.push_back(static_cast<int>(i));
        }
    }
    tblMember_->selectRowIndexes_byExtendingSelection(rows, false);
}

void Panel::control_didFailToValidatePartialString_errorDescription(TextField& field,
                                                                    const std::string&,
                                                                    const std::string&) {
    platform::ui::beep();
    showLimitNote(field);
}

// The device keeps these fields in bytes: a letter outside ASCII takes two of them, so the
// field may stop short of the count a person expects.
void Panel::showLimitNote(const TextField& field) {
    const auto* limiting =
        dynamic_cast<const comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter*>(
            field.formatter());
    if (lblLimitNote_ == nullptr || limiting == nullptr) return;
    const std::string name = field.objectName().toStdString();
    // Relies on the layout's naming: "txtCompany" loses three characters and becomes "lblCompany".
    // min keeps substr from throwing on a name shorter than three.
    const auto* label =
        outlet<QLabel>(("lbl" + name.substr(std::min<std::size_t>(3, name.size()))).c_str());
    // Without a label the field's object name stands in. A label such as "Company: " is cut to
    // "Company" to fit into the sentence.
    std::string title = label != nullptr ? label->text().toStdString() : name;
    while (!title.empty() && (title.back() == ':' || title.back() == ' ')) title.pop_back();
    lblLimitNote_->setText(QString::fromStdString(platform::text::formatString(
        mrvUIString("Record.LimitNote.Label",
                    "%@ holds at most %d bytes: an accented letter takes two."),
        {title, limiting->limit()})));
    lblLimitNote_->show();
}
