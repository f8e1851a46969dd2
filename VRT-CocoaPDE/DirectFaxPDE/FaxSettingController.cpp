/*
 * Runs the fax sheet that collects recipients, a passcode and a delayed time, and writes them into
 * a job's print settings. awakeFromNib connects the widgets and must come before createDialog,
 * which resets the fields and blocks in a modal run. startSending or stopSending ends that run and
 * leaves the outcome in sendingStatus. Text fields report changes back into the members, so a
 * setter may update both. The sorted recipient list is the shared state: typed rows go into it,
 * selected rows can be stored in a PC-fax file, and setPrintSettings numbers it into keys.
 */
#include "VRT-CocoaPDE/DirectFaxPDE/FaxSettingController.h"

#include <algorithm>
#include <filesystem>

#include "Common/MRVSecureWipe.h"
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdeInterface.h"
#include "VRT-CocoaPDE/DirectFaxPDE/FaxAlert.h"
#include "VRT-CocoaPDE/common/FaxUtilities.h"
#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/text/StringFormat.h"
#include "platform/ui/window/ModalRun.h"
#include "platform/ui/window/SavePanel.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

// addAddressInfo checks this before adding, so the 30th recipient still goes in and the 31st is
// refused.
constexpr std::size_t kMaxRecipients = 30;
constexpr std::uint32_t kDuplicateEntry = 0x20000010;
// storeSelectedRecipients returns this code and kGeneralFailure for its own checks too, so they
// share the message choice in addToAddressBook with the results of the library calls.
constexpr std::uint32_t kBadRecord = 0x20000008;
constexpr std::uint32_t kGeneralFailure = 0x20000001;
constexpr std::uint32_t kLimitReached = 0x20000002;

// The text as UTF-16 units into the field, the zero included; false when it does not fit.
bool copyUnits(const std::string& text, UniChar* field, std::size_t capacity) {
    const std::u16string units = QString::fromStdString(text).toStdU16String();
    // The capacity counts UTF-16 units and includes the terminator: "Ann" needs 4, so it fits a
    // field of 4 but not one of 3. A character outside the basic plane takes two units. On false
    // the field is left untouched.
    if (units.size() + 1 > capacity) return false;
    std::copy(units.begin(), units.end(), field);
    field[units.size()] = 0;
    return true;
}

// Compares up to the first shared zero, so leftovers behind the terminator do not matter. Fields
// without a zero are compared over their full capacity and never beyond it.
bool sameUnits(const UniChar* a, const UniChar* b, std::size_t capacity) {
    for (std::size_t i = 0; i < capacity; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
    return true;
}

// How many of the records the file now holds. After an add that the limit stopped these are
// the ones it took: an add with one already in the file is refused whole.
std::size_t recordsInFile(CFStringRef path, const std::vector<LSTK_MYFAX>& records) {
    LSTKDATA* file = LSTKData_Create();
    if (file == nullptr) return 0;
    std::size_t found = 0;
    // A file that cannot be read counts as holding none of the records.
    if (LstkGADFile_Read(path, file) == 0) {
        const std::int32_t count = LSTKData_GetCount_MyFax(file);
        for (const LSTK_MYFAX& record : records) {
            for (std::int32_t i = 0; i < count; ++i) {
                LSTK_MYFAX entry{};
                if (LSTKData_GetAt_MyFax(file, i, &entry) == 0 &&
                    sameUnits(entry.name, record.name, std::size(entry.name)) &&
                    sameUnits(entry.faxNumber, record.faxNumber, std::size(entry.faxNumber))) {
                    // Stopping at the first match counts a record once even if the file holds it
                    // several times.
                    ++found;
                    break;
                }
            }
        }
    }
    LSTKData_Delete(file);
    return found;
}

// For an absolute path the root is a part of its own: "/Users/me/Library" gives "/", "Users", "me"
// and "Library". chooseSandboxedFiles relies on this when it counts parts.
std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(path)) parts.push_back(part.string());
    return parts;
}

}  // namespace

