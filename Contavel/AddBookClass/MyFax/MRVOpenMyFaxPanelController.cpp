/*
 * Shows a modal panel over a list of PC-fax file names kept in myFaxArray_, which backs the table
 * row for row. The window must be loaded first, since loading it sets the control pointers; then
 * one of the two attach methods fills the array, and only then does the modal loop start.
 * Selection changes go to setEnableButton, which decides what the user may do next. Opening writes
 * the selected name into the caller's model and stops the loop, while closing stops it with the
 * cancel code and leaves the model alone. Delete, rename and copy act on the disk first and touch
 * the array only once that succeeded.
 */
#include "Contavel/AddBookClass/MyFax/MRVOpenMyFaxPanelController.h"

#include <fcntl.h>
#include <stdio.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <algorithm>
#include <filesystem>
#include <map>

#include "Contavel/AddBookClass/MyFax/MRVMyFaxNameField.h"
#include "Contavel/AddBookClass/MyFax/MRVMyFaxPanelLayouts.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/LocalizedOrder.h"
#include "platform/ui/controls/FirstResponder.h"
#include "platform/ui/window/Application.h"

namespace fs = std::filesystem;
using platform::ui::TableView;
using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

namespace {

constexpr char kFileNameColumn[] = "fileName";
constexpr int kMinimumWidth = 370;
constexpr int kMinimumHeight = 280;

void setText(QAbstractButton* button, const char* key, const char* fallback) {
    button->setText(QString::fromStdString(mrvUIString(key, fallback)));
}

void stopModal(platform::ui::ModalResponse code) {
    platform::ui::Application::sharedApplication().stopModalWithCode(code);
}

void alertWithOK(const char* key) {
    mrvRunWarningAlert(mrvMessageText(key), "", {OKButtonLabel()});
}

// Read afresh on each call, so the answer follows a change of the default while the panel is open.
std::optional<std::string> currentFileName() {
    return platform::defaults::UserDefaults::standardUserDefaults().stringForKey(
        ConfigMyFaxFileNameKey);
}

}  // namespace

bool MRVOpenMyFaxPanelController::runModalWith(Info* model) {
    if (model == nullptr) return false;
    MRVOpenMyFaxPanelController panel;
    // The window has to be fetched before the model is attached: attachParamModel uses myFaxView_,
    // which stays null until windowDidLoad has run.
    QWidget* window = panel.window();
    if (window == nullptr) return false;
    panel.attachParamModel(model);
    const auto code = platform::ui::Application::sharedApplication().runModalForWindow(*window);
    window->hide();
    // Within this class only openButton stops with this code; closing ends with
    // ModalResponseCancel and so gives false.
    return code == platform::ui::ModalResponseStop;
}

// Shows shortened names and maps the chosen one back to its full path. The answer travels through
// a local model whose name starts out empty, not through the modal response.
std::optional<std::string> MRVOpenMyFaxPanelController::runModalToSelectMyFaxFileFromOldDevice(
    const std::vector<std::string>& paths) {
    if (paths.empty()) return std::nullopt;
    if (paths.size() == 1) return paths.front();
    std::vector<std::string> names;
    std::map<std::string, std::string> pathOfName;
    for (const std::string& path : paths) {
        const fs::path file(path);
        const std::string name = file.filename().string();
        const std::string parent = file.parent_path().filename().string();
        // The shown form needs both a folder and a file name, so "b.pxd" and "/b.pxd" are left out
        // of the list.
        if (name.empty() || parent.empty()) continue;
        // For example "/home/u/Old/a.pxd" is shown as "/Old/a.pxd".
        const std::string shown = "/" + parent + "/" + name;
        names.push_back(shown);
        pathOfName[shown] = path;
    }
    // Sorting changes only the display order; the way back to the path goes through pathOfName,
    // not through the row number.
    platform::text::LocalizedStandardOrder().sort(names);

    // Declared before the panel, so it outlives the raw pointer the panel keeps to it.
    Info model = Info::info();
    MRVOpenMyFaxPanelController panel;
    QWidget* window = panel.window();
    if (window == nullptr) return paths.front();
    panel.attachParamModel_withOldFileNames(&model, names);
    platform::ui::Application::sharedApplication().runModalForWindow(*window);
    window->hide();

    const std::string& chosen = model.myFaxFileName();
    // The name is still empty unless openButton wrote one, so an empty name means that the panel
    // was closed without a choice.
    if (chosen.empty()) {
        MRV_LOG_ERROR("myFaxFileName invalid, use first file instead");
        return paths.front();
    }
    const auto it = pathOfName.find(chosen);
    if (it == pathOfName.end()) {
        MRV_LOG_ERROR("not found in showFilePaths, use first file instead");
        return paths.front();
    }
    return it->second;
}

