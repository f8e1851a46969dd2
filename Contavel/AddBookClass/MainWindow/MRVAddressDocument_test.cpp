// The real document with its main window offscreen: adding, removing and undo, numbering and
// capacity, group clean-up, the e-mail subject, and new, edit, copy and paste through the
// general pasteboard with the record panel answered by the scripted user.
#include "Contavel/AddBookClass/MRVAddressDocument.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <QApplication>
#include <filesystem>

#include "Contavel/AddBookClass/MainWindow/MRVMainWindowController.h"
#include "Contavel/Common/MRVEditorUI.h"
#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Model/MRVRecordArchive.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/testing/ScriptedUser.h"

namespace {

using Pointer = MRVAddressRecordPointer;
using Records = std::vector<Pointer>;
using Contact = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress;
using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;
using EmailAddress = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress;
using EmailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup;
using Server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
using MyFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup;

// The fax number is set only when one is given, so groups and servers made here without one keep
// whatever create() gave them. The record belongs to no document until a test adds it.
template <class T>
std::shared_ptr<T> make(int number, const std::string& name, const std::string& fax = "") {
    auto r = T::create();
    r->setNumber(number);
    r->setName(name);
    if (!fax.empty()) r->setFaxNumber(fax);
    return r;
}

// Numbers come out in list order, duplicates included, so a comparison checks the order of the
// pool as well as its content.
std::vector<int> numbersOf(const Records& records) {
    std::vector<int> numbers;
    for (const auto& r : records) numbers.push_back(r->number());
    return numbers;
}

// The cast is unchecked: `group` must be non-null and really be a group record. The member is
// looked up by its pointer, so a test asks about the very record it holds, not about one with
// equal fields.
bool holds(const Pointer& group, const Pointer& member) {
    return static_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord&>(*group).members().contains(
        member.get());
}

// The longest prefix of at most `limit` bytes that ends where ICU's character iterator allows a
// cut.
std::size_t longestCharacterPrefix(const std::string& text, std::size_t limit) {
    // ICU counts its boundaries in UTF-16 units while the limit is in bytes, so each candidate
    // prefix is turned back into UTF-8 to be measured.
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // A prefix of 0 makes the caller's comparison with a real cut name fail, so a missing iterator
    // does not pass unnoticed.
    if (U_FAILURE(status)) return 0;
    it->setText(whole);
    std::size_t best = 0;
    // The first boundary is 0, the empty prefix, so `best` stays 0 when not even one character
    // fits.
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
        // toUTF8String appends to its target, so the string has to be new in each round.
        std::string prefix;
        whole.tempSubString(0, b).toUTF8String(prefix);
        // Prefixes grow from one boundary to the next, so the first one over the limit ends the
        // search and `best` keeps the one before it.
        if (prefix.size() > limit) break;
        best = prefix.size();
    }
    return best;
}

