/*
 * Exercises how records behave when edited, compared, summarised and converted. In the editing
 * tests a record gets the recording delegate as its document, a setter is called, endEvent()
 * closes the undo step, and undo or redo then shows what was restored, counted and stamped. A
 * fixed clock makes the time stamps predictable. The remaining tests need no document and look at
 * the answers of each kind, at equality and order, at text forms and at the fixed-size UTF-16
 * exchange.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

#include <gtest/gtest.h>

#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"
#include "FWKCTVCommon/Model/testing/MRVModelTestBundle.h"
#include "FWKCTVCommon/Model/testing/MRVRecordingDelegate.h"
#include "FWKCTVCommon/Model/testing/MRVStampRecordingRecord.h"

namespace {

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
using platform::text::Date;

// Date counts milliseconds while the clock is set in seconds, so at(2000) holds 2000000.
Date at(std::int64_t seconds) { return Date{seconds * 1000}; }

// Supplies the clock and the document for the editing tests. Both are fixture members, so they
// outlive the record pointers local to a test body.
class RecordEditing : public ::testing::Test {
protected:
    void SetUp() override {
        installModelTestBundle();
        platform::setClockForTesting(&clock_);
    }
    // The override points at a member of this fixture, so it has to be removed before the fixture
    // is destroyed.
    void TearDown() override { platform::setClockForTesting(nullptr); }
    void setNow(std::int64_t seconds) { clock_.set({seconds, 0}); }

    platform::FixedClock clock_{{1000, 0}};
    MRVRecordingDelegate document_;
};

// The change count goes 1, 0, 1 over edit, undo and redo, while the stamps go 1, 1, 2. The clock
// moves before every step, so each stamp shows which step made it.
TEST_F(RecordEditing, EditUndoRedoCountsAndStampsOnEditAndRedoOnly) {
    auto record = std::make_shared<MRVStampRecordingRecord>();
    record->setDelegate(&document_);

    setNow(2000);
    record->setName(std::string("Ann"));
    // Closes the undo step; it has to come before undo() so that the edit stands as a complete
    // step.
    document_.endEvent();
    EXPECT_EQ(record->changeCount(), 1);
    ASSERT_EQ(record->stamps.size(), 1u);
    EXPECT_EQ(record->stamps[0], at(2000));

    setNow(3000);
    document_.undo.undo();
    EXPECT_EQ(record->name(), "");
    EXPECT_EQ(record->changeCount(), 0);
    EXPECT_EQ(record->stamps.size(), 1u) << "an undo does not stamp";

    setNow(4000);
    document_.undo.redo();
    EXPECT_EQ(record->name(), "Ann");
    EXPECT_EQ(record->changeCount(), 1);
    ASSERT_EQ(record->stamps.size(), 2u);
    EXPECT_EQ(record->stamps[1], at(4000));
    // Edit, undo and redo are each reported to the document, which makes three, although only two
    // of them stamp.
    EXPECT_EQ(document_.changed.size(), 3u);
}

TEST_F(RecordEditing, MyFaxEditAndItsTimeUndoAsOneStep) {
    // The clock is set before create(), because the record takes its creation time from it.
    setNow(1500);
    auto record = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
    EXPECT_EQ(record->timestamp(), at(1500)) << "a new PC-fax record carries its creation time";
    // Set before the delegate is attached, so this change neither counts nor can be undone; the
    // count of 1 below comes from the fax number alone.
    record->setNumber(5);
    EXPECT_EQ(record->numberString(), "");
    record->setDelegate(&document_);

    setNow(2500);
    record->setFaxNumber(std::string("0312345678"));
    document_.endEvent();
    EXPECT_EQ(record->timestamp(), at(2500));
    EXPECT_EQ(record->changeCount(), 1);

    // One undo has to take back both the fax number and the time, from 2500 to 1500. Were the time
    // a step of its own, canUndo() would still answer true afterwards.
    document_.undo.undo();
    EXPECT_EQ(record->faxNumber(), "");
    EXPECT_EQ(record->timestamp(), at(1500));
    EXPECT_EQ(record->changeCount(), 0);
    EXPECT_FALSE(document_.undo.canUndo()) << "edit and time were one step";

    // An absent time is ignored: the old value stays and no undo step is registered.
    record->setTimestamp(std::nullopt);
    EXPECT_EQ(record->timestamp(), at(1500));
    EXPECT_FALSE(document_.undo.canUndo());
}

TEST_F(RecordEditing, NumberChangesAskTheDocumentAndDropTheCachedText) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    record->setNumber(7);
    // Reading the text here, before the number changes, gives the record a chance to cache "007";
    // a stale cache would then show in the later checks.
    EXPECT_EQ(record->numberString(), "007");
    record->setDelegate(&document_);

    // Setting the number it already has must leave no trace: the document is not asked, nothing is
    // reported and the undo stack stays empty.
    record->setNumber(7);
    EXPECT_TRUE(document_.numberChanges.empty());
    EXPECT_TRUE(document_.changed.empty());
    EXPECT_FALSE(document_.undo.canUndo());
    EXPECT_EQ(record->changeCount(), 0);

    record->setNumber(123);
    document_.endEvent();
    ASSERT_EQ(document_.numberChanges.size(), 1u);
    // The second part of the entry is the proposed number.
    EXPECT_EQ(document_.numberChanges[0].second, 123);
    EXPECT_EQ(record->numberString(), "123");
    record->setNumber(1000);
    document_.endEvent();
    // Three digits are a minimum width and not a limit, so 1000 is shown whole.
    EXPECT_EQ(record->numberString(), "1000");
    // Each number had its own endEvent(), so one undo goes back from 1000 to 123 and not to 7. The
    // text must follow, which shows that undo drops the cached form too.
    document_.undo.undo();
    EXPECT_EQ(record->number(), 123);
    EXPECT_EQ(record->numberString(), "123");
}

// Without a delegate the setters still store their values but the change count stays 0. An absent
// name reads back as an empty string.
TEST_F(RecordEditing, RecordsOutsideADocumentAreNotCounted) {
    auto record = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
    record->setMailAddress(std::string("ann@example.com"));
    record->setName(std::nullopt);
    EXPECT_EQ(record->mailAddress(), "ann@example.com");
    EXPECT_EQ(record->name(), "");
    EXPECT_EQ(record->changeCount(), 0);
}

TEST_F(RecordEditing, ServerDefaultsAndSettersThatChangeNothing) {
    auto server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    EXPECT_EQ(server->serverType(), 1);
    EXPECT_EQ(server->port(), 139);
    // password() returns data in encrypted form, so it is turned back into text before the
    // comparison.
    EXPECT_EQ(comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::stringWithEncryptedData(
                  server->password()),
              "");
    server->setDelegate(&document_);
    // Neither an absent server nor the password already held counts as a change, hence no undo
    // step and no count.
    server->setServer(std::nullopt);
    server->setPassword(server->password());
    EXPECT_FALSE(document_.undo.canUndo());
    EXPECT_EQ(server->changeCount(), 0);

    // Three setters run but the count reaches only 2: the absent password is ignored, the port and
    // the type count.
    server->setPassword(std::nullopt);
    server->setServerPort(21);
    server->setServerType(0);
    document_.endEvent();
    EXPECT_EQ(server->changeCount(), 2);
    EXPECT_EQ(server->portString(), "21");
    EXPECT_EQ(server->serverTypeString(), "FTP");
    // The port and the type were set before the same endEvent(), so a single undo restores both.
    document_.undo.undo();
    EXPECT_EQ(server->port(), 139);
    EXPECT_EQ(server->serverTypeString(), "SMB");
    EXPECT_EQ(server->favoriteString(), "");
}

// Each row pairs a record with the answers of its kind. Address kinds name the group they can
// belong to, group kinds name their member kind and a limit; server, contact and the base record
// have neither, and the base record answers type -1.
TEST(RecordKinds, ClassLevelAnswersSeenThroughAnyRecord) {
    installModelTestBundle();
    struct {
        std::shared_ptr<Record> record;
        std::int32_t type;
        std::uint32_t maxMembers;
        const MRVRecordKind* group;
        const MRVRecordKind* member;
    } const cases[] = {
        {comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create(), 1, 0,
         &comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::classKind(), nullptr},
        {comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create(), 1, 200, nullptr,
         &comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind()},
        {comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create(), 2, 0,
         &comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::classKind(), nullptr},
        {comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup::create(), 2, 10, nullptr,
         &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind()},
        {comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create(), 3, 0, nullptr, nullptr},
        {comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::create(), 0, 0, nullptr, nullptr},
        {comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create(), 4, 0,
         &comKorvalenNdLoomfieldScannerMRVMyFaxGroup::classKind(), nullptr},
        {comKorvalenNdLoomfieldScannerMRVMyFaxGroup::create(), 4, 30, nullptr,
         &comKorvalenNdLoomfieldScannerMRVMyFaxAddress::classKind()},
        {Record::create(), -1, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record->kind().className());
        EXPECT_EQ(c.record->type(), c.type);
        EXPECT_EQ(c.record->maxMembers(), c.maxMembers);
        EXPECT_EQ(c.record->isGroup(), c.member != nullptr);
        // Kinds are compared by address, which works only while classKind() returns the same
        // object for a class each time.
        EXPECT_EQ(c.record->groupClass(), c.group);
        EXPECT_EQ(c.record->memberClass(), c.member);
        // An icon and a group text must be there exactly when the record is a group.
        EXPECT_EQ(c.record->groupIcon().has_value(), c.record->isGroup());
        EXPECT_EQ(c.record->groupString(), c.record->isGroup() ? "IDS_ITEM_GROUP" : "");
    }
    // Kind names and icons come from the application's bundle.
    EXPECT_EQ(cases[0].record->typeString(), "Fax");
    // The fixed indices follow the row order: 0 is the fax address, 2 the e-mail address, 6 and 7
    // the PC-fax address and group, 8 the base record. A row inserted above them would shift these
    // checks to other kinds.
    EXPECT_TRUE(cases[0].record->typeIcon());
    EXPECT_EQ(cases[2].record->typeString(), "IDS_TREEITEM_DEVICE_MAIL");
    EXPECT_FALSE(cases[2].record->typeIcon());
    EXPECT_FALSE(cases[8].record->typeString());
    // The PC-fax kinds answer none while the bundle lacks them, and look again next time.
    EXPECT_FALSE(cases[6].record->typeIcon());
    EXPECT_FALSE(cases[6].record->typeString());
    EXPECT_FALSE(cases[7].record->typeString());
}

TEST(RecordComparison, EqualityAndOrder) {
    auto fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    auto mail = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
    // The list converts both pointers to the base type so that one loop can give them the same
    // number and name; the two records then differ in kind.
    for (const std::shared_ptr<Record>& r :
         {std::shared_ptr<Record>(fax), std::shared_ptr<Record>(mail)}) {
        r->setNumber(3);
        r->setName(std::string("Ann"));
    }
    // Equal number and name are not enough when the kinds differ.
    EXPECT_FALSE(fax->isEqualToRecord(mail.get()));
    EXPECT_FALSE(fax->isEqualToRecord(nullptr));

    // The cast is not checked at run time and relies on the copy being of the same class as its
    // source; setFlag() below needs the derived type.
    auto fax2 = std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>(
        fax->copyWithZone());
    EXPECT_TRUE(fax->isEqualToRecord(fax2.get()));
    fax2->setFlag(1);
    EXPECT_FALSE(fax->isEqualToRecord(fax2.get()));

    auto server1 = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    auto server2 = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
    server1->setServer(std::string("a.example"));
    server2->setServer(std::string("b.example"));
    // Two servers with different host names still compare equal, so equality must not be used to
    // detect an edited server field.
    EXPECT_TRUE(server1->isEqualToRecord(server2.get()));

    auto contact1 = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::create();
    auto contact2 = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::create();
    EXPECT_TRUE(contact1->isEqualToRecord(contact2.get()));
    contact2->setIndexKey(std::string("a"));
    // For contacts a differing index key is enough to break equality.
    EXPECT_FALSE(contact1->isEqualToRecord(contact2.get()));

    auto upper = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    upper->setNumber(2);
    upper->setName(std::string("ANN"));
    // "Ann" and "ANN" differ only in case, yet they get a definite order, and swapping the two
    // records reverses it.
    EXPECT_EQ(fax->compareByName(*upper), MRVComparisonResult::OrderedDescending);
    EXPECT_EQ(upper->compareByName(*fax), MRVComparisonResult::OrderedAscending);
    EXPECT_EQ(upper->compareByNumber(*fax), MRVComparisonResult::OrderedAscending);
}

// An empty contact has no summary at all, whereas the base record answers with an empty string.
// With both fields set the fax number comes first, then a slash and the address.
TEST(RecordInformation, OneLineSummaries) {
    auto contact = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress::create();
    EXPECT_FALSE(contact->information());
    contact->setMailAddress(std::string("ann@example.com"));
    EXPECT_EQ(contact->information(), "ann@example.com");
    contact->setFaxNumber(std::string("0312"));
    EXPECT_EQ(contact->information(), "0312/ann@example.com");

    auto group = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup::create();
    // Three new records without number or name still count as three members, so alike records are
    // not merged.
    group->setMembers({comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create(),
                       comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create(),
                       comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create()});
    EXPECT_EQ(group->information(), "(3)");
    EXPECT_EQ(Record::create()->information(), "");
}

TEST(MyFaxTime, SortingKeyUsesTheCalendarYear) {
    // 30 December 2026 lies in the first week of 2027: a week-based year would sort it last.
    auto december = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
    auto january = comKorvalenNdLoomfieldScannerMRVMyFaxAddress::create();
    // The time is in milliseconds: the seconds are multiplied by 1000, and the added 250 must show
    // up as ".250" in the key.
    december->setTimestamp(Date{platform::utcSeconds(2026, 12, 30, 10) * 1000 + 250});
    january->setTimestamp(Date{platform::utcSeconds(2027, 1, 5, 9) * 1000});
    EXPECT_EQ(december->timestampStringForSorting(), "2026-12-30 10:00:00.250");
    EXPECT_EQ(january->timestampStringForSorting(), "2027-01-05 09:00:00.000");
    // The parts run from year to millisecond at fixed width, so comparing the strings compares the
    // times. With a week-based year the first key would begin "2027-12-30" and sort after
    // "2027-01-05".
    EXPECT_LT(december->timestampStringForSorting(), january->timestampStringForSorting());
    EXPECT_FALSE(december->timestampString().empty());
}

TEST(RecordDescription, NamesClassNumberAndCount) {
    auto fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
    fax->setNumber(4);
    fax->setName(std::string("Ann"));
    const std::string text = fax->description();
    // The address after "0x" differs from run to run, so the text before it and the text after it
    // are searched for separately.
    EXPECT_NE(text.find("<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress: 0x"),
              std::string::npos);
    EXPECT_NE(text.find(" Ann, number: 4 document: (null) changeCount: 0>"), std::string::npos);
}

TEST(RecordFixedSize, NumberAndUtf16NameBothWays) {
    // U+00EB is one UTF-16 unit but the two bytes C3 AB in the UTF-8 name expected below.
    const char16_t name[] = u"Zo\u00eb";
    auto record = Record::initWithLSTK_Id_name(42, name);
    EXPECT_EQ(record->number(), 42);
    EXPECT_EQ(record->name(), "Zo\xC3\xAB");
    EXPECT_FALSE(record->indexKey()) << "no init: the index key stays absent";

    record->setName(std::string(40, 'x'));
    std::uint16_t number = 0;
    // Room for 32 units and the terminator, which the std::u16string built from it depends on; the
    // name of 40 characters is cut to 32.
    char16_t out[33];
    record->writeToLSTK_Id_name(&number, out);
    EXPECT_EQ(number, 42);
    EXPECT_EQ(std::u16string(out), std::u16string(32, u'x'));
    // A character outside the BMP at the cut goes whole.
    record->setName(std::string(31, 'x') + "\xF0\x9F\x93\xA0");
    // The name is 31 units plus a surrogate pair, 33 in all. Only half of the pair would fit in
    // 32, so the pair is left out and 31 units remain.
    record->writeToLSTK_Id_name(&number, out);
    EXPECT_EQ(std::u16string(out), std::u16string(31, u'x'));
}

}  // namespace
