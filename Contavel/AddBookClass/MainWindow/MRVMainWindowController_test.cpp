// The main window over a fake document: filter and sort, the status line, column visibility
// across restarts (read back with plistutil), drops and the membership submenu, and the
// changed-row highlight and overlay in an offscreen screenshot.
#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <map>

#include "Contavel/AddBookClass/MainWindow/MRVMainWindowRules.h"
#include "Contavel/AddBookClass/testing/MRVEditorDefaultsTest.h"
#include "Contavel/AddBookClass/testing/MRVSampleAddressBook.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notification/NotificationCenter.h"
#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/testing/ScriptedUser.h"
#include "platform/ui/undo/UndoManager.h"

namespace {

using platform::ui::DragOperation;
using platform::ui::DropPosition;
using Records = MRVMainWindowControllerDelegate::Records;
using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;
using MyFaxAddress = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;

// These defaults are shared by the whole process, so a key that one test writes is still there for
// the next unless SetUp removes or overwrites it.
platform::defaults::UserDefaults& defaults() {
    return platform::defaults::UserDefaults::standardUserDefaults();
}

// Builds a record that no document holds yet; tests that need it in the list pass it to adopt. An
// empty fax leaves the fax number unset instead of storing an empty string, which is how the tests
// get entries without a number. The setFaxNumber call is compiled for every T, so a kind without
// that method can't be made here even when no fax is given.
template <class T>
std::shared_ptr<T> record(int number, const std::string& name, const std::string& fax = "") {
    auto r = T::create();
    r->setNumber(number);
    r->setName(name);
    if (!fax.empty()) r->setFaxNumber(fax);
    return r;
}

// Keeps the list's order, so the result can be compared with an expected sort. A record without a
// name gives "" and still takes a place.
std::vector<std::string> namesOf(const Records& records) {
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r->name().value_or(""));
    return names;
}

// Each test gets a fresh fake document and pasteboard and opens the window itself, mostly after
// filling the document. The temporary folder is shared by the whole suite.
class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/mainwindow_test.XXXXXX";
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        folder = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override {
        installEditorTestBundle();
        // The window reads its column flags when it loads. Without this removal the columns
        // toggled in one test would be the starting layout of the next.
        defaults().removeObjectForKey(kMRVHiddenColumnsKey);
        defaults().removeObjectForKey("ConnectPrinterKey");
        // This is the file name that the status line test expects in brackets after the PC-fax
        // counts.
        defaults().setObject_forKey(platform::PlistValue::string("book.pxd"),
                                    "ConfigMyFaxFileNameKey");
    }
    // The window keeps a plain pointer to the document as its delegate, so it is destroyed here
    // while the document still exists.
    void TearDown() override { window.reset(); }

    MRVMainWindowController& open() {
        // A second call builds the new window first and destroys the old one in the assignment. A
        // reference returned by an earlier call dangles from then on.
        window = MRVMainWindowController::init(&document, nullptr);
        window->window()->resize(900, 560);
        window->window()->show();
        // Delivers the pending show and resize events, so that row positions and screenshots are
        // taken from a window that is laid out.
        QApplication::processEvents();
        return *window;
    }
    // Returns a copy, so a list taken before a new filter or sort keeps its old contents.
    Records shown() { return document.getRecordsInListView(); }
    void search(const std::string& text) {
        window->searchField()->setText(QString::fromStdString(text));
        // The delegate method is called directly, so the filter runs whether or not setting the
        // text from code notifies the delegate.
        window->controlTextDidChange(*window->searchField());
    }
    // Finds the record by pointer, not by content, in the document's current list, whose order is
    // the order of the table rows. A record that the tree selection or the search leaves out gives
    // -1, so choose the types before asking for a row.
    int rowOf(const MRVAddressRecordPointer& r) {
        const auto list = shown();
        const auto it = std::find(list.begin(), list.end(), r);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    }
    platform::ui::Pasteboard& dragRows(const std::vector<int>& rows) {
        // Emptied first, so that a drag the window refuses leaves nothing behind from an earlier
        // one.
        pasteboard.clearContents();
        window->tableView_writeRowsWithIndexes_toPasteboard(*window->listView(), rows, pasteboard);
        return pasteboard;
    }
    // Puts a payload on the pasteboard without going through the list's own drag writer, which
    // makes it possible to offer values that the writer would not produce.
    void writeIndexes(const platform::PlistValue& value) {
        pasteboard.declareTypes_owner({listViewIndexesPboardType()}, nullptr);
        pasteboard.setPropertyList_forType(value, listViewIndexesPboardType());
    }

    static inline std::string folder;
    // Declared before the window on purpose: members are destroyed in reverse order, so the
    // document outlives the window that points to it.
    MRVFakeMainWindowDocument document;
    std::unique_ptr<MRVMainWindowController> window;
    platform::ui::Pasteboard pasteboard;
};