// Gives each test a fresh document with a shown window, an empty pasteboard and known settings.
// The folder is shared by the suite, while the document is made in SetUp and dropped in TearDown.
// Tests change the document directly and call endEvent() where a user's action would end, which
// decides what one undo takes back.
class AddressDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the final name into this array, so it must be writable. Both XDG
        // variables are pointed there before the suite's first test, which keeps settings and data
        // out of the user's own directories.
        char pattern[] = "/tmp/address_document_test.XXXXXX";
        folder = ::mkdtemp(pattern);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override {
        installEditorTestBundle();
        // The standard defaults are shared by the tests of a run, and one test turns this setting
        // on, so it is put back before each document is made.
        defaults().setObject_forKey(platform::PlistValue::boolean(false),
                                    "AllocateNumberFromLargest");
        // Offline: showing the window reads no device.
        defaults().setInteger_forKey(2, "ConnectPrinterKey");
        document = std::make_unique<MRVAddressDocument>();
        // window() takes the first window controller, so the controllers must exist before the
        // resize below. Showing then builds the menu bar and runs the document's own set-up.
        document->makeWindowControllers();
        window().window()->resize(900, 560);
        document->showWindows();
        // Set after showing because no device is read here; without it the paste checks would
        // answer as for hidden device data.
        document->setDeviceDataShowing(true);
        QApplication::processEvents();
        // The general pasteboard outlives a document, so what an earlier test copied is cleared
        // away.
        platform::ui::Pasteboard::generalPasteboard().clearContents();
    }
    // The document goes before the fixture's members do, so a scripted user held by a derived
    // fixture is still there while the window closes.
    void TearDown() override { document.reset(); }

    static platform::defaults::UserDefaults& defaults() {
        return platform::defaults::UserDefaults::standardUserDefaults();
    }
    // The cast to a reference throws std::bad_cast if the first controller is of another class, so
    // a wrong set-up stops the test at once.
    MRVMainWindowController& window() {
        return dynamic_cast<MRVMainWindowController&>(*document->windowControllers().front());
    }
    // What the user did in one event: one undo step.
    void endEvent() { document->undoManager().endEventGroup(); }
    // Returns a vector of its own, so a result kept by a test does not follow later changes to the
    // list, though its pointers still lead to the document's records.
    Records pool(const MRVRecordKind& kind) { return document->recordsOfClass(kind); }
    template <class T>
    Records fill(int count, int skip = 0) {
        // Numbers run upwards from 1 and leave out `skip`; the default 0 leaves out nothing.
        // fill(199, 57) gives 1 to 200 without 57, so 57 is the one free number.
        Records records;
        for (int n = 1; records.size() < static_cast<std::size_t>(count); ++n) {
            if (n != skip)
                records.push_back(make<T>(n, "R" + std::to_string(n), "55" + std::to_string(n)));
        }
        document->addRecordsFromArray(records);
        // With the filling forgotten, a later canUndo() tells whether the step under test
        // registered anything.
        document->undoManager().removeAllActions();
        return records;
    }

    static inline std::string folder;
    std::unique_ptr<MRVAddressDocument> document;
};

TEST_F(AddressDocument, AddingATakenNumberDisplacesTheHolderAndOneUndoBringsBothBack) {
    auto ann = make<FaxAddress>(4, "Ann", "111");
    auto team = make<FaxGroup>(1, "Team");
    document->addRecordsFromArray({ann, team});
    document->setMembership_ofAddress(MRVRecordSet{team}, ann);
    // Closes the set-up as a step of its own, so the undo below takes back Bob's arrival and
    // leaves Ann and the group in place.
    endEvent();
    auto bob = make<FaxAddress>(4, "Bob", "222");
    // Bob arrives with Ann's number 4. Ann leaves the list, her group and the document's
    // delegation, all within the step that adds Bob.
    document->addRecord(bob);
    EXPECT_EQ(pool(FaxAddress::classKind()), (Records{bob}));
    EXPECT_FALSE(holds(team, ann));
    EXPECT_EQ(bob->delegate(), document.get());
    EXPECT_EQ(ann->delegate(), nullptr);
    endEvent();
    document->undoManager().undo();
    EXPECT_EQ(pool(FaxAddress::classKind()), (Records{ann}));
    EXPECT_TRUE(holds(team, ann)) << "its membership comes back too";
    EXPECT_EQ(ann->delegate(), document.get());

    // Records read in keep their numbers, duplicates and all.
    auto twin = make<FaxAddress>(4, "Twin", "333");
    document->addRecordsFromArray({twin});
    EXPECT_EQ(numbersOf(pool(FaxAddress::classKind())), (std::vector<int>{4, 4}));
    // An edit through the record's setter reaches the document's undo manager.
    endEvent();
    // The step before was closed after the twin was added, so undoing this one puts back the name
    // and need not remove the record.
    twin->setName("Renamed");
    endEvent();
    document->undoManager().undo();
    EXPECT_EQ(twin->name(), "Twin");
}

TEST_F(AddressDocument, RenumberedAddsAreRefusedWholeWhenAKindWouldOverflow) {
    // A list of device fax addresses holds 200. With 199 in use, two more would make 201, so
    // neither is taken, although one would fit.
    fill<FaxAddress>(199, 57);
    const Records two = {make<FaxAddress>(1, "A", "1"), make<FaxAddress>(1, "B", "2")};
    EXPECT_FALSE(document->addRecordsFromArray_renumber_rename(&two, true, false));
    EXPECT_EQ(pool(FaxAddress::classKind()).size(), 199u);
    EXPECT_FALSE(document->undoManager().canUndo()) << "nothing registered";
    const Records one = {two[0]};
    EXPECT_TRUE(document->addRecordsFromArray_renumber_rename(&one, true, false));
    // Both new records came with number 1, which is taken; renumbering gives the accepted one the
    // gap left by fill.
    EXPECT_EQ(two[0]->number(), 57);
    // make() called three setters on this record, yet the count is 1, so those calls before the
    // record joined the document do not add up here.
    EXPECT_EQ(two[0]->changeCount(), 1);
    EXPECT_EQ(two[0]->delegate(), document.get());
    EXPECT_FALSE(document->addRecordsFromArray_renumber_rename(nullptr, true, true));
}