// Gives local time on the 24-hour clock, so five past nine in the evening is "21:05". That is five
// characters and a zero, within the buffer of 8.
std::string faxTimeOfDay(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[8] = {};
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

FaxSettingController::FaxSettingController() {
    // The formatters are members because createDialog hands their addresses to the text fields.
    addressNameFieldFormatter.setMaxLength(32);
    addressNameFieldFormatter.setAcceptableCodeRange(kAddressNameAcceptableRange);
    addressPhoneNumberFieldFormatter.setMaxLength(50);
    addressPhoneNumberFieldFormatter.setAcceptableCodeRange(kPhoneNumberAcceptableRange);
    passwordFieldFormatter.setMaxLength(4);
    passwordFieldFormatter.setAcceptableCodeRange(kPasswordAcceptableRange);
    // The sort order also decides the numbering in the job: with Ann and Bob in the list, Bob
    // becomes recipient 1.
    addressArrayController->setSortDescriptors(descendingNameThenNumber());
    selectionToken_ = addressArrayController->addSelectionObserver([this] { refresh(); });
}

FaxSettingController::~FaxSettingController() {
    // The observer captures this, so it is removed before the controller is gone; otherwise a
    // later selection change would call into a destroyed object.
    addressArrayController->removeObserver(selectionToken_);
    wipePassword();
}

// Outlets may be null, and each is tested before use, so the controller also works with a partial
// set of widgets.
void FaxSettingController::awakeFromNib(const Outlets& outlets,
                                        std::shared_ptr<AddressBookController> picker) {
    outlets_ = outlets;
    addressBookController = std::move(picker);
    const auto bind = [](platform::ui::TextField* field, auto take) {
        if (field == nullptr) return;
        // textChanged also fires when the program sets the text, unlike textEdited. The setters
        // count on this, setPassword above all, as it does not store the passcode itself when
        // there is a field.
        QObject::connect(field, &QLineEdit::textChanged, field,
                         [field, take] { take(field->stringValue()); });
    };
    bind(outlets_.addressNameTextField, [this](std::string t) { addressName_ = std::move(t); });
    bind(outlets_.addressPhoneNumberTextField, [this](std::string t) {
        addressPhoneNumber_ = std::move(t);
        refresh();
    });
    bind(outlets_.passwordTextField, [this](std::string t) {
        // The old bytes are overwritten first, because assigning a new string would release or
        // reuse them without clearing them.
        wipePassword();
        // An empty field holds no passcode.
        if (!t.empty()) password = std::move(t);
    });
    if (outlets_.delayedTimePicker != nullptr) {
        outlets_.delayedTimePicker->setAction(
            [this](platform::ui::TimePicker& picker) { delayedTime_ = picker.dateValue(); });
    }
}

// The callback is optional, so changes made before one is set are simply not announced.
void FaxSettingController::refresh() {
    if (refreshControls) refreshControls();
}

// Overwrites the characters before dropping the string, since reset alone would leave them in
// memory. Without a passcode it does nothing.
void FaxSettingController::wipePassword() {
    if (password) mfp::secureWipe(password->data(), password->size());
    password.reset();
}

bool FaxSettingController::ask(const std::string& message, const std::string& informative,
                               bool withCancel) {
    return runFaxAlert(bundle_, message, informative, withCancel);
}

// The member is set directly as well as through the field, because Qt sends no change signal when
// the text stays the same, and there may be no field at all.
void FaxSettingController::setAddressName(std::string name) {
    addressName_ = std::move(name);
    if (outlets_.addressNameTextField) outlets_.addressNameTextField->setStringValue(addressName_);
}

void FaxSettingController::setAddressPhoneNumber(std::string number) {
    addressPhoneNumber_ = std::move(number);
    if (outlets_.addressPhoneNumberTextField)
        outlets_.addressPhoneNumberTextField->setStringValue(addressPhoneNumber_);
    refresh();
}

// With a field present, the passcode travels through its change handler, which wipes the old one
// and treats empty text as no passcode. Without a field the same two rules are applied here.
void FaxSettingController::setPassword(std::string passcode) {
    if (outlets_.passwordTextField) {
        outlets_.passwordTextField->setStringValue(passcode);
    } else {
        wipePassword();
        // Copied rather than moved, so that the argument still holds its characters for the wipe
        // below.
        if (!passcode.empty()) password = passcode;
    }
    mfp::secureWipe(passcode.data(), passcode.size());
}

void FaxSettingController::setDelayedPrint(int on) {
    delayedPrint_ = on;
    if (outlets_.delayedTimePicker) outlets_.delayedTimePicker->setEnabled(isDelayedTime());
    refresh();
}

void FaxSettingController::setDelayedTime(std::time_t time) {
    delayedTime_ = time;
    if (outlets_.delayedTimePicker) outlets_.delayedTimePicker->setDateValue(time);
}

// Does nothing without a panel or view. The fields are cleared at each opening, but the recipient
// list is not touched here; stopSending is what empties it.
void FaxSettingController::createDialog() {
    if (outlets_.faxSettingPanel == nullptr || outlets_.view == nullptr) return;
    if (bundle_) outlets_.view->setBundle(*bundle_);
    outlets_.view->setPPD(ppd_);
    outlets_.view->initializeControls();
    // The formatters are attached before the first values are set, so they are in place by the
    // time the user can type.
    if (outlets_.addressNameTextField)
        outlets_.addressNameTextField->setFormatter(&addressNameFieldFormatter);
    if (outlets_.addressPhoneNumberTextField)
        outlets_.addressPhoneNumberTextField->setFormatter(&addressPhoneNumberFieldFormatter);
    if (outlets_.passwordTextField)
        outlets_.passwordTextField->setFormatter(&passwordFieldFormatter);
    setAddressName("");
    setAddressPhoneNumber("");
    setPassword("");
    setDelayedPrint(0);
    setDelayedTime(std::time(nullptr));
    fillAddressFileList();
    refresh();
    // Blocks until startSending or stopSending ends the modal run.
    platform::ui::runModalForWindowOfHost(*outlets_.faxSettingPanel);
}

void FaxSettingController::fillAddressFileList() {
    addressFileList->removeAllObjects();
    const auto folder = takeCFText(LstkGADFile_GetFileDirectory());
    if (!folder) return;
    const auto names = takeCFText(LstkGADFile_GetFileList());
    // In a sandbox the list stays empty but counts as available, because openPicker lets the user
    // choose the files when they are first needed.
    if (UtilityService::isSandboxed() == 1) {
        isAddressFileAvailable_ = true;
        return;
    }
    if (!names) return;
    std::vector<std::shared_ptr<PCFaxFileEntry>> files;
    std::size_t start = 0;
    // The names are separated by zero bytes: "A.pxd", a zero and "B.pxd" give two entries. Doubled
    // or trailing zeros produce empty names, which are skipped, and the last name needs no
    // terminator.
    while (start < names->size()) {
        std::size_t end = names->find('\0', start);
        if (end == std::string::npos) end = names->size();
        if (end > start) {
            const std::string name = names->substr(start, end - start);
            files.push_back(
                std::make_shared<PCFaxFileEntry>(PCFaxFileEntry{name, *folder + "/" + name}));
        }
        start = end + 1;
    }
    addressFileList->setContent(files);
    // Selecting the first file gives storeSelectedRecipients a target before the user picks one.
    if (!files.empty()) addressFileList->setSelectedObjects({files.front()});
    isAddressFileAvailable_ = !files.empty();
}

void FaxSettingController::addAddressInfo() {
    if (addressArrayController->count() >= kMaxRecipients) {
        ask("No More Destination", "", false);
        return;
    }
    const auto& rows = addressArrayController->arrangedObjects();
    // Name and number must both match, so the same name with another number is added without a
    // question. A true duplicate is still allowed if the user confirms it.
    const bool duplicate = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
        return row->name == addressName_ && row->phoneNumber == addressPhoneNumber_;
    });
    if (duplicate &&
        !ask("Duplicated Address Found", "Add the same address to destinations?", true))
        return;
    auto added = std::make_shared<AddressInformation>();
    added->name = addressName_;
    added->phoneNumber = addressPhoneNumber_;
    addressArrayController->addObject(std::move(added));
    // The fields are cleared only after the row has taken its copies, and stay filled when the
    // user declines.
    setAddressName("");
    setAddressPhoneNumber("");
}