TEST_F(MainWindow, TreeRowsFollowTheDefinitionAndStartOnAll) {
    auto& w = open();
    std::vector<int> masks;
    for (int row = 0; row < w.treeView()->numberOfRows(); ++row) {
        // The tree hands out untyped items; here each one points to the window's own MRVTreeItem.
        masks.push_back(static_cast<const MRVTreeItem*>(w.treeView()->itemAtRow(row))->mask);
    }
    // The masks are sums of kind bits: 31 is 15 + 16, and 15 is 2 + 4 + 8 plus bit 1, which has no
    // row of its own. Other tests rely on this order when they ask for row 2 (fax) or row 5 (PC
    // fax).
    EXPECT_EQ(masks, (std::vector<int>{31, 15, 2, 4, 8, 16}));
    EXPECT_EQ(w.selectedMask(), 31);
    EXPECT_EQ(w.window()->windowTitle().toStdString(), "Address Book Editor[*]")
        << "with the place of the edited mark";
}

// The match is on the beginning of a column's text and ignores case: "ab" keeps Abel but not
// Kabul, where the letters stand in the middle. One matching column is enough, so "0999" finds
// Kabul by its fax number.
TEST_F(MainWindow, SearchKeepsRecordsWhoseShownColumnsBeginWithTheText) {
    document.adopt(record<FaxAddress>(1, "Abel", "0311 100"));
    document.adopt(record<FaxAddress>(2, "Kabul", "0999 200"));
    auto zed = document.adopt(record<FaxAddress>(37, "Zed", "0311 300"));
    // Taken from the record, so the case doesn't depend on how the number 37 is written out in the
    // list.
    const std::string zedNumber = zed->numberString();
    struct Case {
        std::string text;
        bool informationShown;
        std::vector<std::string> kept;
    } cases[] = {
        {"", true, {"Abel", "Kabul", "Zed"}},
        {"ab", true, {"Abel"}},
        {"AB", true, {"Abel"}},
        {"0999", true, {"Kabul"}},
        // A hidden column leaves the search.
        {"0999", false, {}},
        // The type column ("Fax") is not searched; the number column is.
        {"fa", true, {}},
        {zedNumber, true, {"Zed"}},
    };
    auto& w = open();
    w.selectTypes(2);
    for (const Case& c : cases) {
        // The command flips the column, so it is sent only when the present state differs from the
        // one the case wants. The cases share one window, and column 4 stays as the previous case
        // left it.
        if (w.isColumnInList(4) != c.informationShown) w.toggleColumnByTag(4);
        search(c.text);
        EXPECT_EQ(namesOf(shown()), c.kept) << "search \"" << c.text << "\"";
    }
}

// The names are added as Carla, Abel, Bruno, which is neither ascending nor descending, so both
// expected orders can come only from a sort.
TEST_F(MainWindow, SortingByATagTwiceReversesIt) {
    for (const char* name : {"Carla", "Abel", "Bruno"}) {
        // The letter's code keeps the numbers apart: while the list is empty, Carla gets 0 + 10 +
        // 67 = 77, Abel 75 and Bruno 76.
        document.adopt(record<FaxAddress>(static_cast<int>(shown().size() + 10 + name[0]), name));
    }
    auto& w = open();
    w.selectTypes(2);
    w.sortByTag(3);
    EXPECT_EQ(namesOf(shown()), (std::vector<std::string>{"Abel", "Bruno", "Carla"}));
    // Starts as false, so the check mark on the current sort column must have been set by the
    // call. The return value tells only whether the item is enabled.
    bool checked = false;
    EXPECT_TRUE(w.validateMenuItem("sortByTag:", 3, &checked));
    EXPECT_TRUE(checked);
    w.sortByTag(3);
    EXPECT_EQ(namesOf(shown()), (std::vector<std::string>{"Carla", "Bruno", "Abel"}));
}

TEST_F(MainWindow, MenuValidationOfColumnsSortAndNewCommands) {
    auto& w = open();
    // The Sort menu's Favorite and Index Key items name no column.
    for (int tag : {17, 18}) EXPECT_FALSE(w.validateMenuItem("sortByTag:", tag)) << tag;
    // The layout has tags 0 to 16, but column 16 is taken out when the window loads, so its item
    // can't be enabled.
    EXPECT_FALSE(w.validateMenuItem("toggleColumnByTag:", 16));
    // Starts as true, to see that the call clears the mark for a column that is not in the list.
    bool checked = true;
    EXPECT_TRUE(w.validateMenuItem("toggleColumnByTag:", 7, &checked));
    EXPECT_FALSE(checked);
    // Column 7 is off in a fresh layout. It may be switched on, as checked above, but the list
    // can't be sorted by a column that isn't shown.
    EXPECT_FALSE(w.validateMenuItem("sortByTag:", 7));
    EXPECT_TRUE(w.validateMenuItem("newRecordByTag:", 102));
    // Only the document's flag changes and the window isn't told. Validation has to ask the
    // document each time for the next check to hold.
    document.deviceDataShown = false;
    EXPECT_FALSE(w.validateMenuItem("newRecordByTag:", 102));
}

