/*
 * Checks the record comparison through its public template, one small array pair at a time.
 * Python's unicodedata supplies composed and decomposed forms of the same text, so the expected
 * result for canonical equivalence does not rest on the string library under test. The group rules
 * are written once as a template and run for the three group types. For the other records, a base
 * record is copied and changed in one field per step, so that a field missing from the comparison
 * shows up by itself.
 */
#include "Listernak/DeviceAccess/LSTKDataEquality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "platform/cf/testing/CFTestSupport.h"

namespace {

using lstktest::FaxRecord;
using lstktest::SetText;

// The text in Unicode normalization form `form`, as Python's unicodedata gives it.
std::u16string Normalized(const std::string& form, const std::string& utf8) {
    const std::string python = std::getenv("MFP_PYTHON3");
    // The text travels through standard input, so only the form name becomes part of the shell
    // command and the text needs no quoting.
    const std::string out = cftest::run(
        python + " -c \"import sys, unicodedata; sys.stdout.write(unicodedata.normalize('" + form +
            "', sys.stdin.read()))\" < /dev/stdin",
        &utf8);
    const auto string = cftest::str(out);
    // The length counts UTF-16 units, not characters. The buffer gets its full size first, because
    // CFStringGetCharacters fills the caller's memory and cannot grow it.
    std::u16string units(static_cast<std::size_t>(CFStringGetLength(string.get())), u'\0');
    CFStringGetCharacters(string.get(), CFRangeMake(0, CFStringGetLength(string.get())),
                          reinterpret_cast<UniChar*>(units.data()));
    return units;
}

TEST(LSTKDataEquality, FaxArrays) {
    // This form has 11 units and the decomposed one 13, as each of the two accented letters splits
    // into a base letter and a combining mark.
    const std::u16string composed = Normalized("NFC", "Ren\xc3\xa9 M\xc3\xbcller");
    const std::u16string decomposed = Normalized("NFD", "Ren\xc3\xa9 M\xc3\xbcller");
    ASSERT_NE(composed, decomposed);  // the oracle really gave two forms
    const tag_LSTK_FAX ann = FaxRecord(1, u"Ann", u"0301234");
    const tag_LSTK_FAX bob = FaxRecord(2, u"Bob", u"0305678");
    // Differs from its source in the flag alone, so the table row using it can only fail over that
    // field.
    tag_LSTK_FAX annFlagged = ann;
    annFlagged.flag = 1;
    tag_LSTK_FAX annRenumbered = ann;
    annRenumbered.id = 3;
    using Faxes = std::vector<tag_LSTK_FAX>;
    const struct {
        const char* name;
        Faxes a, b;
        bool equal;
    } cases[] = {
        {"same records", {ann, bob}, {ann, bob}, true},
        {"order matters", {ann, bob}, {bob, ann}, false},
        {"count matters", {ann, bob}, {ann}, false},
        {"both empty", {}, {}, true},
        {"flag is not compared", {ann}, {annFlagged}, true},
        {"id is compared", {ann}, {annRenumbered}, false},
        {"case is kept", {FaxRecord(1, u"Abc", u"1")}, {FaxRecord(1, u"abc", u"1")}, false},
        {"composed and decomposed",
         {FaxRecord(1, composed, u"1")},
         {FaxRecord(1, decomposed, u"1")},
         true},
        {"number compared", {FaxRecord(1, u"A", u"1")}, {FaxRecord(1, u"A", u"2")}, false},
    };
    // The row's name goes into the failure message, since all rows share this one line.
    for (const auto& c : cases) EXPECT_EQ(Lstk::IsEqual(c.a, c.b), c.equal) << c.name;
}

TEST(LSTKDataEquality, UnterminatedTextsAreReadToTheirArraysEnd) {
    tag_LSTK_FAX full = FaxRecord(1, u"", u"1");
    // Overwrites the whole array, terminator included, so the length search has to stop at the
    // array's end.
    std::fill(std::begin(full.name), std::end(full.name), u'x');
    tag_LSTK_FAX other = full;
    // The names agree in their first 32 units, so the unequal result below shows that the unit at
    // index 32 is still read.
    other.name[32] = u'y';
    // One record per array, so that reading past the name would leave the heap block.
    EXPECT_TRUE(Lstk::IsEqual(std::vector{full}, std::vector{full}));
    EXPECT_FALSE(Lstk::IsEqual(std::vector{full}, std::vector{other}));
}

// Copies all N ids whatever the count says, which lets a test place ids behind the count or claim
// more than are there. N must not exceed the group's capacity.
template <class Group, std::size_t N>
Group MakeGroup(std::uint16_t count, const std::uint16_t (&ids)[N]) {
    // Value-initialized, so fields not set here are zero and cannot make two groups differ by
    // chance.
    Group group{};
    group.id = 4;
    SetText(group.name, u"Team");
    group.memberCount = count;
    std::copy(std::begin(ids), std::end(ids), std::begin(group.memberIds));
    return group;
}

// Member order does not count, repeated ids do, and a count above the capacity compares the
// capacity's ids only (the groups sit alone in their heap blocks, so an over-read shows).
template <class Group>
void ExpectGroupRules() {
    // Taken from the type itself, so the same rules run at each group's own capacity. The operand
    // of sizeof is not evaluated, so no group is built.
    constexpr std::size_t kCapacity = sizeof(Group{}.memberIds) / sizeof(std::uint16_t);
    std::uint16_t ascending[kCapacity];
    std::uint16_t descending[kCapacity];
    for (std::size_t i = 0; i < kCapacity; ++i) {
        // For a capacity of 30 this gives 1 to 30, and the other array 30 down to 1: the same ids
        // in opposite order.
        ascending[i] = static_cast<std::uint16_t>(i + 1);
        descending[i] = static_cast<std::uint16_t>(kCapacity - i);
    }
    const auto same = [](const Group& a, const Group& b) {
        return Lstk::IsEqual(std::vector{a}, std::vector{b});
    };
    // For a capacity of 30 this is 80, a count that claims 50 ids more than the array holds.
    const std::uint16_t over = static_cast<std::uint16_t>(kCapacity + 50);
    EXPECT_TRUE(
        same(MakeGroup<Group>(kCapacity, ascending), MakeGroup<Group>(kCapacity, descending)));
    EXPECT_TRUE(same(MakeGroup<Group>(over, ascending), MakeGroup<Group>(over, descending)));
    // The ids read are the same on both sides, yet the groups differ, since the counts are
    // compared before they are cut to the capacity.
    EXPECT_FALSE(same(MakeGroup<Group>(over, ascending),
                      MakeGroup<Group>(static_cast<std::uint16_t>(kCapacity), ascending)));
    std::uint16_t repeated[kCapacity];
    std::copy(std::begin(ascending), std::end(ascending), std::begin(repeated));
    // The list now begins 1, 1, 3 instead of 1, 2, 3, so the sorted lists part at index 1.
    repeated[1] = repeated[0];
    EXPECT_FALSE(same(MakeGroup<Group>(over, ascending), MakeGroup<Group>(over, repeated)));
    // Ids past the count are not members.
    std::uint16_t tail[kCapacity];
    std::copy(std::begin(ascending), std::end(ascending), std::begin(tail));
    // Changes the last id, which a count of 2 leaves out of the comparison.
    tail[kCapacity - 1] = 999;
    EXPECT_TRUE(same(MakeGroup<Group>(2, ascending), MakeGroup<Group>(2, tail)));
    Group renamed = MakeGroup<Group>(2, ascending);
    SetText(renamed.name, u"team");
    EXPECT_FALSE(same(MakeGroup<Group>(2, ascending), renamed));
}

TEST(LSTKDataEquality, GroupMembers) {
    ExpectGroupRules<tag_LSTK_FAX_GROUP>();
    ExpectGroupRules<tag_LSTK_EMAIL_GROUP>();
    ExpectGroupRules<tag_LSTK_MYFAX_GROUP>();
    // The remaining 28 ids are zero. MakeGroup copies them too, but with a count of 2 they are not
    // compared.
    std::uint16_t ids[30] = {1, 2};
    tag_LSTK_MYFAX_GROUP later = MakeGroup<tag_LSTK_MYFAX_GROUP>(2, ids);
    // Of the three group comparisons only the PC-fax one includes the time stamp, so this check
    // stands outside the shared rules.
    later.timestamp = 1700000000;
    EXPECT_FALSE(
        Lstk::IsEqual(std::vector{MakeGroup<tag_LSTK_MYFAX_GROUP>(2, ids)}, std::vector{later}));
}

TEST(LSTKDataEquality, PCFaxEntriesEMailAndServers) {
    tag_LSTK_MYFAX entry{};
    entry.id = 1;
    SetText(entry.name, u"Ann");
    SetText(entry.faxNumber, u"0301234");
    entry.timestamp = 1700000000;
    // One field per change. The id, name and fax number of this record type are not covered by
    // this list.
    const std::vector<std::function<void(tag_LSTK_MYFAX&)>> entryChanges = {
        [](auto& r) { SetText(r.company, u"Korvalen"); },
        [](auto& r) { SetText(r.note, u"n"); },
        [](auto& r) { r.timestamp += 1; },
        [](auto& r) { SetText(r.reserved, u"r"); },
    };
    tag_LSTK_MYFAX otherMode = entry;
    otherMode.commMode = 3;
    EXPECT_TRUE(Lstk::IsEqual(std::vector{entry}, std::vector{otherMode}));
    for (const auto& change : entryChanges) {
        // A fresh copy for each change; otherwise the first difference would stay and hide a later
        // field that is not compared.
        tag_LSTK_MYFAX changed = entry;
        change(changed);
        EXPECT_FALSE(Lstk::IsEqual(std::vector{entry}, std::vector{changed}));
    }

    tag_LSTK_EMAIL mail{};
    SetText(mail.address, u"ann@example.com");
    tag_LSTK_EMAIL otherMail = mail;
    // Only the first letter's case differs, so this holds the address to the same case rule as
    // names.
    SetText(otherMail.address, u"Ann@example.com");
    EXPECT_TRUE(Lstk::IsEqual(std::vector{mail}, std::vector{mail}));
    EXPECT_FALSE(Lstk::IsEqual(std::vector{mail}, std::vector{otherMail}));

    tag_LSTK_SERVERADDRESS server{};
    server.port = 21;
    // The composed form, 4 units long. The last change below puts in the decomposed form of 5
    // units, which a text field would accept as equal but the password must not.
    SetText(server.password, Normalized("NFC", "p\xc3\xa4ss"));
    const std::vector<std::function<void(tag_LSTK_SERVERADDRESS&)>> serverChanges = {
        [](auto& r) { SetText(r.name, u"s"); },
        [](auto& r) { SetText(r.address, u"192.0.2.1"); },
        [](auto& r) { r.type = 1; },
        [](auto& r) { r.port = 445; },
        [](auto& r) { SetText(r.loginName, u"u"); },
        [](auto& r) { SetText(r.pathName, u"/in"); },
        [](auto& r) { SetText(r.shareName, u"scans"); },
        // A password matches unit for unit only.
        [](auto& r) { SetText(r.password, Normalized("NFD", "p\xc3\xa4ss")); },
    };
    EXPECT_TRUE(Lstk::IsEqual(std::vector{server}, std::vector{server}));
    for (const auto& change : serverChanges) {
        tag_LSTK_SERVERADDRESS changed = server;
        change(changed);
        EXPECT_FALSE(Lstk::IsEqual(std::vector{server}, std::vector{changed}));
    }
}

}  // namespace