TEST_F(AddressDocument, NumbersFromTheLargestWhenTheUserAskedForIt) {
    // Overrides the value from SetUp; the list is filled through the renumbering add, which reads
    // it when it picks a number.
    defaults().setObject_forKey(platform::PlistValue::boolean(true), "AllocateNumberFromLargest");
    struct Case {
        std::vector<int> used;
        int expected;
    } const cases[] = {{{1, 5, 9}, 10}, {{1, 5, 9, 200}, 2}, {{}, 1}};
    // With 1, 5 and 9 in use the next number is 9 + 1 = 10. With 200 in use there is nothing above
    // it, so the lowest gap, 2, is taken. An empty list starts at 1.
    for (const Case& c : cases) {
        // The same document serves all the cases, so the records of the case before have to go
        // first; in the first round the list is already empty.
        document->removeRecordsInArray(pool(FaxAddress::classKind()));
        Records used;
        for (int n : c.used) used.push_back(make<FaxAddress>(n, "U", "1"));
        document->addRecordsFromArray(used);
        const Records added = {make<FaxAddress>(0, "New", "2")};
        ASSERT_TRUE(document->addRecordsFromArray_renumber_rename(&added, true, false));
        EXPECT_EQ(added[0]->number(), c.expected) << c.used.size() << " in use";
    }
}

TEST_F(AddressDocument, RemovalCleansUpGroupsAndOneUndoRestoresAll) {
    auto ann = make<FaxAddress>(1, "Ann", "1");
    auto bob = make<FaxAddress>(2, "Bob", "2");
    auto team = make<FaxGroup>(1, "Team");
    auto club = make<FaxGroup>(2, "Club");
    document->addRecordsFromArray({ann, bob, team, club});
    // Ann is in both groups and Bob in Team alone, so the cases can tell a cleaned-up group from
    // an untouched one.
    document->setMembership_ofAddress(MRVRecordSet{team, club}, ann);
    document->setMembership_ofAddress(MRVRecordSet{team}, bob);
    endEvent();

    struct Case {
        const char* what;
        Records removed;
        bool teamHoldsAnn, teamHoldsBob, clubHoldsAnn;
    } const cases[] = {
        {"a group: its addresses stay, no longer members", {team}, false, false, true},
        {"an address: out of every group", {ann}, false, true, false},
        {"both: the removed group keeps the removed address", {team, ann}, true, false, false},
    };
    // Each case removes its records in one step and undoes it, so the next case starts from the
    // same two addresses, two groups and three memberships.
    for (const Case& c : cases) {
        document->removeRecordsInArray(c.removed);
        endEvent();
        const Records addresses = pool(FaxAddress::classKind());
        for (const auto& address : {ann, bob}) {
            // Whether an address should be missing follows from the case's own list, so the table
            // needs columns for the memberships alone.
            const bool removed =
                std::find(c.removed.begin(), c.removed.end(), address) != c.removed.end();
            EXPECT_EQ(std::find(addresses.begin(), addresses.end(), address) != addresses.end(),
                      !removed)
                << c.what;
        }
        // Team is still held by this test after it left the document, so its members can be read.
        // In the last case it keeps Ann, who left with it, but drops Bob, who stayed.
        EXPECT_EQ(holds(team, ann), c.teamHoldsAnn) << c.what;
        EXPECT_EQ(holds(team, bob), c.teamHoldsBob) << c.what;
        EXPECT_EQ(holds(club, ann), c.clubHoldsAnn) << c.what;
        document->undoManager().undo();
        EXPECT_EQ(pool(FaxAddress::classKind()).size(), 2u) << c.what;
        EXPECT_EQ(pool(FaxGroup::classKind()).size(), 2u) << c.what;
        EXPECT_TRUE(holds(team, ann) && holds(team, bob) && holds(club, ann)) << c.what;
    }

    // Contacts and servers belong to no group: removing them touches none.
    auto contact = make<Contact>(1, "C");
    auto server = make<Server>(1, "S");
    document->addRecordsFromArray({contact, server});
    // The contact goes by the single-record call and the server by the array call, so both ways of
    // removing are checked against the groups.
    document->removeRecord(contact);
    document->removeRecordsInArray({server});
    EXPECT_TRUE(pool(Contact::classKind()).empty());
    EXPECT_TRUE(holds(team, ann) && holds(team, bob) && holds(club, ann));
    EXPECT_EQ(static_cast<FaxGroup&>(*team).members().size(), 2u);
}