// Each item of a menu and its submenus, validated as when it opens, by title (the first of
// each title).
std::map<std::string, bool> enabledItems(QMenu& menu) {
    std::map<std::string, bool> enabled;
    // The menus are never opened on screen. Sending the signal by hand runs the filling and
    // validation that opening would run, so it has to come before the items are read.
    emit menu.aboutToShow();
    for (QAction* item : menu.actions()) {
        enabled.emplace(item->text().toStdString(), item->isEnabled());
        // merge moves over only the titles that aren't in the map yet, so an item of the outer
        // menu wins over one with the same title in a submenu.
        if (QMenu* submenu = item->menu()) enabled.merge(enabledItems(*submenu));
    }
    return enabled;
}

// The tree rows' menus: Paste... only for a row whose kind takes what the pasteboard holds, the
// device's New items and the e-mail settings only while device data is shown, the PC-fax New
// items (which reuse Paste's tag) always.
TEST_F(MainWindow, TreeMenusFollowThePasteboardAndTheDeviceData) {
    auto& w = open();
    auto& general = platform::ui::Pasteboard::generalPasteboard();
    // The type is declared before the data is set, because declaring starts new contents. The
    // bytes are no real record archive; the menu is expected to go by the type alone.
    general.declareTypes_owner({deviceEmailPboardType()}, nullptr);
    ASSERT_TRUE(general.setData_forType({1, 2, 3}, deviceEmailPboardType()));
    document.controller.setIsDeviceDataShowing(true);
    const auto rows = w.menuForTreeView()->actions();
    // The tree menu has one item per tree row, in row order, each with that row's menu as its
    // submenu. This count guards the indexing below.
    ASSERT_EQ(rows.size(), 6);
    const auto menuOfRow = [&](int row) {
        // The row is selected before its menu is validated, as the commands act on the kind chosen
        // in the tree.
        w.treeView()->selectRowIndexes_byExtendingSelection({row}, false);
        return enabledItems(*rows[row]->menu());
    };
    // Rows: all, device, fax, e-mail, servers, PC fax.
    const bool pasteShown[] = {true, true, false, true, false, false};
    // The pasteboard holds the e-mail type, so Paste is on for the rows whose mask contains 4: 31,
    // 15 and 4 itself. The masks 2, 8 and 16 don't contain it. A title that isn't in the map reads
    // as false too.
    for (int row = 0; row < 6; ++row) EXPECT_EQ(menuOfRow(row)["Paste..."], pasteShown[row]) << row;
    EXPECT_TRUE(menuOfRow(3)["Email Message Settings..."]);
    EXPECT_TRUE(menuOfRow(2)["New Entry..."]);

    // With the pasteboard empty, Paste goes off in every row, PC fax included. Hiding the device
    // data is a separate condition and turns off the device commands checked below.
    general.clearContents();
    document.deviceDataShown = false;
    for (int row = 0; row < 6; ++row) EXPECT_FALSE(menuOfRow(row)["Paste..."]) << row;
    EXPECT_FALSE(menuOfRow(3)["Email Message Settings..."]);
    EXPECT_FALSE(menuOfRow(2)["New Entry..."]);
    EXPECT_FALSE(menuOfRow(4)["New"]);
    // PC-fax records don't live on the device, so their New items stay enabled while device data
    // is hidden.
    EXPECT_TRUE(menuOfRow(5)["New Entry..."]);
    EXPECT_TRUE(menuOfRow(5)["New Group..."]);
}

// With 3 entries per kind, mask 31 sums them all: masks 2, 8 and 16 account for 9 of the 15
// entries and 4 of the 6 groups, and bits 1 and 4 bring the rest. A kind without groups drops that
// part of the line. The book's file name is added for mask 16 alone, not for 31, which also
// contains PC fax.
TEST_F(MainWindow, StatusLineCountsEntriesAndGroupsApart) {
    mrvFillSampleAddressBook(document, 3);
    struct Case {
        int mask;
        const char* line;
    } cases[] = {
        {2, "3 entries, 2 groups"},
        {8, "3 entries"},
        {16, "3 entries, 2 groups (book.pxd)"},
        {31, "15 entries, 6 groups"},
    };
    auto& w = open();
    for (const Case& c : cases) {
        w.selectTypes(c.mask);
        EXPECT_EQ(w.statusField()->text().toStdString(), c.line) << c.mask;
    }
}

