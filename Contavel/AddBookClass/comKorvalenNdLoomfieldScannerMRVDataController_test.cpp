// The editor's pools: numbering, capacity, lookups, change state, pasteboard types and paste
// conversion, with archives made by the record model's archiver.
#include "Contavel/AddBookClass/comKorvalenNdLoomfieldScannerMRVDataController.h"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "Contavel/Common/comKorvalenNdLoomfieldScannerMRVAddressGlobals.h"
#include "Contavel/testing/MRVEditorTestBundle.h"
#include "FWKCTVCommon/Model/MRVRecordArchive.h"
#include "FWKCTVCommon/Model/testing/MRVForeignArchiveObject.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/text/Text.h"
#include "platform/ui/pasteboard/Pasteboard.h"
#include "platform/ui/window/CurrentEvent.h"

namespace {

using Controller = comKorvalenNdLoomfieldScannerMRVDataController;
using FaxAddress = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;
using EmailAddress = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress;
using EmailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup;
using Server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress;
using Contact = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress;
using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
using MyFaxGroup = comKorvalenNdLoomfieldScannerMRVMyFaxGroup;
using Pointer = MRVAddressRecordPointer;

// Sets the fax number only when one is passed, so group kinds and plain records keep whatever
// create() gave them. The record is in no pool yet; a test has to add it itself.
template <class T>
std::shared_ptr<T> make(std::int32_t number, std::string name, std::string fax = {}) {
    auto record = T::create();
    record->setNumber(number);
    record->setName(std::move(name));
    if (!fax.empty()) record->setFaxNumber(std::move(fax));
    return record;
}

// Writes to the shared user defaults rather than to a controller, so the choice reaches
// controllers that already exist and stays in force until it is registered again.
void allocateFromLargest(bool on) {
    platform::defaults::UserDefaults::standardUserDefaults().registerDefaults(
        {{"AllocateNumberFromLargest", platform::PlistValue::boolean(on)}});
}

class DataController : public ::testing::Test {
protected:
    void SetUp() override { installEditorTestBundle(); }
    // The allocation setting and the modifier flags live outside the controller and would outlast
    // the test, so both are put back here. Passing nullopt removes the override, whereas 0 would
    // still force "no key held".
    void TearDown() override {
        allocateFromLargest(false);
        platform::ui::setModifierFlagsForTesting(std::nullopt);
    }
    Controller controller;
};

// Checks numbering and capacity against the fax group pool, whose highest number is 6. The tables
// hold pool contents and expected answers; a number of 0 means that no number is free.
TEST_F(DataController, NumberAllocationAndCapacity) {
    struct Case {
        const char* what;
        std::vector<std::int32_t> used;
        std::int32_t lowestGap, fromLargest;
    };
    // With 1, 2 and 5 used, the lowest gap is 3 and largest plus one is 6. With 1, 2 and 6 used,
    // largest plus one would be 7, past the maximum, so that mode falls back to gap 3. In the pool
    // 0, 7, 1, 9 just the 1 counts, so both modes give 2.
    const Case cases[] = {
        {"a gap below a free max", {1, 2, 5}, 3, 6},
        {"max taken: lowest gap", {1, 2, 6}, 3, 3},
        {"empty pool", {}, 1, 1},
        {"full pool", {1, 2, 3, 4, 5, 6}, 0, 0},
        {"0 and above max count for nothing", {0, 7, 1, 9}, 2, 2},
        {"only max free", {1, 2, 3, 4, 5}, 6, 6},
    };
    for (const Case& c : cases) {
        Controller pools;
        // Records go straight into the pool, past the controller's own numbering, which is how
        // out-of-range numbers such as 0, 7 and 9 can get there.
        for (std::int32_t n : c.used)
            pools.currentData().deviceFaxGroups().push_back(make<FaxGroup>(n, "g"));
        const auto sample = FaxGroup::create();  // max 6, not in the pool
        // Both modes are asked about the same pool, so asking for a number must not reserve it. If
        // the first call on the empty pool kept 1, the second would answer 2 instead of 1.
        allocateFromLargest(false);
        EXPECT_EQ(pools.allocateNewNumber(*sample), c.lowestGap) << c.what;
        allocateFromLargest(true);
        EXPECT_EQ(pools.allocateNewNumber(*sample), c.fromLargest) << c.what;
    }

    struct Capacity {
        const char* what;
        std::size_t inPool;
        std::size_t groups, others;
        bool fits;
    };
    // The pool size plus the new records of the asked class must not exceed 6: 4 + 2 fits and 4 +
    // 3 does not. A full pool still accepts a list that adds nothing to it, such as an empty one
    // or five fax addresses.
    const Capacity capacities[] = {
        {"room for two", 4, 2, 0, true},    {"one too many", 4, 3, 0, false},
        {"empty pool, six", 0, 6, 0, true}, {"full pool, nothing", 6, 0, 0, true},
        {"full pool, one", 6, 1, 0, false}, {"other classes do not count", 6, 0, 5, true},
    };
    for (const Capacity& c : capacities) {
        Controller pools;
        for (std::size_t i = 0; i < c.inPool; ++i) {
            pools.currentData().deviceFaxGroups().push_back(
                make<FaxGroup>(static_cast<std::int32_t>(i + 1), "g"));
        }
        std::vector<Pointer> adding;
        for (std::size_t i = 0; i < c.groups; ++i) adding.push_back(FaxGroup::create());
        for (std::size_t i = 0; i < c.others; ++i) adding.push_back(FaxAddress::create());
        // The message names the table row, because the loop runs the same expectation for six
        // different set-ups.
        EXPECT_EQ(pools.canAddRecords_ofClass(&adding, FaxGroup::classKind()), c.fits) << c.what;
    }
    // The base class has no pool and its records' subclasses are not its records.
    std::vector<Pointer> groups(10, FaxGroup::create());
    // Ten entries would overflow a pool of six, so the answer true depends on FaxGroup not being
    // counted as its base class.
    EXPECT_TRUE(controller.canAddRecords_ofClass(
        &groups, comKorvalenNdLoomfieldScannerMRVGroupRecord::classKind()));
    // A null list is refused, unlike an empty list, which fits even into a full pool.
    EXPECT_FALSE(controller.canAddRecords_ofClass(nullptr, FaxGroup::classKind()));
}

TEST_F(DataController, LookupsMembershipAndChangeState) {
    auto& data = controller.currentData();
    auto ann = make<FaxAddress>(1, "Ann", "111");
    auto bob = make<FaxAddress>(2, "Bob", "222");
    // Shares name and fax number with ann and differs in number alone, so the lookups below must
    // rely on pool order or on the excluded record to choose between the two.
    auto twin = make<FaxAddress>(3, "Ann", "111");
    data.deviceFaxAddrs() = {ann, bob, twin};
    auto team = make<FaxGroup>(1, "Team");
    team->members().insert(ann);
    data.deviceFaxGroups() = {team};
    auto contact = make<Contact>(1, "C");
    data.deviceContactAddrs() = {contact};
    auto pcGroup = make<MyFaxGroup>(1, "PG");
    auto pc = make<MyFax>(1, "P", "9");
    data.myFaxGroups() = {pcGroup};
    data.myFaxAddrs() = {pc};

    // The result follows a fixed pool order, not the order of the flags: contacts, device fax
    // addresses, device fax groups, then PC-fax groups before PC-fax addresses. The fax flag
    // brings in groups as well as addresses. Comparing shared pointers also proves that the pool's
    // own records are returned, not copies.
    const std::vector<Pointer> ordered = controller.recordsOfTypes(
        kMRVAddressTypeFax | kMRVAddressTypeContact | kMRVAddressTypeMyFax);
    EXPECT_EQ(ordered, (std::vector<Pointer>{contact, ann, bob, twin, team, pcGroup, pc}));

    const auto& kind = FaxAddress::classKind();
    EXPECT_EQ(controller.recordOfClass_number(kind, 2), bob);
    // Bob alone has number 2, so leaving him out finds nothing. This lets a record being edited be
    // checked for a clash without clashing with itself.
    EXPECT_EQ(controller.recordOfClass_number_excludes(kind, 2, bob.get()), nullptr);
    // Two records are called Ann and the first in pool order wins. The next two checks show that
    // case matters and that a missing name matches nothing.
    EXPECT_EQ(controller.recordOfClass_name(kind, std::string("Ann")), ann);
    EXPECT_EQ(controller.recordOfClass_name(kind, std::string("ann")), nullptr);
    EXPECT_EQ(controller.recordOfClass_name(kind, std::nullopt), nullptr);
    EXPECT_EQ(controller.recordOfClass_name_faxNumber_excludes(kind, std::string("Ann"),
                                                               std::string("111"), ann.get()),
              twin);
    // Nothing is excluded here and the name exists, yet a missing fax number still matches no
    // record; it does not act as a wildcard.
    EXPECT_EQ(controller.recordOfClass_name_faxNumber_excludes(kind, std::string("Ann"),
                                                               std::nullopt, nullptr),
              nullptr);
    // An unknown class: an empty pool that keeps nothing.
    auto throwAway =
        controller.recordPoolOfClass(comKorvalenNdLoomfieldScannerMRVAddressRecord::classKind());
    EXPECT_FALSE(throwAway.append(ann));
    EXPECT_TRUE(throwAway.empty());
    // A pool also refuses a record of another class: the fax group cannot enter the fax address
    // pool.
    EXPECT_FALSE(controller.recordPoolOfClass(kind).append(team));

    // Membership is found by searching the groups for the address. An address in no group, or of a
    // class without groups such as Server, yields an empty set; a null address yields no set at
    // all, so callers must test for that before using the result.
    EXPECT_TRUE(controller.membershipOfAddress(ann)->sameRecords(MRVRecordSet{team}));
    EXPECT_TRUE(controller.getMembershipOfAddress(bob)->empty());
    EXPECT_TRUE(controller.membershipOfAddress(make<Server>(1, "S"))->empty());
    EXPECT_FALSE(controller.membershipOfAddress(nullptr));

    EXPECT_FALSE(controller.isDeviceDataChanged());
    // A changed contact does not make the device data count as changed, while a changed fax group
    // does.
    contact->setChangeCount(1);
    EXPECT_FALSE(controller.isDeviceDataChanged());
    team->setChangeCount(1);
    EXPECT_TRUE(controller.isDeviceDataChanged());
    EXPECT_FALSE(controller.isMyFaxDataChanged());
    // No PC-fax record has a change count here, so the deletion flag must be enough by itself: a
    // deleted record is no longer in the pool to report the change.
    controller.setIsMyFaxDataDeleted(true);
    EXPECT_TRUE(controller.isMyFaxDataChanged());
}

TEST_F(DataController, PasteboardTypesAndNewRecordClass) {
    const std::string fax = deviceFaxPboardType(), mail = deviceEmailPboardType(),
                      server = deviceServerPboardType(), pc = myFaxPboardType();
    using Types = std::vector<std::string>;
    // An empty mask gives no list, while mask 1 gives a list with nothing in it.
    EXPECT_FALSE(controller.pboardTypesForAddressTypes(0));
    EXPECT_EQ(controller.pboardTypesForAddressTypes(1), Types{});
    // A mask of just 2 or just 16 accepts both fax types, since paste can convert between device
    // fax and PC fax. A combined mask lists just the types of its own bits, so 15 leaves out the
    // PC-fax type and 31 includes it.
    EXPECT_EQ(controller.pboardTypesForAddressTypes(2), (Types{fax, pc}));
    EXPECT_EQ(controller.pboardTypesForAddressTypes(16), (Types{fax, pc}));
    EXPECT_EQ(controller.pboardTypesForAddressTypes(15), (Types{fax, mail, server}));
    EXPECT_EQ(controller.pboardTypesForAddressTypes(31), (Types{fax, mail, server, pc}));

    platform::ui::Pasteboard board;
    controller.setPasteboardForTesting(&board);
    board.declareTypes_owner({mail}, nullptr);
    board.setData_forType({1}, mail);
    controller.setIsDeviceDataShowing(true);
    EXPECT_TRUE(controller.getValidatePasteRecords(4));
    // The board holds e-mail data alone, which cannot be turned into a PC-fax record, so a PC-fax
    // target refuses it.
    EXPECT_FALSE(controller.getValidatePasteRecords(16));
    board.declareTypes_owner({pc, mail}, nullptr);
    board.setData_forType({1}, pc);
    board.setData_forType({1}, mail);
    EXPECT_TRUE(controller.getValidatePasteRecords(16));
    EXPECT_TRUE(controller.validatePasteRecordsPCFaxSelected());
    // Hidden device part: any device record type on the pasteboard refuses the PC-fax paste.
    controller.setIsDeviceDataShowing(false);
    EXPECT_FALSE(controller.getValidatePasteRecords(16));
    // Declaring again must drop the e-mail type from the board; otherwise the PC-fax paste would
    // still be refused while the device part is hidden.
    board.declareTypes_owner({pc}, nullptr);
    board.setData_forType({1}, pc);
    EXPECT_TRUE(controller.getValidatePasteRecords(16));
    // PC-fax data could be converted to device fax, but a device target is refused while the
    // device part is hidden.
    EXPECT_FALSE(controller.getValidatePasteRecords(2));

    struct NewClass {
        int mask;
        bool showing, shift;
        const MRVRecordKind* kind;
    };
    // One address type plus the Shift key picks the class of a new record: Shift turns an address
    // into its group. Server has no group class, so Shift changes nothing there. Mask 2 needs the
    // device part showing and mask 16 does not; contacts (1) and a mix of types (15) give no
    // class.
    const NewClass classes[] = {
        {2, true, false, &FaxAddress::classKind()},
        {2, true, true, &FaxGroup::classKind()},
        {4, true, true, &EmailGroup::classKind()},
        {8, true, true, &Server::classKind()},
        {16, false, false, &MyFax::classKind()},
        {16, false, true, &MyFaxGroup::classKind()},
        {2, false, false, nullptr},
        {1, true, false, nullptr},
        {15, true, false, nullptr},
    };
    for (const NewClass& c : classes) {
        controller.setIsDeviceDataShowing(c.showing);
        platform::ui::setModifierFlagsForTesting(c.shift ? platform::ui::kShiftKeyMask : 0);
        // Kinds are compared by address, so classKind() has to return the same object on each
        // call.
        EXPECT_EQ(controller.recClassData(c.mask), c.kind) << c.mask << c.showing << c.shift;
    }
}

TEST_F(DataController, PasteConvertsBetweenDeviceFaxAndPCFax) {
    auto deviceFax = make<FaxAddress>(3, "Ann", "123");
    deviceFax->setFavorite(true);
    deviceFax->setIndexKey(std::string("A"));
    auto pcFax = make<MyFax>(5, "Bob", "456");
    pcFax->setFavorite(true);
    pcFax->setIndexKey(std::string("B"));
    pcFax->setCompany(std::string("Co"));
    const auto deviceArchive = mrvArchiveRecords({deviceFax, make<FaxGroup>(1, "G")});
    const auto pcArchive = mrvArchiveRecords({make<MyFaxGroup>(1, "PG"), pcFax});

    // The two rounds reach the same target differently: with drop 0 the type argument 16 decides,
    // while with drop 16 the drop value overrides the type argument 2.
    for (int drop : {0, 16}) {
        const auto intoPC = controller.pasteRecordsFromArchive_drop_andType(deviceArchive, drop,
                                                                            drop == 0 ? 16 : 2);
        ASSERT_TRUE(intoPC);
        ASSERT_EQ(intoPC->size(), 1u) << "the fax group is dropped";
        const Pointer& r = intoPC->front();
        EXPECT_TRUE(r->isSameClass(*MyFax::create()));
        EXPECT_EQ(r->number(), 3);
        EXPECT_EQ(r->name(), "Ann");
        EXPECT_EQ(r->faxNumber(), "123");
        EXPECT_TRUE(r->isFavorite());
        EXPECT_EQ(r->indexKey(), "A");
    }

    const auto intoDevice = controller.pasteRecordsFromArchive_drop_andType(pcArchive, 0, 2);
    ASSERT_TRUE(intoDevice);
    ASSERT_EQ(intoDevice->size(), 1u) << "the PC-fax group is dropped";
    const Pointer& r = intoDevice->front();
    EXPECT_TRUE(r->isSameClass(*FaxAddress::create()));
    EXPECT_EQ(r->number(), 5);
    EXPECT_EQ(r->name(), "Bob");
    EXPECT_EQ(r->faxNumber(), "456");
    // The conversion is not symmetric: number, name and fax number survive both ways, but the
    // favorite mark and index key carry over just from device fax to PC fax.
    EXPECT_FALSE(r->isFavorite());
    EXPECT_NE(r->indexKey(), "B");

    // Other targets keep every record as it is.
    const auto asIs = controller.pasteRecordsFromArchive_drop_andType(pcArchive, 0, 16);
    ASSERT_TRUE(asIs);
    EXPECT_EQ(asIs->size(), 2u);
}

TEST_F(DataController, PastedGroupsAreRelinkedToTheCurrentData) {
    auto ann = make<FaxAddress>(1, "Ann", "111");
    controller.currentData().deviceFaxAddrs() = {ann, make<FaxAddress>(2, "Bob", "222")};
    // The copied members are separate objects, so after the paste they must be matched to current
    // records. Ann agrees with record 1 and is linked; Bobby meets Bob under number 2 and is
    // dropped; number 7 has no counterpart and is dropped too.
    auto copiedGroup = make<FaxGroup>(4, "Team");
    copiedGroup->members().insert(make<FaxAddress>(1, "Ann", "111"));    // equal to ann
    copiedGroup->members().insert(make<FaxAddress>(2, "Bobby", "222"));  // number taken by another
    copiedGroup->members().insert(make<FaxAddress>(7, "Cy", "333"));     // not in the data
    const auto archive = mrvArchiveRecords({copiedGroup});

    const auto pasted = controller.pasteRecordsFromArchive_drop_andType(archive, 0, 2);
    ASSERT_TRUE(pasted);
    // Members are not pasted as records of their own; the archive yields the group alone.
    ASSERT_EQ(pasted->size(), 1u);
    auto group = std::dynamic_pointer_cast<FaxGroup>(pasted->front());
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->members().sameRecords(MRVRecordSet{ann}));
}

