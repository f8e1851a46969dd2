/*
 * Lets the user name the directory attributes that supply the five address fields. The table
 * kBoxes drives nearly everything: one index ties together a box, its label, its suggestions, its
 * message when empty, and the getter and setter of the model. Values go from the model into the
 * boxes when it is attached, and return only through btnOk(), after both checks have passed. Each
 * way of ending the panel goes through stop(), which acts once per panel.
 */
#include "Contavel/AddBookClass/Import/MRVLDAPAttributeController.h"

#include <QLabel>
#include <QLineEdit>

#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVHelpUtils.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

namespace {

constexpr int kNameBytes = 64;
constexpr int kMinimumWidth = 350;
constexpr int kMinimumHeight = 280;

using Getter = const std::string& (comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::*)() const;
using Setter = void (comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::*)(
    const comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::Text&);

// The boxes in their fixed order.
constexpr struct {
    // Row i belongs to the widgets attributeBox<i> and attributeLabel<i>, so the order must match
    // the layout. If kMRVAttributeBoxes grows without a new row here, the compiler fills the gap
    // with null pointers, and loadParameters() would call through them.
    const char* labelKey;
    const char* label;
    const char* fillInKey;
    // Offered in the drop-down list only; neither is filled in as a default.
    const char* suggestions[2];
    // Pointers to member functions, so that loading and saving are plain loops over the rows.
    Getter get;
    Setter set;
} kBoxes[kMRVAttributeBoxes] = {
    {"AttributeSetting.Item.Name",
     "Attribute Name of Name: ",
     "IDS_FILL_IN_ITEM_NAME",
     {"cn", "username"},
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::LDAPItemName,
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::setLDAPItemName},
    {"AttributeSetting.Item.FaxNumber",
     "Attribute Name of Fax Number: ",
     "IDS_FILL_IN_ITEM_FAXNUMBER",
     {"facsimileTelephoneNumber", "Fax"},
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::LDAPItemPhoneNumber,
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::setLDAPItemPhoneNumber},
    {"AttributeSetting.Item.Email",
     "Attribute Name of E-mail: ",
     "IDS_FILL_IN_ITEM_EMAIL",
     {"mail", "rfc822MailBox"},
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::LDAPItemMail,
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::setLDAPItemMail},
    {"AttributeSetting.Item.CompanyName",
     "Attribute Name of Company Name: ",
     "IDS_FILL_IN_ITEM_COMPANYNAME",
     {"o", "organizationname"},
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::LDAPItemCompanyName,
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::setLDAPItemCompanyName},
    {"AttributeSetting.Item.Memo",
     "Attribute Name of Memo: ",
     "IDS_FILL_IN_ITEM_NOTE",
     {"description", "info"},
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::LDAPItemNote,
     &comKorvalenNdLoomfieldScannerMRVLDAPAttributeInfo::setLDAPItemNote},
};

}  // namespace

// True only if OK ended the run. Cancel stops with 0 and closing the window with the abort code,
// so both give false, as do a null model and a missing window.
bool MRVLDAPAttributeController::runModalWith(Model* model) {
    if (model == nullptr) return false;
    MRVLDAPAttributeController panel;
    QWidget* window = panel.window();
    if (window == nullptr) return false;
    panel.attachParamModel(model);
    const auto code = platform::ui::Application::sharedApplication().runModalForWindow(*window);
    // Set before hiding, so that a close notice caused by it cannot stop another modal run.
    panel.stopped_ = true;
    window->hide();
    return code == 1;
}

MRVLDAPAttributeController::MRVLDAPAttributeController() : WindowController("LDAPAttribute") {
    mrvRegisterImportPanelLayouts();
}

MRVLDAPAttributeController::~MRVLDAPAttributeController() {
    // The boxes hold plain pointers to the formatter owned by this panel, so they are detached
    // before it is destroyed. The entries are null if the window was never loaded.
    for (platform::ui::ComboBox* b : boxes_) {
        if (b != nullptr) b->setFormatter(nullptr);
    }
}

void MRVLDAPAttributeController::windowDidLoad() {
    // One formatter serves all the boxes and applies the same length limit to each.
    formatter_ = std::make_unique<comKorvalenNdLoomfieldScannerMRVLimitingLengthFormatter>(
        kNameBytes, false);
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        auto* b = outlet<platform::ui::ComboBox>("attributeBox" + std::to_string(i));
        b->setFormatter(formatter_.get());
        b->setRefusalHandler([](const std::string&, const std::string&) { platform::ui::beep(); });
        boxes_[static_cast<std::size_t>(i)] = b;
    }
    QObject::connect(outlet<QPushButton>("okButton"), &QPushButton::clicked, [this] { btnOk(); });
    QObject::connect(outlet<QPushButton>("cancelButton"), &QPushButton::clicked,
                     [this] { btnCancel(); });
    QObject::connect(outlet<QPushButton>("help"), &QPushButton::clicked, [this] { btnHelp(); });
    window()->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setupControlTitles();
    // Needs boxes_ to be filled, so it has to come after the loop above.
    buildComboBoxItem();
}