TEST_F(MainWindow, ColumnVisibilityLastsAcrossRestartsExceptHiddenBasicColumns) {
    auto& first = open();
    // Columns 6 to 15 start hidden. They are switched on and off again, so the later result is not
    // just an untouched layout.
    for (int tag = 6; tag <= 15; ++tag) first.toggleColumnByTag(tag);
    for (int tag = 6; tag <= 15; ++tag) ASSERT_TRUE(first.isColumnInList(tag));
    for (int tag = 6; tag <= 15; ++tag) first.toggleColumnByTag(tag);
    // Column 3 is one of the basic columns 0 to 5. Hiding one works in the running window but
    // isn't carried over to the next.
    first.toggleColumnByTag(3);
    EXPECT_FALSE(first.isColumnInList(3));
    first.toggleColumnByTag(9);

    // Opening again stands for the restart. It destroys the first window, so `first` must not be
    // used below this line.
    auto& second = open();
    for (int tag = 0; tag <= 5; ++tag) EXPECT_TRUE(second.isColumnInList(tag)) << tag;
    // Of the optional columns, only 9 was left switched on in the first window.
    for (int tag = 6; tag <= 15; ++tag) EXPECT_EQ(second.isColumnInList(tag), tag == 9) << tag;

    const std::string xml = storedEditorDefaults();
    const auto start = xml.find("<key>ListView_HiddenColumns</key>");
    ASSERT_NE(start, std::string::npos) << xml;
    std::string flags;
    // Walks from tag to tag after the key's array begins and collects one letter per boolean. It
    // stops at 16 flags or at the end of the array; other tags add nothing.
    for (auto at = xml.find('<', xml.find("<array>", start)); flags.size() < 16;
         at = xml.find('<', at + 1)) {
        if (xml.compare(at, 6, "<true/") == 0) flags += 'T';
        if (xml.compare(at, 7, "<false/") == 0) flags += 'F';
        if (xml.compare(at, 8, "</array>") == 0) break;
    }
    // One flag per tag from 0 to 15. In spite of the key's name, true means that the column is
    // shown: positions 0 to 5 and 9 are T. Position 3 is T although the first window had hidden
    // that column.
    EXPECT_EQ(flags, "TTTTTTFFFTFFFFFF");
}

TEST_F(MainWindow, DetailTextFollowsASingleSelection) {
    auto abel = document.adopt(record<FaxAddress>(1, "Abel", "0311 100"));
    document.adopt(record<FaxAddress>(2, "Kabul", "0999 200"));
    auto& w = open();
    w.selectTypes(2);
    w.listView()->selectRowIndexes_byExtendingSelection({rowOf(abel)}, false);
    EXPECT_EQ(document.getRecordInDetailView(), abel);
    EXPECT_NE(w.detailView()->toPlainText().toStdString().find("Abel"), std::string::npos);
    // Two selected rows count as no single record: the detail record is cleared and the old text
    // has to go. The cleared view holds one space, not an empty string.
    w.listView()->selectRowIndexes_byExtendingSelection({0, 1}, false);
    EXPECT_EQ(document.getRecordInDetailView(), nullptr);
    EXPECT_EQ(w.detailView()->toPlainText().toStdString(), " ");
}

// The list sends its edit action itself: one double click, one record panel.
TEST_F(MainWindow, ADoubleClickOnARowEditsItOnce) {
    auto abel = document.adopt(record<FaxAddress>(1, "Abel", "0311 100"));
    auto& w = open();
    w.selectTypes(2);
    auto* list = w.listView();
    // As the window system delivers it: a click, then the second press as a double click.
    const QPoint at(20, list->rowViewportPosition(rowOf(abel)) + 2);
    // The events go to the viewport, because that is the widget in which a Qt item view receives
    // its mouse input; `at` is in its coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    // An assertion and not an expectation, because front() below needs at least one element.
    ASSERT_EQ(document.edited.size(), 1u) << "one panel";
    EXPECT_EQ(document.edited.front(), abel);
}

// Every kind's type icon is in the editor's bundle (the contact kind names its file with the
// type), and a group row's group column says so in words.
TEST_F(MainWindow, EveryKindHasItsTypeIconAndGroupsTheirText) {
    using Kind = const MRVRecordKind& (*)();
    for (Kind kind : {&FaxAddress::classKind, &FaxGroup::classKind,
                      &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind,
                      &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind,
                      &comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::classKind,
                      &comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::classKind,
                      &MyFaxAddress::classKind}) {
        const auto icon = kind().typeIcon();
        ASSERT_TRUE(icon) << kind().className();
        // Decodes the image as well, so a path to a missing or unreadable file fails here even
        // though typeIcon returned one.
        EXPECT_FALSE(QImage(QString::fromStdString(icon->path)).isNull()) << icon->path;
    }
    auto group = document.adopt(record<FaxGroup>(1, "Team"));
    EXPECT_EQ(group->groupString(), "Group");
}

// Drops.