// UTF-16 offsets ICU allows a cut at.
bool isGraphemeBoundary(const std::string& text, std::size_t units) {
    // ICU counts positions in UTF-16 units, so a caller holding a UTF-8 byte length must convert
    // it first.
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    it->setText(unicode);
    return U_SUCCESS(status) && it->isBoundary(static_cast<int32_t>(units));
}

TEST_F(DataController, PastedPCFaxRecordsGetCopyNames) {
    allocateFromLargest(false);
    controller.currentData().myFaxAddrs() = {make<MyFax>(1, "Old", "1")};
    std::vector<Pointer> pasted = {make<MyFax>(9, "Kim", "2"), make<MyFax>(9, "Kim", "3"),
                                   make<FaxAddress>(9, "Kim", "4")};
    // Records must enter their pools one at a time, because each result depends on the ones
    // before. The first Kim takes number 2 and "Copy of Kim"; the second then finds both taken and
    // gets 3 and "Copy (1) of Kim". The device fax record goes to its own empty pool and gets 1.
    controller.getRecordsFromArray_renumber_rename(pasted, true, true);
    EXPECT_EQ(pasted[0]->name(), "Copy of Kim");
    EXPECT_EQ(pasted[1]->name(), "Copy (1) of Kim");
    EXPECT_EQ(pasted[2]->name(), "Kim") << "device records keep their names";
    EXPECT_EQ(pasted[0]->number(), 2);
    EXPECT_EQ(pasted[1]->number(), 3);
    EXPECT_EQ(pasted[2]->number(), 1);
    // Pasting marks the record as changed, so the change checks will notice the new data.
    EXPECT_EQ(pasted[1]->changeCount(), 1);
    EXPECT_EQ(controller.currentData().myFaxAddrs().size(), 3u);
    EXPECT_EQ(controller.currentData().deviceFaxAddrs().size(), 1u);

    // A 40-byte name: the copy name is cut to 32 bytes, never inside a character.
    const std::string name = "a" + [] {
        std::string s;
        // An "e" with a combining accent takes 3 bytes but is one character to the reader, so the
        // name has 1 + 13 * 3 = 40 bytes.
        for (int i = 0; i < 13; ++i) s += "e\u0301";
        return s;
    }();
    ASSERT_EQ(name.size(), 40u);
    std::vector<Pointer> longOne = {make<MyFax>(1, name, "5")};
    controller.getRecordsFromArray_renumber_rename(longOne, false, true);
    const std::string cut = *longOne[0]->name();
    const std::string candidate = "Copy of " + name;
    EXPECT_LE(cut.size(), 32u);
    EXPECT_EQ(candidate.compare(0, cut.size(), cut), 0);
    // The cut falls after 8 + 1 + 7 * 3 = 30 bytes, which is 23 UTF-16 units. An eighth accented
    // letter would need 33 bytes, and filling up to 32 would separate a letter from its accent.
    EXPECT_TRUE(isGraphemeBoundary(candidate, platform::text::utf16Length(cut))) << cut;
    EXPECT_EQ(cut.size(), 30u) << "the next character would not fit";

    // The counter stays when a long name is cut, so the search ends at a free name.
    std::vector<Pointer> again = {make<MyFax>(1, name, "6"), make<MyFax>(1, name, "7")};
    controller.getRecordsFromArray_renumber_rename(again, false, true);
    // rfind with start position 0 tests just the beginning of the string. The counter stands
    // before the name, so shortening the end leaves the candidates distinct.
    EXPECT_EQ(again[0]->name()->rfind("Copy (1) of ", 0), 0u);
    EXPECT_EQ(again[1]->name()->rfind("Copy (2) of ", 0), 0u);
}