MRVOpenMyFaxPanelController::MRVOpenMyFaxPanelController() : WindowController("OpenMyFax") {
    mrvRegisterMyFaxPanelLayouts();
}

// The table and the field point back to this object, so they are detached before it goes away.
// Both pointers are still null when the window was never loaded.
MRVOpenMyFaxPanelController::~MRVOpenMyFaxPanelController() {
    if (myFaxView_ != nullptr) {
        myFaxView_->setDataSource(nullptr);
        myFaxView_->setDelegate(nullptr);
    }
    if (fileNameField_ != nullptr) fileNameField_->setDelegate(nullptr);
}

// The outlet names must match those of the "OpenMyFax" layout. The pointers are used straight away
// without a check, so each of these controls has to exist there.
void MRVOpenMyFaxPanelController::windowDidLoad() {
    myFaxView_ = outlet<TableView>("myFaxView");
    fileNameLabel_ = outlet<QLabel>("fileNameLabel");
    fileNameField_ = outlet<platform::ui::TextField>("fileNameField");
    deleteButton_ = outlet<QPushButton>("deleteButton");
    renameButton_ = outlet<QPushButton>("renameButton");
    copyButton_ = outlet<QPushButton>("copyButton");
    openButton_ = outlet<QPushButton>("openButton");
    closeButton_ = outlet<QPushButton>("closeButton");
    help_ = outlet<QPushButton>("help");
    // The identifier must be the one tableView_objectValueForTableColumn_row compares with, or the
    // cells stay empty.
    myFaxView_->addTableColumn({kFileNameColumn, "", 320, std::nullopt});
    myFaxView_->horizontalHeader()->setVisible(false);
    myFaxView_->horizontalHeader()->setStretchLastSection(true);
    // Several rows at once serve Delete only; setEnableButton turns the other file actions off
    // unless exactly one row is selected.
    myFaxView_->setAllowsMultipleSelection(true);
    myFaxView_->setDataSource(this);
    myFaxView_->setDelegate(this);
    // A double click takes the same way as the Open button and does not look at whether that
    // button is enabled; openButton checks the row itself.
    myFaxView_->setDoubleAction([this](TableView&) { openButton(); });
    fileNameField_->setDelegate(this);
    QObject::connect(deleteButton_, &QPushButton::clicked, [this] { deleteButton(); });
    // Rename and Copy share one handler, so each passes its own button as the sender.
    QObject::connect(renameButton_, &QPushButton::clicked,
                     [this] { renameCopyButton(renameButton_); });
    QObject::connect(copyButton_, &QPushButton::clicked, [this] { renameCopyButton(copyButton_); });
    QObject::connect(openButton_, &QPushButton::clicked, [this] { openButton(); });
    QObject::connect(closeButton_, &QPushButton::clicked, [this] { closeButton(); });
    QObject::connect(help_, &QPushButton::clicked, [this] { help(); });
    setupControlTitles();
    window()->setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void MRVOpenMyFaxPanelController::setupControlTitles() {
    window()->setWindowTitle(QString::fromStdString(
        mrvUIString("OpenMyFaxFile.PanelTitle", "Open PC Fax Address Book File")));
    fileNameLabel_->setText(QString::fromStdString(
        mrvUIString("OpenMyFaxFile.FileName.Label", "PC Fax Address Book File Name :")));
    setText(deleteButton_, "OpenMyFaxFile.Delete.Button", "Delete");
    setText(renameButton_, "OpenMyFaxFile.Rename.Button", "Rename");
    setText(copyButton_, "OpenMyFaxFile.Copy.Button", "Copy");
    setText(openButton_, "OpenMyFaxFile.Open.Button", "Open");
    setText(closeButton_, "OpenMyFaxFile.Close.Button", "Close");
}

void MRVOpenMyFaxPanelController::attachParamModel(Info* model) {
    paramModel_ = model;
    // getMyFaxFileListTo appends, so without this a second call would list the files twice.
    myFaxArray_.clear();
    Info::getMyFaxFileListTo(&myFaxArray_);
    myFaxView_->reloadData();
    myFaxView_->selectRowIndexes_byExtendingSelection({}, false);
    // Called directly so that the buttons fit the empty selection even if clearing it sent no
    // notification.
    setEnableButton();
}

void MRVOpenMyFaxPanelController::attachParamModel_withOldFileNames(
    Info* model, const std::vector<std::string>& names) {
    if (model == nullptr) {
        MRV_LOG_ERROR("inParamModel invalid");
        return;
    }
    if (names.empty()) {
        MRV_LOG_ERROR("oldMyFaxFileArray invalid");
        return;
    }
    paramModel_ = model;
    // Nothing in this class sets this back to false, so a panel once in chooser mode stays in it.
    bOnlyAllowToSelectFileList_ = true;
    myFaxArray_.clear();
    for (const std::string& name : names) {
        Info row;
        // The rows hold display names here, not bare file names. openButton hands them back
        // unchanged, which lets the caller look them up in its map.
        row.setMyFaxFileName(name);
        myFaxArray_.push_back(std::move(row));
    }
    myFaxView_->reloadData();
    myFaxView_->selectRowIndexes_byExtendingSelection({}, false);
    setEnableButton();
}

// One match among the selected rows is enough, so a multiple selection that includes the current
// file cannot be deleted as a whole. The comparison is exact, case included; with no current file
// set the answer is false.
bool MRVOpenMyFaxPanelController::isCurrentFileSelected() const {
    const auto current = currentFileName();
    if (!current) return false;
    for (int row : myFaxView_->selectedRowIndexes()) {
        if (isValidRow(row) &&
            myFaxArray_[static_cast<std::size_t>(row)].myFaxFileName() == *current)
            return true;
    }
    return false;
}

// Derives the state of the controls from the number of selected rows. With three rows that leave
// out the current file, only Delete and Close are on; with the current file alone, the name field,
// Copy, Open and Close are on.
void MRVOpenMyFaxPanelController::setEnableButton() {
    const std::size_t selected = myFaxView_->selectedRowIndexes().size();
    QPalette palette = fileNameLabel_->palette();
    // Taken from the application's palette, because the label's own text colour is overwritten on
    // each call.
    const QColor disabled =
        QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    const bool one = selected == 1;
    // Chooser mode leaves before the normal rules: Open follows the selection and the other
    // controls stay off whatever is selected.
    if (bOnlyAllowToSelectFileList_) {
        palette.setColor(QPalette::WindowText, disabled);
        fileNameLabel_->setPalette(palette);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 fileNameField_, deleteButton_, renameButton_, copyButton_, closeButton_}) {
            control->setEnabled(false);
        }
        openButton_->setEnabled(one);
        return;
    }
    palette.setColor(QPalette::WindowText, one ? QColor(Qt::black) : disabled);
    fileNameLabel_->setPalette(palette);
    fileNameField_->setEnabled(one);
    deleteButton_->setEnabled(selected > 0);
    renameButton_->setEnabled(one);
    copyButton_->setEnabled(one);
    openButton_->setEnabled(one);
    // Must come after the general settings above, since it takes back two of them.
    if (isCurrentFileSelected()) {
        deleteButton_->setEnabled(false);
        renameButton_->setEnabled(false);
    }
    closeButton_->setEnabled(true);
}

