// The checks of OK, in their order: the first failure shows its alert, leaves the record as it
// was and puts the focus on the field concerned once the alert is closed.
#include <functional>

#include "Common/MRVSecureWipe.h"
#include "Contavel/AddBookClass/PanelController/MRVRecordPanelController.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"
#include "platform/text/Text.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/ModalResponse.h"

using Panel = MRVRecordPanelController;
using platform::ui::TextField;

namespace {

// Decides whether OK may go on, by running a chain of checks that stops at the first refusal.
// Missing entries, values the record's validators refuse and unequal passwords must be corrected;
// a duplicate, a number in use and an empty group are questions the user may wave through. The
// checks read what is typed in the controls, while the record supplies labels, validators and
// saved values. A control is null where the kind lacks the field, and its check is then skipped.
// The questions put the button that goes on first, which is what isYes tests.
bool isYes(platform::ui::ModalResponse code) {
    return code == platform::ui::AlertFirstButtonReturn;
}

}  // namespace

// Without a record or a document it returns false and shows no alert.
bool Panel::confirmEntries() {
    if (!record_ || delegateDocument_ == nullptr) return false;
    // The edit in progress ends first; a field that refuses its text keeps the panel as it is.
    if (!platform::ui::makeFirstResponderNone(*window())) return false;
    // The order counts: && stops at the first false, so the document is searched after the entries
    // themselves have passed. Questions can follow one another: Yes to a duplicate may still lead
    // to the one about the number.
    return checkRequiredFields() && checkValidators() && checkPasswordConfirmation() &&
           checkDuplicates() && checkNumberInUse() && checkEmptyGroup();
}

// Accepts null and then does nothing.
void Panel::focusAfterAlert(QWidget* control) {
    if (control != nullptr) platform::ui::makeFirstResponderAfterCurrentEvent(*control);
}

// Gathers the labels of all empty required fields into one alert, instead of stopping at the first
// as the later checks do.
bool Panel::checkRequiredFields() {
    const bool smb = selectedServerType() == kMRVServerTypeSMB;
    // Every layout has a name, and it is always required.
    const std::pair<TextField*, std::string> required[] = {
        {txtNumber_, record_->numberLabel()},
        {txtName_, record_->nameLabel()},
        {txtFaxNumber_, record_->faxNumberLabel()},
        {txtMailAddress_, record_->mailAddressLabel()},
        {txtServer_, record_->serverLabel()},
        {smb ? txtShare_ : nullptr, record_->shareLabel()},
        {txtPort_, record_->portLabel()},
    };
    std::string message = mrvLocalizedString("IDS_ERRMSG_FILL_IN");
    TextField* first = nullptr;
    for (const auto& [control, label] : required) {
        // The null test must come first, as text() is then not called for a field the panel lacks.
        if (control == nullptr || !text(control).empty()) continue;
        message += label + "\n";
        if (first == nullptr) first = control;
    }
    if (first == nullptr) return true;
    // Trimming removes the line break left after the last label.
    mrvRunWarningAlert(platform::text::trimWhitespace(message), "", {OKButtonLabel()});
    focusAfterAlert(first);
    return false;
}

// Asks the record about one field after another and shows the first error it reports.
bool Panel::checkValidators() {
    const Pointer& r = record_;
    // Share, path, user and password are validated when this is true. It stays false for a panel
    // without the server type control.
    const bool ansiOnly = mtxServerType_ != nullptr && selectedTypeIsAnsiOnly();
    using Check = std::function<bool(MRVRecordError*)>;
    struct Validator {
        TextField* control;
        bool applies;
        Check check;
    };
    // The result always holds a value, "" for an empty field, which is why the password check can
    // dereference it.
    const auto textOf = [this](TextField* control) {
        return std::optional<std::string>(text(control));
    };
    const Validator validators[] = {
        {txtNumber_, true,
         [&](MRVRecordError* e) {
             return r->validateNumber_error(platform::text::intValue(text(txtNumber_)), e);
         }},
        {txtName_, true,
         [&](MRVRecordError* e) { return r->validateName_error(textOf(txtName_), e); }},
        {txtFaxNumber_, true,
         [&](MRVRecordError* e) { return r->validateFaxNumber_error(textOf(txtFaxNumber_), e); }},
        {txtMailAddress_, true,
         [&](MRVRecordError* e) {
             return r->validateMailAddress_error(textOf(txtMailAddress_), e);
         }},
        {txtCompany_, true,
         [&](MRVRecordError* e) { return r->validateCompany_error(textOf(txtCompany_), e); }},
        {txtMemo_, true,
         [&](MRVRecordError* e) { return r->validateMemo_error(textOf(txtMemo_), e); }},
        {txtServer_, true,
         [&](MRVRecordError* e) { return r->validateServer_error(textOf(txtServer_), e); }},
        {txtShare_, ansiOnly,
         [&](MRVRecordError* e) { return r->validateShare_error(textOf(txtShare_), e); }},
        {txtPath_, ansiOnly,
         [&](MRVRecordError* e) { return r->validatePath_error(textOf(txtPath_), e); }},
        {txtUser_, ansiOnly,
         [&](MRVRecordError* e) { return r->validateUser_error(textOf(txtUser_), e); }},
        {txtPassword_, ansiOnly,
         [&](MRVRecordError* e) {
             // A named local, so that this copy can be wiped. The verdict is stored first, since
             // the wipe has to run whether the password passes or not.
             std::optional<std::string> typed = textOf(txtPassword_);
             const bool valid = r->validatePassword_error(typed, e);
             mfp::secureWipe(typed->data(), typed->size());
             return valid;
         }},
        {txtPort_, true,
         [&](MRVRecordError* e) {
             // The port is judged together with the chosen server type.
             return r->validatePort_withType_error(platform::text::intValue(text(txtPort_)),
                                                   selectedServerType(), e);
         }},
    };
    for (const Validator& v : validators) {
        // The lambdas read their control without testing it, so this line must stay ahead of the
        // call.
        if (v.control == nullptr || !v.applies) continue;
        MRVRecordError error;
        if (v.check(&error)) continue;
        mrvRunWarningAlert(error.localizedDescription,
                           error.localizedRecoverySuggestion.value_or(""), {OKButtonLabel()});
        focusAfterAlert(v.control);
        return false;
    }
    return true;
}