TEST_F(AddressDocument, TheSubjectIsNoRecordChangeAndUndoes) {
    document->setEmailSubject("Scans");
    endEvent();
    ASSERT_FALSE(document->dataController().isDeviceDataChanged());
    document->setEmailSubject("Invoices");
    // Subject and body change before the same endEvent(), so one undo takes back both: the subject
    // to "Scans" and the body to empty.
    document->setEmailBody("Line 1\nLine 2");
    endEvent();
    EXPECT_FALSE(document->dataController().isDeviceDataChanged());
    EXPECT_EQ(document->emailSubject(), "Invoices");
    document->undoManager().undo();
    EXPECT_EQ(document->emailSubject(), "Scans");
    EXPECT_EQ(document->emailBody(), "");
    document->setEmailSubject(std::nullopt);
    EXPECT_EQ(document->emailSubject(), "Scans") << "none is ignored";
}

TEST_F(AddressDocument, DeviceFaxPastedIntoThePCFaxListBecomesPCFaxUnderCopyNames) {
    // Holds number 1 in the PC fax list, so the pasted records, which carry 1 and 2, must move to
    // 2 and 3.
    document->addRecordsFromArray({make<MyFax>(1, "Mine", "9")});
    endEvent();
    auto kim = make<FaxAddress>(1, "Kim", "111");
    kim->setFavorite(true);
    // 30 bytes of name: the copy name must be cut inside the Japanese text.
    auto longName = make<FaxAddress>(2,
                                     "x\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE"
                                     "\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xA7\xE3\x81\x99"
                                     "abcdef",
                                     "222");
    auto group = make<FaxGroup>(1, "Team");
    // These records were not added to the document; they reach it through the pasteboard alone, so
    // the counts below come from the paste.
    document->copyRecords_andBoardType({kim, longName, group}, deviceFaxPboardType());
    EXPECT_TRUE(document->validatePasteRecords(16));
    EXPECT_TRUE(document->validatePasteRecordsPCFaxSelected());
    document->pasteRecords(16);
    endEvent();
    const Records pcFax = pool(MyFax::classKind());
    ASSERT_EQ(pcFax.size(), 3u);
    EXPECT_TRUE(pool(MyFaxGroup::classKind()).empty()) << "device fax groups are left out";
    EXPECT_TRUE(pool(FaxGroup::classKind()).empty());
    EXPECT_EQ(pcFax[1]->name(), "Copy of Kim");
    EXPECT_EQ(pcFax[1]->faxNumber(), "111");
    EXPECT_TRUE(pcFax[1]->isFavorite());
    EXPECT_EQ(numbersOf(pcFax), (std::vector<int>{1, 2, 3}));
    const std::string cut = pcFax[2]->name().value_or("");
    const std::string full = "Copy of " + longName->name().value_or("");
    // "Copy of x" takes 9 bytes and each Japanese character 3, so seven of them end at byte 30 and
    // the eighth would end at 33. The longest whole prefix within 32 bytes is therefore 30. Were
    // it exactly 32, a plain cut by bytes would pass too.
    ASSERT_LT(longestCharacterPrefix(full, 32), 32u) << "the fixture must need a character cut";
    EXPECT_EQ(cut.size(), longestCharacterPrefix(full, 32));
    EXPECT_EQ(full.compare(0, cut.size(), cut), 0);
    EXPECT_EQ(kim->name(), "Kim") << "the copied records stay as they were";
    // The pasted records are selected, also after undo and redo.
    EXPECT_EQ(window().selectedRecords().size(), 2u);
    // Both pasted records go in one undo, from three entries back to the one that was there
    // before.
    document->undoManager().undo();
    EXPECT_EQ(pool(MyFax::classKind()).size(), 1u);
    document->undoManager().redo();
    EXPECT_EQ(pool(MyFax::classKind()).size(), 3u);
    EXPECT_EQ(window().selectedRecords().size(), 2u);
}