// Moves the first selected row back into the entry fields. The row leaves the list, so adding it
// again unchanged raises no duplicate question, but it is gone unless the user adds it. The local
// copy of the selection keeps the row alive meanwhile.
void FaxSettingController::editAddressInfo() {
    const auto selected = addressArrayController->selectedObjects();
    if (selected.empty()) return;
    setAddressName(selected.front()->name);
    setAddressPhoneNumber(selected.front()->phoneNumber);
    addressArrayController->removeObjects({selected.front()});
}

void FaxSettingController::deleteAddressInfo() {
    addressArrayController->removeObjects(addressArrayController->selectedObjects());
}

void FaxSettingController::selectAddressBook(int index) {
    addressFileList->setSelectionIndexes({index});
}

FaxSettingController::StoredRecipients FaxSettingController::storeSelectedRecipients() {
    StoredRecipients stored;
    const auto& files = addressFileList->selectedObjects();
    // Only the first selected file is written to.
    if (files.empty() || files.front()->path.empty()) return {kGeneralFailure};
    LSTKDATA* data = LSTKData_Create();
    if (data == nullptr) return {kGeneralFailure};
    const auto recipients = addressArrayController->selectedObjects();
    stored.selected = recipients.size();
    std::vector<LSTK_MYFAX> records(recipients.size());
    std::uint32_t& status = stored.status;
    // Stops at the first record that fails, and the file is not touched unless all of them were
    // converted. One recipient without a name therefore keeps the whole selection out.
    for (std::size_t i = 0; i < recipients.size() && status == 0; ++i) {
        if (recipients[i]->name.empty()) {
            status = kBadRecord;
        } else if (!copyUnits(recipients[i]->name, records[i].name, std::size(records[i].name)) ||
                   !copyUnits(recipients[i]->phoneNumber, records[i].faxNumber,
                              std::size(records[i].faxNumber))) {
            status = kGeneralFailure;
        }
        records[i].timestamp = static_cast<std::int64_t>(std::time(nullptr));
    }
    if (status == 0)
        status =
            LSTKData_Add_MyFax(data, static_cast<std::int32_t>(records.size()), records.data());
    if (status == 0) {
        const CFText path(files.front()->path);
        status = LstkGADFile_Add(path.get(), data);
        // At the limit the file may have taken some of the records, and the status does not say
        // how many, so they are counted by reading the file back.
        if (status == kLimitReached) stored.added = recordsInFile(path.get(), records);
    }
    LSTKData_Delete(data);
    return stored;
}