// Valid rows run from 0 to size - 1, so an empty array has none. Negative rows are turned down
// before the cast to an unsigned type.
bool MRVOpenMyFaxPanelController::isValidRow(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < myFaxArray_.size();
}

// The pointer leads into myFaxArray_ and may dangle after an insertion or removal there, so
// callers must be done with it by then.
MRVOpenMyFaxPanelController::Info* MRVOpenMyFaxPanelController::myFaxInfoInTableAtRow(int row) {
    return isValidRow(row) ? &myFaxArray_[static_cast<std::size_t>(row)] : nullptr;
}

void MRVOpenMyFaxPanelController::removeMyFaxInfoAtRow(int row) {
    if (isValidRow(row)) myFaxArray_.erase(myFaxArray_.begin() + row);
}

// Empties the array as well as the table, so whatever is needed from a row has to be copied out
// before this call.
void MRVOpenMyFaxPanelController::dropRowsAndStop(platform::ui::ModalResponse code) {
    myFaxArray_.clear();
    myFaxView_->reloadData();
    stopModal(code);
}

void MRVOpenMyFaxPanelController::openButton() {
    // If the focus cannot be taken from the control being edited, the panel stays open and the
    // model is unchanged.
    if (!platform::ui::makeFirstResponderNone(*window())) return;
    const Info* row = myFaxInfoInTableAtRow(myFaxView_->selectedRow());
    if (row == nullptr || paramModel_ == nullptr) return;
    // Must precede dropRowsAndStop, which destroys the object that row points to.
    paramModel_->setMyFaxFileName(row->myFaxFileName());
    dropRowsAndStop(platform::ui::ModalResponseStop);
}