TEST(MainWindowDropRules, TreeDropsByMaskKindsAndDeviceData) {
    // The drop rule is a free function, so no window or document is needed here, only the bundle.
    installEditorTestBundle();
    const Records fax = {record<FaxAddress>(1, "A", "1"), record<FaxAddress>(2, "B", "2")};
    // One entry of the two has a number. A single entry without one is enough to refuse the whole
    // drag onto PC fax.
    const Records faxNoNumber = {record<FaxAddress>(1, "A", "1"), record<FaxAddress>(2, "B")};
    const Records pcFax = {record<MyFaxAddress>(1, "P", "9")};
    const Records faxGroup = {record<FaxGroup>(1, "G")};
    const Records mail = {comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create()};
    // Device targets need device data to be shown, so fax onto mask 2 or PC fax onto mask 2 is
    // refused without it. Fax onto 31 is still a copy then, as 31 includes PC fax (16). Fax and
    // PC-fax entries can be copied into each other's kind; groups and other kinds don't cross
    // over.
    struct Case {
        const char* what;
        int mask;
        const Records* dragged;
        bool shown;
        DragOperation expected;
    } cases[] = {
        {"fax onto fax", 2, &fax, true, DragOperation::Copy},
        {"fax onto fax offline", 2, &fax, false, DragOperation::None},
        {"fax onto device", 15, &fax, true, DragOperation::Copy},
        {"fax onto all", 31, &fax, false, DragOperation::Copy},
        {"PC fax onto fax", 2, &pcFax, true, DragOperation::Copy},
        {"PC fax onto fax offline", 2, &pcFax, false, DragOperation::None},
        {"PC fax onto e-mail", 4, &pcFax, true, DragOperation::None},
        {"fax onto PC fax", 16, &fax, true, DragOperation::Copy},
        {"fax without number onto PC fax", 16, &faxNoNumber, true, DragOperation::None},
        {"fax group onto PC fax", 16, &faxGroup, true, DragOperation::None},
        {"fax onto e-mail", 4, &fax, true, DragOperation::None},
        {"e-mail onto servers", 8, &mail, true, DragOperation::None},
        {"nothing", 2, nullptr, true, DragOperation::None},
    };
    // Stands in for the case without dragged records, whose pointer is null.
    const Records none;
    for (const Case& c : cases) {
        EXPECT_EQ(mrvValidateTreeDrop(c.mask, c.dragged ? *c.dragged : none, c.shown), c.expected)
            << c.what;
    }
}

TEST_F(MainWindow, DragsOfMixedKindsAreRefusedAtTheStart) {
    auto fax = document.adopt(record<FaxAddress>(1, "Abel", "1"));
    auto pc = document.adopt(record<MyFaxAddress>(1, "Kabul", "2"));
    auto& w = open();
    // The window opens on "all", so the device entry and the PC-fax entry are in the list together
    // and can be dragged at once. Such a drag is refused before it starts, not at the drop.
    EXPECT_FALSE(w.tableView_writeRowsWithIndexes_toPasteboard(
        *w.listView(), {rowOf(fax), rowOf(pc)}, pasteboard));
    EXPECT_TRUE(
        w.tableView_writeRowsWithIndexes_toPasteboard(*w.listView(), {rowOf(fax)}, pasteboard));
    // The drag carries row indexes and no record data. They mean something only together with the
    // list they were taken from.
    EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{listViewIndexesPboardType()}));
}

TEST_F(MainWindow, TreeDropCopiesIntoTheTargetKind) {
    document.adopt(record<MyFaxAddress>(1, "Paula", "0451 1"));
    auto& w = open();
    w.selectTypes(16);
    const auto faxItem = w.treeView()->itemAtRow(2);
    dragRows({0});
    // Child index 0 would place the records between the tree's rows. Only a drop on the item
    // itself, child index -1, is accepted, as below.
    EXPECT_EQ(w.outlineView_validateDrop_proposedItem_proposedChildIndex(*w.treeView(), pasteboard,
                                                                         faxItem, 0),
              DragOperation::None);
    // Row 0 is Paula only while the PC-fax list is shown. The drop also moves the tree to fax, so
    // the records have to be looked up before the selection changes.
    ASSERT_TRUE(w.outlineView_acceptDrop_item_childIndex(*w.treeView(), pasteboard, faxItem, -1));
    EXPECT_EQ(w.selectedMask(), 2);
    EXPECT_EQ(document.drops, (std::vector<std::pair<int, int>>{{2, 2}}));
    ASSERT_EQ(document.controller.currentData().deviceFaxAddrs().size(), 1u);
    EXPECT_EQ(document.controller.currentData().deviceFaxAddrs()[0]->name(), "Paula");
}