void FaxSettingController::addToAddressBook() {
    const StoredRecipients stored = storeSelectedRecipients();
    const std::uint32_t status = stored.status;
    // With 5 selected and 2 taken, the user reads "2 of 5 recipients were added to the file." If
    // none were taken, the status falls through to "Cannot add to the file." below.
    if (status == kLimitReached && stored.added > 0) {
        ask(platform::text::formatString(
                faxLocalizedText(bundle_, "%d of %d recipients were added to the file."),
                {static_cast<int>(stored.added), static_cast<int>(stored.selected)}),
            "The file holds no more entries; the others were not added.", false);
        return;
    }
    const char* message = status == 0                 ? "Added to Address Book."
                          : status == kDuplicateEntry ? "Address already exists."
                          : status == kBadRecord      ? "No name specified."
                                                      : "Cannot add to the file.";
    ask(message, "", false);
}

// Returns false only if the user leaves the panel without choosing. When the folder is unknown or
// too short no panel is shown and the result is true, so the picker still opens.
bool FaxSettingController::chooseSandboxedFiles() {
    const auto folder = takeCFText(LstkGADFile_GetFileDirectory());
    if (!folder || folder->empty()) return true;
    const std::vector<std::string> parts = pathComponents(*folder);
    // The first four and the last three parts are joined, dropping the container folders between
    // them. "/Users/me/Library/Containers/app/Data/Library/Application Support/Maker/Model"
    // becomes "/Users/me/Library/Application Support/Maker/Model". With fewer than seven parts the
    // two ends would overlap.
    if (parts.size() < 7) return true;
    std::filesystem::path start;
    for (std::size_t i = 0; i < 4; ++i) start /= parts[i];
    for (std::size_t i = parts.size() - 3; i < parts.size(); ++i) start /= parts[i];
    auto panel = platform::ui::OpenPanel::openPanel();
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(true);
    panel->setDirectory(start.string());
    if (panel->runModal() != platform::ui::ModalResponseOK || panel->paths().empty()) return false;
    std::vector<std::shared_ptr<PCFaxFileEntry>> files;
    for (const std::string& path : panel->paths()) {
        files.push_back(std::make_shared<PCFaxFileEntry>(
            PCFaxFileEntry{std::filesystem::path(path).filename().string(), path}));
    }
    addressFileList->setContent(files);
    // There is a first entry, since an empty choice has already returned.
    addressFileList->setSelectedObjects({files.front()});
    return true;
}