TEST_F(DataController, MalformedArchivesGiveNothing) {
    const auto list = mrvArchiveRecords({make<FaxAddress>(1, "A", "1")});
    // An intact list is accepted first, so the refusals below come from the damage and not from
    // the way the archives are made.
    ASSERT_TRUE(controller.pasteRecordsFromArchive_drop_andType(list, 0, 2));

    const MRVForeignArchiveObject foreign("NSColor",
                                          [](auto& coder) { coder.encodeInt_forKey(1, "r"); });
    // The root is a proper list, but its element is not an address record.
    const auto foreignList = platform::archive::KeyedArchiver::archivedDataWithRootObject(
        platform::archive::ArchivableList{std::make_shared<MRVForeignArchiveObject>(foreign)});
    // The record is valid, but it is the root itself instead of being inside a list.
    const auto single = platform::archive::KeyedArchiver::archivedDataWithRootObject(
        *make<FaxAddress>(1, "A", "1"));
    const std::vector<std::uint8_t> cutFile(list.begin(), list.begin() + list.size() / 2);
    const std::vector<std::uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2};
    // Bad data must give no result rather than an empty list or a partial one, and the half-length
    // copy checks that a truncated archive is not read as far as it goes.
    for (const auto* data : {&foreignList, &single, &cutFile, &garbage}) {
        EXPECT_FALSE(controller.pasteRecordsFromArchive_drop_andType(*data, 0, 16));
    }
    EXPECT_FALSE(controller.pasteRecordsFromArchive_drop_andType(std::nullopt, 0, 16));
}

}  // namespace