void MRVOpenMyFaxPanelController::closeButton() {
    dropRowsAndStop(platform::ui::ModalResponseCancel);
}

// Closing the window itself ends like the Close button, and is the way out in chooser mode, where
// that button is off.
void MRVOpenMyFaxPanelController::windowWillClose() {
    dropRowsAndStop(platform::ui::ModalResponseCancel);
}

void MRVOpenMyFaxPanelController::help() { mrvOpenMyFaxHelp(); }

void MRVOpenMyFaxPanelController::deleteButton() {
    // Yes is the first label, so any other answer leaves the files alone. The question is asked
    // once for the whole selection.
    if (mrvRunWarningAlert(mrvMessageText("IDS_ERRMSG_DELETE"), "",
                           {YesButtonLabel(), NoButtonLabel()}) !=
        platform::ui::AlertFirstButtonReturn) {
        return;
    }
    // A missing folder becomes an empty string, which the loop below reports as an error instead
    // of building a path directly under "/".
    const std::string folder = Facade::LstkGADFile_GetFileDirectory().value_or(std::string());
    std::vector<int> rows = myFaxView_->selectedRowIndexes();
    // Highest row first, so that a removal does not shift the rows still to come. With rows 1 and
    // 3 in rising order, erasing 1 would move the other to 2, and row 3 would then name a
    // different file.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        const Info* info = myFaxInfoInTableAtRow(row);
        if (info == nullptr) continue;
        std::error_code error;
        // fs::remove also returns false when the file is not there, so a file that vanished
        // meanwhile counts as a failure. The first failure ends the run; files deleted before it
        // stay deleted.
        if (folder.empty() || !fs::remove(folder + "/" + info->myFaxFileName(), error) || error) {
            alertWithOK("IDS_ERRMSG_DELETEERROR");
            // The rows of the files already gone must leave the table all the same.
            myFaxView_->reloadData();
            setEnableButton();
            return;
        }
        removeMyFaxInfoAtRow(row);
    }
    // The old indexes would now stand for other files, so the selection is dropped.
    myFaxView_->selectRowIndexes_byExtendingSelection({}, false);
    myFaxView_->reloadData();
    fileNameField_->setStringValue("");
    setEnableButton();
}