TEST_F(MainWindow, DragDataOutsideTheListOrNotParsingChangesNothing) {
    for (int i = 1; i <= 5; ++i)
        document.adopt(record<FaxAddress>(i, "F" + std::to_string(i), "1"));
    auto group = document.adopt(record<FaxGroup>(1, "G"));
    auto& w = open();
    w.selectTypes(2);
    const auto pcItem = w.treeView()->itemAtRow(5);
    const platform::PlistValue payloads[] = {
        platform::PlistValue::array({platform::PlistValue::integer(10000)}),
        platform::PlistValue::array({platform::PlistValue::integer(-1)}),
        platform::PlistValue::array({platform::PlistValue::string("0")}),
        platform::PlistValue::string("0"),
    };
    // The list has six rows, five entries and the group, so valid indexes are 0 to 5. The payloads
    // are one index far past the end, one below zero, a string in place of a number and a string
    // in place of the array. "0" would name a real row if it were converted, so the type itself
    // must be checked.
    for (const auto& payload : payloads) {
        writeIndexes(payload);
        EXPECT_FALSE(
            w.outlineView_acceptDrop_item_childIndex(*w.treeView(), pasteboard, pcItem, -1));
        EXPECT_FALSE(w.tableView_acceptDrop_row_dropOperation(*w.listView(), pasteboard,
                                                              rowOf(group), DropPosition::On));
    }
    // Refusing isn't enough: no paste reached the document, and neither book nor group got a
    // record.
    EXPECT_TRUE(document.drops.empty());
    EXPECT_TRUE(document.controller.currentData().myFaxAddrs().empty());
    EXPECT_EQ(static_cast<FaxGroup&>(*group).members().size(), 0u);
}

// Joining a group is stricter than copying into a kind: a PC-fax entry may be copied to the fax
// list, but it can't become a member of a device fax group.
TEST_F(MainWindow, GroupRowDropsJoinFaxEntriesAndKeepOldMembers) {
    auto old = document.adopt(record<FaxAddress>(1, "Old", "1"));
    auto a = document.adopt(record<FaxAddress>(2, "A", "2"));
    auto b = document.adopt(record<FaxAddress>(3, "B", "3"));
    auto blank = document.adopt(record<FaxAddress>(4, "Blank"));
    auto group = std::static_pointer_cast<FaxGroup>(document.adopt(record<FaxGroup>(1, "G")));
    group->setMembers(MRVRecordSet{old});
    document.adopt(record<MyFaxAddress>(1, "Paula", "9"));
    auto& w = open();
    // Only "all" shows the PC-fax entry and the device group in one list, which the first drag
    // needs.
    w.selectTypes(31);
    const int groupRow = rowOf(group);
    dragRows({rowOf(document.controller.currentData().myFaxAddrs()[0])});
    EXPECT_EQ(w.tableView_validateDrop_proposedRow_proposedDropOperation(
                  *w.listView(), pasteboard, groupRow, DropPosition::On),
              DragOperation::None);
    // A fax entry without a number can't join a group, though it is of the right kind.
    dragRows({rowOf(blank)});
    EXPECT_EQ(w.tableView_validateDrop_proposedRow_proposedDropOperation(
                  *w.listView(), pasteboard, groupRow, DropPosition::On),
              DragOperation::None);
    // The same two records are refused above the group's row and accepted on it; only a drop on
    // the row means joining.
    dragRows({rowOf(a), rowOf(b)});
    EXPECT_EQ(w.tableView_validateDrop_proposedRow_proposedDropOperation(
                  *w.listView(), pasteboard, groupRow, DropPosition::Above),
              DragOperation::None);
    ASSERT_TRUE(w.tableView_acceptDrop_row_dropOperation(*w.listView(), pasteboard, groupRow,
                                                         DropPosition::On));
    // The new members are added to the old ones: dropping A and B on a group that holds Old gives
    // three members, not two.
    EXPECT_TRUE(group->members().sameRecords(MRVRecordSet{old, a, b}));
}

TEST_F(MainWindow, JoiningPastTheGroupLimitShowsTheErrorAndChangesNothing) {
    auto group = std::static_pointer_cast<FaxGroup>(document.adopt(record<FaxGroup>(1, "Full")));
    MRVRecordSet members;
    // Fills the group exactly to its limit, so that one more entry is the first to be refused.
    for (int i = 1; i <= static_cast<int>(group->maxMembers()); ++i) {
        members.insert(document.adopt(record<FaxAddress>(i, "M" + std::to_string(i), "1")));
    }
    group->setMembers(members);
    auto extra = document.adopt(record<FaxAddress>(999, "Extra", "2"));
    platform::ui::testing::ScriptedUser user;
    // The answer is queued before the drop, so the alert finds it waiting and needs no user.
    user.answerNextAlertWithCode(platform::ui::AlertFirstButtonReturn);
    auto& w = open();
    w.selectTypes(2);
    dragRows({rowOf(extra)});
    EXPECT_FALSE(w.tableView_acceptDrop_row_dropOperation(*w.listView(), pasteboard, rowOf(group),
                                                          DropPosition::On));
    // Lets an alert that is shown through the event loop appear before the alerts are counted.
    QApplication::processEvents();
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_FALSE(user.shownAlerts()[0].message.empty());
    // The new member set is refused as a whole, so the old members must all still be there.
    EXPECT_TRUE(group->members().sameRecords(members));
}

