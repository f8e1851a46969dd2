// The window layouts of the LDAP import: "LDAPImport" (the destination), "ImportSelectData"
// and "ImportConfirmData" (the wizard's steps), "LDAPPreferences" (the server settings, two
// tabs) and "LDAPAttribute" (the attribute names).
#include "Contavel/AddBookClass/Import/MRVImportPanelLayouts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/controls/Matrix.h"
#include "platform/ui/controls/PopUpButton.h"
#include "platform/ui/controls/TabView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/window/Layout.h"

namespace {

using platform::ui::Layout;

// The button starts without a caption. The destination panel and the confirm step set theirs in
// setupControlTitles(), after finding the button by this name.
QPushButton* button(Layout& layout, const char* name) {
    return layout.addOutlet(name, new QPushButton);
}

// Help at the left, then the named buttons at the right, the last one the default.
QHBoxLayout* buttonRow(Layout& layout, std::initializer_list<const char*> names) {
    auto* row = new QHBoxLayout;
    // Each window built with this row has an outlet named "help", which its controller can
    // connect.
    row->addWidget(layout.addOutlet("help", new QPushButton("?")));
    row->addStretch();
    QPushButton* last = nullptr;
    // last ends up as the final name's button, so the order of the names matters: {"cancelButton",
    // "nextButton"} makes Next the default. An empty list leaves it null, hence the check below.
    for (const char* name : names) row->addWidget(last = button(layout, name));
    if (last != nullptr) last->setDefault(true);
    return row;
}

// Builds a group of choices tagged from 0 to cells - 1, without captions. The object names
// "cell0", "cell1" and so on are how MRVImportPanelController finds the radio buttons to caption
// and enable. They repeat in every matrix, so a search for them has to start at the matrix and not
// at the window.
platform::ui::Matrix* matrix(Layout& layout, const char* name, int cells) {
    auto* m = layout.addOutlet(name, new platform::ui::Matrix);
    for (int tag = 0; tag < cells; ++tag) {
        m->addCell("", tag)->setObjectName(QString("cell%1").arg(tag));
    }
    return m;
}

// The three cells of the matrix carry the importTo values 0, 1 and 2 as their tags, so the number
// of cells has to follow the list of destinations.
void buildLDAPImport(Layout& layout) {
    // The unique_ptr owns the window until setWindow() takes it at the end. Widgets made with
    // plain new become children of the window through its layouts, and Qt deletes them along with
    // it.
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* box = layout.addOutlet("destinationBox", new QGroupBox);
    (new QVBoxLayout(box))->addWidget(matrix(layout, "importToMatrix", 3));
    // The matrix's layout needs no variable: constructed with the box as its parent, it becomes
    // the box's layout and belongs to it.
    rows->addWidget(box);
    auto* settings = new QHBoxLayout;
    settings->addWidget(button(layout, "settingsButton"));
    settings->addStretch();
    rows->addLayout(settings);
    rows->addStretch();
    rows->addLayout(buttonRow(layout, {"cancelButton", "nextButton"}));
    layout.setWindow(std::move(window));
}

// Stacks a label over its table. Both names become outlets of the same window, so each call needs
// its own pair.
QVBoxLayout* labelledTable(Layout& layout, const char* label, const char* table) {
    auto* column = new QVBoxLayout;
    column->addWidget(layout.addOutlet(label, new QLabel));
    auto* view = layout.addOutlet(table, new platform::ui::TableView);
    view->setMinimumSize(360, 160);
    // The stretch of 1 gives spare height to the table, while the label keeps its own.
    column->addWidget(view, 1);
    return column;
}

// Puts the search row on top and, below it, the left table, the add and delete buttons, and the
// right table.
void buildImportSelectData(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* search = new QHBoxLayout;
    search->addWidget(layout.addOutlet("keywordLabel", new QLabel));
    search->addWidget(layout.addOutlet("keywordField", new platform::ui::TextField), 1);
    search->addWidget(button(layout, "searchButton"));
    rows->addLayout(search);
    auto* tables = new QHBoxLayout;
    // Both tables have a stretch of 1 and so share spare width equally; the column of buttons
    // between them has none and stays narrow.
    tables->addLayout(labelledTable(layout, "leftLabel", "leftTable"), 1);
    auto* moves = new QVBoxLayout;
    // This stretch and the one after the buttons keep the pair centred beside the tables.
    moves->addStretch();
    moves->addWidget(button(layout, "addButton"));
    moves->addWidget(button(layout, "deleteButton"));
    moves->addStretch();
    tables->addLayout(moves);
    tables->addLayout(labelledTable(layout, "rightLabel", "rightTable"), 1);
    rows->addLayout(tables, 1);
    rows->addLayout(buttonRow(layout, {"cancelButton", "backButton", "nextButton"}));
    layout.setWindow(std::move(window));
}

// MRVImportConfirmDataController::windowDidLoad() looks up each outlet named here, including
// "help" from the button row.
void buildImportConfirmData(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    rows->addWidget(layout.addOutlet("messageLabel", new QLabel));
    rows->addWidget(layout.addOutlet("countLabel", new QLabel));
    auto* table = layout.addOutlet("confirmTable", new platform::ui::TableView);
    // This is the table's minimum only; the controller sets the window's own, 500 by 280.
    table->setMinimumSize(420, 160);
    rows->addWidget(table, 1);
    rows->addLayout(buttonRow(layout, {"cancelButton", "backButton", "finishButton"}));
    layout.setWindow(std::move(window));
}

// Puts a label in column 0 and its field in column 1. The caller must pass a free row, since the
// grid would lay widgets of the same cell over each other.
void labelledField(Layout& layout, QGridLayout& grid, int row, const char* label, const char* field,
                   bool secure = false) {
    grid.addWidget(layout.addOutlet(label, new QLabel), row, 0);
    grid.addWidget(layout.addOutlet(field, new platform::ui::TextField(nullptr, secure)), row, 1);
}

// The grid's rows are numbered by hand, so a new row in the middle means renumbering those after
// it, down to the stretch row. The authentication box has a grid of its own, whose rows start
// again at 0.
QWidget* serverTab(Layout& layout) {
    auto* tab = new QWidget;
    auto* grid = new QGridLayout(tab);
    labelledField(layout, *grid, 0, "serverNameLabel", "serverNameField");
    labelledField(layout, *grid, 1, "portNumberLabel", "portNumberField");
    grid->addWidget(layout.addOutlet("useSSLCheck", new QCheckBox), 2, 1);
    auto* box = layout.addOutlet("authenticationBox", new QGroupBox);
    auto* authentication = new QGridLayout(box);
    // The last two numbers are the rows and columns covered: the check box takes one row across
    // both the label and the field column.
    authentication->addWidget(layout.addOutlet("needCertificationCheck", new QCheckBox), 0, 0, 1,
                              2);
    labelledField(layout, *authentication, 1, "userNameLabel", "userNameField");
    // The true asks for a secure field, used here for the password alone.
    labelledField(layout, *authentication, 2, "passwordLabel", "passwordField", true);
    authentication->addWidget(layout.addOutlet("kerberosCheck", new QCheckBox), 3, 0, 1, 2);
    grid->addWidget(box, 3, 0, 1, 2);
    grid->addWidget(layout.addOutlet("useReferenceCheck", new QCheckBox), 4, 0, 1, 2);
    grid->addWidget(button(layout, "connectionTestButton"), 5, 1, Qt::AlignRight);
    // Row 6 holds no widget. As the only row with a stretch it takes the spare height and keeps
    // rows 0 to 5 together at the top.
    grid->setRowStretch(6, 1);
    return tab;
}

// Stacks the search base, the scope, the timeout and the size limit, with the test and attribute
// buttons at the lower right.
QWidget* searchTab(Layout& layout) {
    auto* tab = new QWidget;
    auto* rows = new QVBoxLayout(tab);
    rows->addWidget(layout.addOutlet("searchDNLabel", new QLabel));
    rows->addWidget(layout.addOutlet("searchDNField", new platform::ui::TextField));
    auto* scope = layout.addOutlet("scopeBox", new QGroupBox);
    (new QVBoxLayout(scope))->addWidget(matrix(layout, "searchScopeMatrix", 2));
    rows->addWidget(scope);
    auto* timeout = layout.addOutlet("timeoutBox", new QGroupBox);
    auto* timeoutRows = new QVBoxLayout(timeout);
    // The two timeout choices and the field for the seconds share one box, so that they read as
    // one setting.
    timeoutRows->addWidget(matrix(layout, "searchTimeoutMatrix", 2));
    auto* seconds = new QHBoxLayout;
    seconds->addWidget(layout.addOutlet("searchSecondField", new platform::ui::TextField));
    // The stretch goes to the label, which takes the spare width and leaves the number field next
    // to its text. The size limit row below does the same.
    seconds->addWidget(layout.addOutlet("searchSecondLabel", new QLabel), 1);
    timeoutRows->addLayout(seconds);
    rows->addWidget(timeout);
    rows->addWidget(layout.addOutlet("sizeLimitLabel", new QLabel));
    auto* limit = new QHBoxLayout;
    limit->addWidget(layout.addOutlet("sizeLimitField", new platform::ui::TextField));
    limit->addWidget(layout.addOutlet("sizeLimitRangeLabel", new QLabel), 1);
    rows->addLayout(limit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(layout, "searchTestButton"));
    buttons->addWidget(button(layout, "attributeButton"));
    rows->addLayout(buttons);
    rows->addStretch();
    return tab;
}

void buildLDAPPreferences(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* tabs = layout.addOutlet("tabView", new platform::ui::TabView);
    // Both tabs add their outlets to the one layout, so a name must not be used in both. The tabs
    // start with empty titles.
    tabs->addTabViewItem("server", "", serverTab(layout));
    tabs->addTabViewItem("search", "", searchTab(layout));
    rows->addWidget(tabs, 1);
    rows->addLayout(buttonRow(layout, {"cancelButton", "okButton"}));
    layout.setWindow(std::move(window));
}

void buildLDAPAttribute(Layout& layout) {
    auto window = std::make_unique<QWidget>();
    auto* rows = new QVBoxLayout(window.get());
    auto* grid = new QGridLayout;
    // Makes one label and one combo box per attribute, with the row number at the end of each
    // name: row 0 gives "attributeLabel0" and "attributeBox0". A controller can thus reach them in
    // a loop up to the same constant.
    for (int i = 0; i < kMRVAttributeBoxes; ++i) {
        const std::string index = std::to_string(i);
        grid->addWidget(layout.addOutlet("attributeLabel" + index, new QLabel), i, 0);
        auto* box = layout.addOutlet("attributeBox" + index, new platform::ui::ComboBox);
        // Editable, so that an attribute name missing from the box's list can be typed.
        box->setEditable(true);
        grid->addWidget(box, i, 1);
    }
    rows->addLayout(grid);
    rows->addStretch();
    rows->addLayout(buttonRow(layout, {"cancelButton", "okButton"}));
    layout.setWindow(std::move(window));
}

}  // namespace

void mrvRegisterImportPanelLayouts() {
    // A function-level static is initialised once, even with several threads, so the first call
    // registers all five layouts and later calls do nothing. A controller can therefore call this
    // in its constructor each time, as the destination panel does. The names must equal those the
    // controllers pass to their base class, such as "ImportConfirmData".
    static const bool registered = [] {
        platform::ui::registerLayout("LDAPImport", buildLDAPImport);
        platform::ui::registerLayout("ImportSelectData", buildImportSelectData);
        platform::ui::registerLayout("ImportConfirmData", buildImportConfirmData);
        platform::ui::registerLayout("LDAPPreferences", buildLDAPPreferences);
        platform::ui::registerLayout("LDAPAttribute", buildLDAPAttribute);
        return true;
    }();
    (void)registered;
}