TEST_F(AddressDocument, PCFaxPastedIntoTheFaxListBecomesDeviceFax) {
    auto pc = make<MyFax>(7, "Lee", "333");
    // Company and memo are filled in so that the check below can show that they do not survive the
    // change of class.
    pc->setCompany("Firm");
    pc->setMemo("Note");
    auto pcGroup = make<MyFaxGroup>(1, "Friends");
    document->copyRecords_andBoardType({pc, pcGroup}, myFaxPboardType());
    document->pasteRecords(2);
    const Records fax = pool(FaxAddress::classKind());
    ASSERT_EQ(fax.size(), 1u);
    EXPECT_EQ(fax[0]->name(), "Lee") << "device records keep their names";
    EXPECT_EQ(fax[0]->faxNumber(), "333");
    // The PC fax number 7 is not kept: the device list was empty, so its first number is given.
    EXPECT_EQ(fax[0]->number(), 1);
    EXPECT_EQ(fax[0]->company().value_or(""), "") << "company and memo are lost";
    EXPECT_TRUE(pool(FaxGroup::classKind()).empty());
    EXPECT_TRUE(pool(MyFaxGroup::classKind()).empty());

    // A group whose members are not in the document arrives without them.
    auto stranger = make<FaxAddress>(50, "Stranger", "444");
    auto team = make<FaxGroup>(3, "Team");
    // One member is unknown to the document and the other is in it, so a single paste shows both
    // outcomes: one link dropped, one kept.
    static_cast<FaxGroup&>(*team).members().insert(stranger);
    static_cast<FaxGroup&>(*team).members().insert(fax[0]);
    document->copyRecords_andBoardType({team}, deviceFaxPboardType());
    document->pasteRecords(2);
    const Records groups = pool(FaxGroup::classKind());
    ASSERT_EQ(groups.size(), 1u);
    const auto& members = static_cast<FaxGroup&>(*groups[0]).members();
    EXPECT_EQ(members.size(), 1u);
    EXPECT_TRUE(members.contains(fax[0].get())) << "a member in the document is linked to it";
}

TEST_F(AddressDocument, AnOverflowingPasteShowsTheSheetAndAddsNothing) {
    // Leaves room for one record, number 200, while the paste brings two.
    fill<FaxAddress>(199);
    platform::ui::testing::ScriptedUser user;
    // The answer is queued before the paste, since the scripted user must have it ready when the
    // alert appears.
    user.answerNextAlertWithCode(1000);
    document->copyRecords_andBoardType(
        {make<FaxAddress>(1, "A", "1"), make<FaxAddress>(2, "B", "2")}, deviceFaxPboardType());
    document->pasteRecords(2);
    QApplication::processEvents();
    EXPECT_EQ(pool(FaxAddress::classKind()).size(), 199u);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_TRUE(user.shownAlerts()[0].asSheet);
    EXPECT_EQ(user.shownAlerts()[0].message, mrvMessageText("IDS_ERRMSG_ADD_MULTI (part 1)"));
    EXPECT_EQ(user.shownAlerts()[0].informativeText,
              mrvMessageText("IDS_ERRMSG_ADD_MULTI (part 2)"));
    // fill() emptied the undo stack, so this shows that the refused paste registered nothing.
    EXPECT_FALSE(document->undoManager().canUndo());
    // Bytes that are no record list paste nothing and show nothing.
    const std::vector<std::uint8_t> junk = {1, 2, 3};
    EXPECT_FALSE(document->pasteRecordsFromArchive_drop_andType(junk, 0, 2));
    EXPECT_EQ(user.shownAlerts().size(), 1u);
}