// Tests the first password field alone for null, so a layout that has it must have the second one
// too.
bool Panel::checkPasswordConfirmation() {
    if (txtPassword_ == nullptr) return true;
    std::string typed = text(txtPassword_);
    std::string again = text(txtPassword2_);
    // Compared before the wipe, as both strings are cleared before any alert is shown.
    const bool same = typed == again;
    mfp::secureWipe(typed.data(), typed.size());
    mfp::secureWipe(again.data(), again.size());
    if (same) return true;
    mrvRunWarningAlert(mrvLocalizedString("IDS_CAUTION_PASSWORD_CORRESPOND (part 1)"),
                       mrvLocalizedString("IDS_CAUTION_PASSWORD_CORRESPOND (part 2)"),
                       {OKButtonLabel()});
    focusAfterAlert(txtPassword_);
    return false;
}

// Looks for another record of the same class with the same name and the same number, address or
// server. The record being edited is excluded, or it would be found as its own duplicate.
bool Panel::checkDuplicates() {
    const MRVRecordKind& kind = *recordClass_;
    const std::string name = text(txtName_);
    struct Lookup {
        TextField* control;
        const char* message;
        std::function<Pointer()> find;
    };
    const Lookup lookups[] = {
        {txtFaxNumber_, "IDS_ERRMSG_SAME_DATA_FAX",
         [&] {
             return delegateDocument_->recordOfClass_name_faxNumber_excludes(
                 kind, name, text(txtFaxNumber_), record_.get());
         }},
        {txtMailAddress_, "IDS_ERRMSG_SAME_DATA_MAIL",
         [&] {
             return delegateDocument_->recordOfClass_name_mailAddress_excludes(
                 kind, name, text(txtMailAddress_), record_.get());
         }},
        {txtServer_, "IDS_ERRMSG_SAME_DATA_SERVER",
         [&] {
             return delegateDocument_->recordOfClass_name_server_excludes(
                 kind, name, text(txtServer_), record_.get());
         }},
    };
    for (const Lookup& lookup : lookups) {
        // The search runs after the null test, so panels with none of these controls, such as
        // groups, ask nothing.
        if (lookup.control == nullptr || !lookup.find()) continue;
        if (isYes(mrvRunWarningAlert(mrvLocalizedString(lookup.message), "",
                                     {YesButtonLabel(), NoButtonLabel()}))) {
            // Yes ends the whole check; any lookups left in the list are not made.
            return true;
        }
        focusAfterAlert(lookup.control);
        return false;
    }
    return true;
}

// Kinds without a number field pass at once. Otherwise the typed number is looked up within the
// record's own class, again leaving out the record itself.
bool Panel::checkNumberInUse() {
    if (txtNumber_ == nullptr) return true;
    const std::int32_t number = platform::text::intValue(text(txtNumber_));
    if (!delegateDocument_->recordOfClass_number_excludes(*recordClass_, number, record_.get())) {
        return true;
    }
    if (isYes(mrvRunWarningAlert(mrvLocalizedString("IDS_CAUTION_REGIST_ID_SAME"), "",
                                 {YesButtonLabel(), NoButtonLabel()}))) {
        return true;
    }
    focusAfterAlert(txtNumber_);
    return false;
}

// Asks before a group is left without members. Records that are not groups fail the cast and pass.
bool Panel::checkEmptyGroup() {
    auto group = std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord>(record_);
    if (!group || !members_.empty()) return true;
    // A panel without a number field counts as having kept its number.
    const bool numberKept =
        txtNumber_ == nullptr || platform::text::intValue(text(txtNumber_)) == group->number();
    const bool nameKept = group->name().value_or("") == text(txtName_);
    // A group that was already empty and keeps number and name raises no question. Renaming it
    // does, and so does removing the last of three saved members.
    if (numberKept && nameKept && group->members().empty()) return true;
    // OK stands first here and so counts as yes. Cancel keeps the panel open without moving the
    // focus, as no single field is concerned.
    return isYes(mrvRunWarningAlert(mrvLocalizedString("IDS_MSG_NOMEMBER (part 1)"),
                                    mrvLocalizedString("IDS_MSG_NOMEMBER (part 2)"),
                                    {OKButtonLabel(), CancelButtonLabel()}));
}