void MRVLDAPAttributeController::setupControlTitles() {
    window()->setWindowTitle(QString::fromStdString(
        mrvUIString("AttributeSetting.PanelTitle", "Confirm Data to Import")));
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        outlet<QLabel>("attributeLabel" + std::to_string(i))
            ->setText(QString::fromStdString(mrvUIString(kBoxes[i].labelKey, kBoxes[i].label)));
    }
    outlet<QPushButton>("okButton")
        ->setText(QString::fromStdString(mrvUIString("AttributeSetting.OK.Button", "OK")));
    outlet<QPushButton>("cancelButton")
        ->setText(QString::fromStdString(mrvUIString("AttributeSetting.Cancel.Button", "Cancel")));
}

void MRVLDAPAttributeController::buildComboBoxItem() {
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        platform::ui::ComboBox* b = box(i);
        // Saved and put back, so that rebuilding the suggestions does not change the text in the
        // box.
        const std::string kept = b->stringValue();
        b->clear();
        for (const char* suggestion : kBoxes[i].suggestions) b->addItemWithObjectValue(suggestion);
        b->setStringValue(kept);
    }
}

void MRVLDAPAttributeController::attachParamModel(Model* model) {
    // Asking for the window comes first because loadParameters() needs its boxes. A null model
    // leaves the one attached before in place.
    if (model == nullptr || window() == nullptr) return;
    myLDAPAttributeModel_ = model;
    loadParameters();
}

// Expects a model; attachParamModel() sets it just before the call.
void MRVLDAPAttributeController::loadParameters() {
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        box(i)->setStringValue((myLDAPAttributeModel_->*kBoxes[i].get)());
    }
}

// Writes all five values without looking at them, so checkValues() must have passed.
void MRVLDAPAttributeController::saveParameters() {
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        (myLDAPAttributeModel_->*kBoxes[i].set)(box(i)->stringValue());
    }
}

// Selects the whole text, so that typing replaces the rejected value.
void MRVLDAPAttributeController::selectBox(int index) {
    platform::ui::ComboBox* b = box(index);
    if (b->lineEdit() != nullptr) b->lineEdit()->selectAll();
    // The focus moves only after the current event, here the click on OK, has been handled.
    platform::ui::makeFirstResponderAfterCurrentEvent(*b);
}

// Gathers all empty boxes into one message instead of stopping at the first. With boxes 1 and 3
// empty, the alert names the fax number and the company, and the focus goes to box 1.
bool MRVLDAPAttributeController::mandatoryCheck() {
    std::string message = mrvMessageText("IDS_ERRMSG_FILL_IN");
    int first = -1;
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        if (!box(i)->stringValue().empty()) continue;
        message += mrvMessageText(kBoxes[i].fillInKey) + "\n";
        if (first < 0) first = i;
    }
    // The message already has its heading at this point, so only `first` tells whether anything is
    // missing.
    if (first < 0) return true;
    const auto begin = message.find_first_not_of(" \t\r\n");
    // Cuts the line break left after the last entry. With the first visible character at 2 and the
    // last at 9, the length is 9 - 2 + 1 = 8. A message of nothing but blanks has no such position
    // and becomes an empty text.
    const auto end = message.find_last_not_of(" \t\r\n");
    mrvRunWarningAlert(
        begin == std::string::npos ? std::string() : message.substr(begin, end - begin + 1), "",
        {OKButtonLabel()});
    selectBox(first);
    return false;
}

// Compares each pair once, as j starts after i, and reports only the first match. If boxes 1 and 4
// hold the same name, the focus goes to box 1, the earlier one.
bool MRVLDAPAttributeController::duplicateCheck() {
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        for (int j = i + 1; j < kMRVAttributeBoxes; ++j) {
            if (box(i)->stringValue() != box(j)->stringValue()) continue;
            mrvRunWarningAlert(mrvMessageText("IDS_ERRMSG_DUPLICATEATTRIBUTE"), "",
                               {OKButtonLabel()});
            selectBox(i);
            return false;
        }
    }
    return true;
}

// The order matters: two empty boxes are also equal, and would be reported as duplicates if that
// check ran first.
bool MRVLDAPAttributeController::checkValues() { return mandatoryCheck() && duplicateCheck(); }

void MRVLDAPAttributeController::btnOk() {
    // A failed check has already shown its alert and moved the focus; the panel just stays open.
    if (myLDAPAttributeModel_ == nullptr || !checkValues()) return;
    saveParameters();
    if (platform::ui::makeFirstResponderNone(*window())) stop(1);
}

void MRVLDAPAttributeController::btnCancel() { stop(0); }

void MRVLDAPAttributeController::btnHelp() {
    comKorvalenNdLoomfieldScannerMRVHelpUtils::openPageFromHelpBook_withPath(std::nullopt,
                                                                             std::nullopt);
}

// Reached also when the window closes after a button was used; stop() then does nothing.
void MRVLDAPAttributeController::windowWillClose() { stop(platform::ui::ModalResponseAbort); }

void MRVLDAPAttributeController::stop(int code) {
    // A second stop could end a modal run that is not this panel's, so only the first one counts.
    if (stopped_) return;
    stopped_ = true;
    platform::ui::Application::sharedApplication().stopModalWithCode(code);
}