// A pasteboard written by another program can hold a group with more members than its kind
// takes; the device would refuse the whole book at the next save.
TEST_F(AddressDocument, APastedGroupWithMoreMembersThanItsKindTakesIsRefused) {
    Records addresses;
    for (int n = 1; n <= 11; ++n) {
        // make() sets a fax number but no mail address, so these records are built by hand.
        auto address = EmailAddress::create();
        address->setNumber(n);
        address->setName("M" + std::to_string(n));
        address->setMailAddress("m" + std::to_string(n) + "@example.com");
        addresses.push_back(address);
    }
    // The addresses must be in the document, because a pasted group keeps just the members found
    // there. Without them the full group would arrive empty.
    document->addRecordsFromArray(addresses);
    document->undoManager().removeAllActions();
    platform::ui::testing::ScriptedUser user;
    // The oversized group comes first: its checks need an empty group list and an empty undo
    // stack, and the accepted paste fills both.
    for (const std::size_t members : {11u, 10u}) {
        auto crew = make<EmailGroup>(1, "Crew" + std::to_string(members));
        for (std::size_t i = 0; i < members; ++i) {
            static_cast<EmailGroup&>(*crew).members().insert(addresses[i]);
        }
        // Ties the 10 written into this test to the limit of the class; if that limit changes, the
        // test stops here instead of testing the wrong boundary.
        ASSERT_EQ(crew->maxMembers(), 10u);
        document->copyRecords_andBoardType({crew}, deviceEmailPboardType());
        // One scripted user serves both rounds, so alerts are counted from here and not from zero.
        const std::size_t alertsBefore = user.shownAlerts().size();
        // An answer is queued just for the round that expects an alert, so none is left over from
        // the accepted paste.
        if (members > 10) user.answerNextAlertWithCode(1000);
        document->pasteRecords(4);
        QApplication::processEvents();
        const Records groups = pool(EmailGroup::classKind());
        if (members > 10) {
            EXPECT_TRUE(groups.empty());
            ASSERT_EQ(user.shownAlerts().size(), alertsBefore + 1);
            EXPECT_EQ(user.shownAlerts().back().message,
                      mrvMessageText("IDS_ERRMSG_ADD_MULTI (part 1)"));
            EXPECT_FALSE(document->undoManager().canUndo());
        } else {
            ASSERT_EQ(groups.size(), 1u) << "a full group pastes";
            EXPECT_EQ(static_cast<EmailGroup&>(*groups[0]).members().size(), 10u);
            EXPECT_EQ(user.shownAlerts().size(), alertsBefore);
        }
    }
}

TEST_F(AddressDocument, PasteValidationFollowsWhetherDeviceDataIsShown) {
    struct Case {
        const std::string& type;
        int mask;
        bool shown, hidden;
    } const cases[] = {
        {deviceFaxPboardType(), 2, true, false},    {deviceFaxPboardType(), 16, true, false},
        {myFaxPboardType(), 2, true, false},        {myFaxPboardType(), 16, true, true},
        {myFaxPboardType(), 4, false, false},       {deviceEmailPboardType(), 4, true, false},
        {deviceServerPboardType(), 8, true, false}, {deviceContactPboardType(), 1, false, false},
    };
    for (const Case& c : cases) {
        // The copied record is a PC fax address in each case and only the declared type differs,
        // so the answer is seen to follow the type and the target list. PC fax into the PC fax
        // list, 16, is the one pair allowed with device data hidden.
        document->copyRecords_andBoardType({make<MyFax>(1, "X", "1")}, c.type);
        for (const bool shown : {true, false}) {
            document->setDeviceDataShowing(shown);
            EXPECT_EQ(document->validatePasteRecords(c.mask), shown ? c.shown : c.hidden)
                << c.type << " into " << c.mask << (shown ? " shown" : " hidden");
        }
    }
    // Clearing at set-up takes away address records, and only them.
    auto& board = platform::ui::Pasteboard::generalPasteboard();
    // The last case left the contact type on the pasteboard, and it must still be there after the
    // clearing.
    document->resetCliboardData();
    EXPECT_TRUE(board.availableTypeFromArray({deviceContactPboardType()}));
    document->copyRecords_andBoardType({make<MyFax>(1, "X", "1")}, myFaxPboardType());
    document->resetCliboardData();
    EXPECT_FALSE(board.availableTypeFromArray({myFaxPboardType()}));
}