TEST_F(MainWindow, MembershipSubmenuListsTheSelectionsGroups) {
    auto fax1 = document.adopt(record<FaxAddress>(1, "A", "1"));
    auto fax2 = document.adopt(record<FaxAddress>(2, "B", "2"));
    auto full = std::static_pointer_cast<FaxGroup>(document.adopt(record<FaxGroup>(7, "Full")));
    // Group 7 is added before group 3, and "Full" sorts before "Three" by name. The expected order
    // 3, 7 therefore comes from the group numbers, which are also the items' tags.
    document.adopt(record<FaxGroup>(3, "Three"));
    auto server = document.adopt(comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create());
    auto contact = document.adopt(comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::create());
    auto mail = document.adopt(comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create());
    auto pc = document.adopt(record<MyFaxAddress>(1, "P", "9"));
    MRVRecordSet members;
    // Numbers from 10 on keep these entries clear of 1 and 2, which the selected ones use.
    for (int i = 10; i < 10 + static_cast<int>(full->maxMembers()); ++i) {
        members.insert(document.adopt(record<FaxAddress>(i, "M", "1")));
    }
    full->setMembers(members);
    auto& w = open();
    w.selectTypes(31);
    struct Case {
        const char* what;
        Records selection;
        std::vector<int> tags;
    } cases[] = {
        {"fax entries, full groups too", {fax1, fax2}, {3, 7}},
        {"a group", {full}, {}},
        {"a server", {server}, {}},
        {"a contact", {contact}, {}},
        {"mixed kinds", {fax1, mail}, {}},
        {"no e-mail groups", {mail}, {}},
        {"no PC-fax groups", {pc}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> rows;
        for (const auto& r : c.selection) rows.push_back(rowOf(r));
        // Passing false replaces the previous case's selection; an empty row list clears it.
        w.listView()->selectRowIndexes_byExtendingSelection(rows, false);
        // The submenu is rebuilt through the notification here, so the window's subscription is
        // covered too. The direct call comes further down.
        platform::notification::NotificationCenter::defaultCenter().post(
            kPopulateBeMemberMenuNotification);
        std::vector<int> tags;
        for (QAction* item : w.beMemberMenuItem()->menu()->actions()) {
            tags.push_back(platform::ui::tagOf(*item));
        }
        EXPECT_EQ(tags, c.tags) << c.what;
        EXPECT_EQ(w.beMemberMenuItem()->isEnabled(), !c.tags.empty()) << c.what;
    }
    w.listView()->selectRowIndexes_byExtendingSelection({rowOf(fax1)}, false);
    w.populateBeMemberMenu();
    // The first item is group 3, the one with room; group 7 is listed as well, although it is
    // full.
    w.beMemberMenuItem()->menu()->actions()[0]->trigger();
    auto three = document.recordOfClass_number(FaxGroup::classKind(), 3);
    EXPECT_TRUE(static_cast<FaxGroup&>(*three).members().contains(fax1.get()));
}

TEST_F(MainWindow, DeleteAsksThenMarksTheBooksOfTheDeletedKinds) {
    auto fax = document.adopt(record<FaxAddress>(1, "A", "1"));
    auto pc = document.adopt(record<MyFaxAddress>(1, "P", "9"));
    auto& w = open();
    w.selectTypes(31);
    // One record of the device's book and one of the PC-fax book, so that both deletion marks are
    // due.
    w.listView()->selectRowIndexes_byExtendingSelection({rowOf(fax), rowOf(pc)}, false);
    // The code after the first button's is another answer than OK, and nothing may be removed. The
    // method is called directly, so no alert is shown.
    w.deleteAlertDidEnd(platform::ui::AlertFirstButtonReturn + 1);
    EXPECT_TRUE(document.removed.empty());
    w.deleteAlertDidEnd(platform::ui::AlertFirstButtonReturn);
    // Both records go to the document in one call, not one call per record.
    ASSERT_EQ(document.removed.size(), 1u);
    EXPECT_EQ(document.removed[0].size(), 2u);
    EXPECT_TRUE(document.deviceDataDeleted);
    EXPECT_TRUE(document.myFaxDataDeleted);
}

TEST_F(MainWindow, UndoAndRedoSelectTheAffectedRecordsAgain) {
    auto a = document.adopt(record<FaxAddress>(1, "A", "1"));
    auto b = document.adopt(record<FaxAddress>(2, "B", "2"));
    document.adopt(record<FaxAddress>(3, "C", "3"));
    // Built by hand because open() passes no undo manager. Selecting the records registers the
    // step that undo and redo play back.
    platform::ui::UndoManager undo;
    window = MRVMainWindowController::init(&document, &undo);
    window->window()->show();
    window->selectTypes(2);
    window->selectAndScrollToRecords(Records{a, b});
    EXPECT_EQ(window->selectedRecords(), (Records{a, b}));
    // Moves the selection to C first. Otherwise A and B would still be selected and the check
    // after undo would prove nothing; the same goes for redo below.
    window->listView()->selectRowIndexes_byExtendingSelection({2}, false);
    undo.undo();
    EXPECT_EQ(window->selectedRecords(), (Records{a, b}));
    window->listView()->selectRowIndexes_byExtendingSelection({2}, false);
    undo.redo();
    EXPECT_EQ(window->selectedRecords(), (Records{a, b}));
    // The undo manager is a local variable and dies before TearDown runs. The window keeps a plain
    // pointer to it, so it has to go first.
    window.reset();
}

TEST_F(MainWindow, PreferencesDecideWhetherDeviceDataIsShown) {
    // The window has to exist although the test doesn't use it directly: it is the one that
    // listens for the notification and passes the choice to the document.
    auto& w = open();
    (void)w;
    for (const auto& [method, shown] : {std::pair{0, true}, {1, true}, {2, false}, {3, false}}) {
        // The value is stored before the notification is posted, as the handler reads it from the
        // defaults.
        defaults().setInteger_forKey(method, "ConnectPrinterKey");
        platform::notification::NotificationCenter::defaultCenter().post(
            kMRVPreferencesDidChangeNotification);
        EXPECT_EQ(document.deviceDataShown, shown) << method;
    }
}

// The screen.

QRgb pixelLeftOfRow(MRVMainWindowController& w, int row) {
    QImage shot = w.window()->grab().toImage();
    // The cell gives the row's height and a place inside the list. The sampled point lies 10
    // pixels right of its centre.
    const QRect cell = w.listView()->visualRect(w.listView()->model()->index(row, 2));
    const QPoint at = w.listView()->viewport()->mapTo(w.window(), cell.center() + QPoint(10, 0));
    // The grabbed image can have more pixels than the window has units. With a 900-unit window and
    // an image 1800 wide, x = 100 is read at 100 * 1800 / 900 = 200.
    return shot.pixel(at.x() * shot.width() / w.window()->width(),
                      at.y() * shot.height() / w.window()->height());
}

bool isChangedColour(QRgb pixel) {
    // The highlight is 255, 255, 127. One step of difference per channel is allowed for rounding
    // when the colour is drawn and grabbed.
    return std::abs(qRed(pixel) - 255) <= 1 && std::abs(qGreen(pixel) - 255) <= 1 &&
           std::abs(qBlue(pixel) - 127) <= 1;
}

TEST_F(MainWindow, ChangedRowsStandOutAndHiddenDeviceDataShowsTheOverlay) {
    mrvFillSampleAddressBook(document, 4);
    auto& w = open();
    w.selectTypes(2);
    // A selected row is filled with the selection colour, which would hide the highlight, so
    // nothing may be selected.
    w.listView()->selectRowIndexes_byExtendingSelection({}, false);
    QApplication::processEvents();
    const Records list = shown();
    // Checks both directions: a changed record must have the highlight and an unchanged one must
    // not.
    for (std::size_t row = 0; row < list.size(); ++row) {
        EXPECT_EQ(isChangedColour(pixelLeftOfRow(w, static_cast<int>(row))),
                  list[row]->changeCount() > 0)
            << list[row]->name().value_or("");
    }
    EXPECT_FALSE(w.messageView()->isVisible());
    // Sets the flag in the document without telling the window, so the overlay is decided at the
    // next tree selection. PC fax (16) doesn't depend on the device and stays uncovered; e-mail
    // (4) gets the overlay.
    document.deviceDataShown = false;
    w.selectTypes(16);
    EXPECT_FALSE(w.messageView()->isVisible());
    w.selectTypes(4);
    QApplication::processEvents();
    EXPECT_TRUE(w.messageView()->isVisible());
    // The overlay's text is drawn: dark pixels on its light background.
    const QImage overlay =
        w.window()
            ->grab(w.messageView()->geometry().translated(
                w.messageView()->mapTo(w.window(), QPoint(0, 0)) - w.messageView()->pos()))
            .toImage();
    int dark = 0;
    for (int y = 0; y < overlay.height(); ++y) {
        // Each comparison adds 0 or 1, so this counts the pixels darker than grey level 96.
        for (int x = 0; x < overlay.width(); ++x) dark += qGray(overlay.pixel(x, y)) < 96;
    }
    // Asks for more than a few stray pixels, without depending on the font or the exact shape of
    // the text.
    EXPECT_GT(dark, 20);
    EXPECT_NE(w.messageField()->text().toStdString().find("Communication failure"),
              std::string::npos);
}

}  // namespace