void FaxSettingController::openPicker(int tab) {
    if (!addressBookController) return;
    // The files are asked for only on the PC tab and while the list is empty, so a choice made
    // once is kept for later openings.
    if (tab == AddressBookController::kPCAddressTab && UtilityService::isSandboxed() == 1 &&
        addressFileList->count() == 0 && !chooseSandboxedFiles())
        return;
    // The current values are handed over at every opening, so the picker works with the passcode
    // as it stands now, or with none.
    if (bundle_) addressBookController->setBundle(*bundle_);
    addressBookController->setPPD(ppd_);
    addressBookController->setIPAddress(printerAddress);
    addressBookController->setPassword(password);
    addressBookController->createDialogWithTabSelection(tab);
}

void FaxSettingController::lookupAddressBook() { openPicker(AddressBookController::kPCAddressTab); }
void FaxSettingController::lookupDeviceData() {
    openPicker(AddressBookController::kDeviceAddressTab);
}

void FaxSettingController::startSending() {
    // With an empty list, a number still sitting in the entry field is offered as the one
    // recipient, without a name. The list is then counted again: if the user declined or no number
    // was typed, an alert appears and the sheet stays open.
    if (addressArrayController->count() == 0) {
        if (!addressPhoneNumber_.empty() &&
            ask("Characters added to Fax Number", "Current number is automatically added", true)) {
            auto added = std::make_shared<AddressInformation>();
            added->phoneNumber = addressPhoneNumber_;
            addressArrayController->addObject(std::move(added));
        }
        if (addressArrayController->count() == 0) {
            ask("No Sender Specified", "", false);
            return;
        }
    }
    if (outlets_.faxSettingPanel) outlets_.faxSettingPanel->hide();
    platform::ui::stopModalOfHost(platform::ui::ModalResponseStop);
    sendingStatus = true;
}

// Cancelling empties the recipient list, whereas startSending keeps it for setPrintSettings.
void FaxSettingController::stopSending() {
    addressArrayController->removeAllObjects();
    if (outlets_.faxSettingPanel) outlets_.faxSettingPanel->hide();
    platform::ui::stopModalOfHost(platform::ui::ModalResponseAbort);
    sendingStatus = false;
}

void FaxSettingController::showHelpBook() {
    if (bundle_) GotoHelpPage(&*bundle_, "FaxTransmission.htm", std::nullopt);
}

// Returns false if any key could not be written. The first three keys stop at the first failure,
// while the recipient keys are all attempted.
bool FaxSettingController::setPrintSettings(platform::print::PMPrintSettings settings) {
    using platform::print::PMPrintSettingsSetValue;
    const auto write = [&](const std::string& name, const std::string& value) {
        return PMPrintSettingsSetValue(settings, faxPrintSettingsKey(name), value, false) == 0;
    };
    // Without a passcode the key is still written, as empty text.
    std::optional<std::string> scrambled;
    if (password) scrambled = CreateEncryptedString(password, GetEncodingInfoFromPPD(ppd_));
    if (!write("DFaxPassword", scrambled.value_or(""))) return false;
    if (!write("DFaxDelayedPrint", std::to_string(delayedPrint_))) return false;
    if (!write("DFaxDelayedTime", faxTimeOfDay(delayedTime_))) return false;
    const auto& rows = addressArrayController->arrangedObjects();
    // An empty list is no error; the destination keys are then left out altogether, including the
    // count.
    if (rows.empty()) return true;
    bool written = write("DFaxDestinationNumber", std::to_string(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Numbering starts at 1, so with Bob and Ann in the list the first pass writes
        // DFaxDestinationName1 as Bob and the second DFaxDestinationName2 as Ann.
        const std::string n = std::to_string(i + 1);
        // The write stands to the left of && so that it runs even after an earlier failure; the
        // other way round, one failed key would skip the rest.
        written = write("DFaxDestinationName" + n, rows[i]->name) && written;
        written = write("DFaxDestinationPhoneNumber" + n, rows[i]->phoneNumber) && written;
    }
    return written;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