// The record panel answered by the scripted user: fields typed, then OK or Cancel.
class NewAndEdit : public AddressDocument {
protected:
    // Returns the typing as a function to be run later, once the panel is open. The strings are
    // captured by value because the caller's arguments are gone by then. The panel must have both
    // text fields under these names, or findChild returns null.
    static std::function<void(QWidget&)> type(std::string name, std::string fax) {
        return [name, fax](QWidget& panel) {
            panel.findChild<platform::ui::TextField*>("txtName")->setText(
                QString::fromStdString(name));
            panel.findChild<platform::ui::TextField*>("txtFaxNumber")
                ->setText(QString::fromStdString(fax));
        };
    }
    // A member and not a local, so it is there from before SetUp until after TearDown and covers
    // the whole life of the document.
    platform::ui::testing::ScriptedUser user;
};

TEST_F(NewAndEdit, NoFreeNumberAlertsAndCreatesNothing) {
    // Uses up the numbers 1 to 200, so the command has none left to give and stops before it opens
    // the record panel.
    fill<FaxAddress>(200);
    user.answerNextAlertWithCode(1000);
    document->newAddressRecord_andType(&FaxAddress::classKind(), 2);
    ASSERT_EQ(user.shownAlerts().size(), 1u);
    EXPECT_EQ(user.shownAlerts()[0].message, mrvMessageText("IDS_ERRMSG_ADD_MULTI (part 1)"));
    EXPECT_FALSE(user.shownAlerts()[0].asSheet);
    EXPECT_EQ(user.shownAlerts()[0].buttons, (std::vector<std::string>{OKButtonLabel()}));
    EXPECT_EQ(user.modalRuns(), 0u) << "no panel";
    EXPECT_EQ(pool(FaxAddress::classKind()).size(), 200u);
}

TEST_F(NewAndEdit, ANewRecordOutsideTheTreeItemSwitchesTheTree) {
    // The tree starts on the PC fax list while the record to be made is a device fax address,
    // which would not be visible there.
    window().selectTypes(16);
    ASSERT_EQ(window().selectedMask(), 16);
    // First round: the fields are typed but the panel is cancelled, so neither the list nor the
    // tree selection may change.
    user.answerNextModalRun(0, type("Nobody", "1"));
    document->newAddressRecord_andType(&FaxAddress::classKind(), 16);
    EXPECT_TRUE(pool(FaxAddress::classKind()).empty()) << "cancelled";
    EXPECT_EQ(window().selectedMask(), 16);
    user.answerNextModalRun(1, type("Ann", "123"));
    document->newAddressRecord_andType(&FaxAddress::classKind(), 16);
    const Records fax = pool(FaxAddress::classKind());
    ASSERT_EQ(fax.size(), 1u);
    EXPECT_EQ(fax[0]->name(), "Ann");
    // Still 1, so the cancelled attempt used up no number.
    EXPECT_EQ(fax[0]->number(), 1);
    EXPECT_EQ(fax[0]->changeCount(), 1);
    EXPECT_EQ(window().selectedMask(), 2);
    EXPECT_EQ(window().selectedRecords(), fax);
    // Confirms that no panel or alert came up without an answer prepared for it.
    EXPECT_EQ(user.unexpected(), 0u);
}

TEST_F(NewAndEdit, AnEditThatChangedTheRecordReselectsItOnUndo) {
    auto ann = make<FaxAddress>(1, "Ann", "1");
    auto bob = make<FaxAddress>(2, "Bob", "2");
    document->addRecordsFromArray({ann, bob});
    window().selectTypes(2);
    // Separates the adding of the two records from the edit, so the undo below takes back the
    // rename and leaves both in the list.
    endEvent();
    user.answerNextModalRun(1, type("Annie", "1"));
    document->editRecord(ann);
    EXPECT_EQ(ann->name(), "Annie");
    endEvent();
    // Rows count from 0, so row 1 is Bob. Moving the selection off Ann makes her selection after
    // the undo the work of the undo itself.
    window().listView()->selectRowIndexes_byExtendingSelection({1}, false);
    ASSERT_EQ(window().selectedRecords(), (Records{bob}));
    document->undoManager().undo();
    EXPECT_EQ(ann->name(), "Ann");
    EXPECT_EQ(window().selectedRecords(), (Records{ann}));
    document->editRecord(nullptr);
    // The count stays at the one panel of the real edit, so editing no record opens nothing.
    EXPECT_EQ(user.modalRuns(), 1u);
}

}  // namespace