// With RENAME_NOREPLACE the test for an existing target is part of the rename itself, which leaves
// no gap in which another file could slip in.
bool MRVOpenMyFaxPanelController::renameOrCopy(bool rename, const std::string& from,
                                               const std::string& to) const {
    // Never over a file that appeared since the name was checked.
    if (rename)
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
    std::error_code error;
    // With copy_options::none an existing target is an error, the counterpart of the flag used for
    // renaming.
    return fs::copy_file(from, to, fs::copy_options::none, error) && !error;
}

void MRVOpenMyFaxPanelController::renameCopyButton(const QPushButton* sender) {
    const std::string text = fileNameField_->stringValue();
    const Info checker;
    // The checks show their own alerts, so here the text is only selected for typing over.
    if (!checker.validateMyFaxFileName(text)) {
        fileNameField_->selectAll();
        return;
    }
    // Dereferencing is sound because setMyFaxEntension gives none only for a missing name, and
    // text is always present. "Office" becomes "Office.pxd".
    const std::string newName = *checker.setMyFaxEntension(text);
    const bool rename = sender == renameButton_;
    const int row = myFaxView_->selectedRow();
    Info* info = myFaxInfoInTableAtRow(row);
    const std::string folder = Facade::LstkGADFile_GetFileDirectory().value_or(std::string());
    // The null test must stay first, since the last operand reads through info.
    if (info == nullptr || folder.empty() ||
        !renameOrCopy(rename, folder + "/" + info->myFaxFileName(), folder + "/" + newName)) {
        alertWithOK("IDS_ERRMSG_FILE_WRITEERROR");
        return;
    }
    if (rename) {
        info->setMyFaxFileName(newName);
    } else {
        Info copy;
        copy.setMyFaxFileName(newName);
        // Appending may move the array's storage, so info must not be used after this. The copy
        // goes to the end of the list; the folder is not read again.
        myFaxArray_.push_back(std::move(copy));
    }
    myFaxView_->reloadData();
    modifyMyFaxTableSelection(newName);
    fileNameField_->setStringValue("");
    // Qt takes the focus from a widget that is disabled, so switching the field off and on ends
    // any editing in it.
    fileNameField_->setEnabled(false);
    fileNameField_->setEnabled(true);
    fileNameField_->selectAll();
    setEnableButton();
}

void MRVOpenMyFaxPanelController::modifyMyFaxTableSelection(const std::string& name) {
    const auto it = std::find_if(myFaxArray_.begin(), myFaxArray_.end(),
                                 [&name](const Info& row) { return row.myFaxFileName() == name; });
    // An unknown name falls back to the first row.
    const int row = it == myFaxArray_.end() ? 0 : static_cast<int>(it - myFaxArray_.begin());
    myFaxView_->selectRowIndexes_byExtendingSelection({row}, false);
    if (auto* model = myFaxView_->model()) myFaxView_->scrollTo(model->index(row, 0));
}

int MRVOpenMyFaxPanelController::numberOfRowsInTableView(TableView&) {
    return static_cast<int>(myFaxArray_.size());
}

std::string MRVOpenMyFaxPanelController::tableView_objectValueForTableColumn_row(
    TableView&, const platform::ui::TableColumn& column, int row) {
    const Info* info = myFaxInfoInTableAtRow(row);
    return info != nullptr && column.identifier == kFileNameColumn ? info->myFaxFileName()
                                                                   : std::string();
}

void MRVOpenMyFaxPanelController::tableViewSelectionDidChange(TableView&) { setEnableButton(); }

void MRVOpenMyFaxPanelController::controlTextDidChange(platform::ui::TextField& field) {
    if (&field == fileNameField_) mrvKeepMyFaxNameUnderLimit(field, fileNameFieldOldString_);
}

void MRVOpenMyFaxPanelController::control_didFailToValidatePartialString_errorDescription(
    platform::ui::TextField&, const std::string&, const std::string&) {
    platform::ui::beep();
}
