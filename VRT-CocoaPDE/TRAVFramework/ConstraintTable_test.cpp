#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <tuple>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/CQuickXPPD.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/testing/PPDFixture.h"

namespace trav {
namespace {

using testing::PPDFixture;
using Entry = std::tuple<std::string, int, int, int>;

// Sorting makes the comparison independent of the order in which forEach visits the table, and
// duplicates stay in. Expected lists must therefore be written in ascending order of key, group,
// option and choice.
std::vector<Entry> entriesOf(const ConstraintMultimap& table) {
    std::vector<Entry> entries;
    table.forEach([&](std::string_view key, const x_constraints& v) {
        entries.emplace_back(std::string(key), v.groupIndex, v.optionIndex, v.choiceIndex);
    });
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The order of choices fixes the indices that the tests expect: the first one gets index 0 and is
// also the default. The list must not be empty, because front() is called on it.
std::string option(const std::string& keyword, const std::vector<std::string>& choices) {
    std::string text =
        "*OpenUI *" + keyword + ": PickOne\n*Default" + keyword + ": " + choices.front() + "\n";
    for (const auto& c : choices) text += "*" + keyword + " " + c + ": \"\"\n";
    return text + "*CloseUI: *" + keyword + "\n";
}

// Group 1 holds A (Off, On1, On2), B (None, X, Y) and ZREngineScreen (Auto, Fine, Off, Smooth);
// ZRColorMode (Color, Black) comes after, so its indices are (1, 3, *).
std::string twoOptionPPD(const std::vector<std::string>& constraints) {
    std::string text = testing::PPDHeader() + "*OpenGroup: G/G\n" +
                       option("A", {"Off", "On1", "On2"}) + option("B", {"None", "X", "Y"}) +
                       option("ZREngineScreen", {"Auto", "Fine", "Off", "Smooth"}) +
                       option("ZRColorMode", {"Color", "Black"}) + "*CloseGroup: G\n";
    // Each constraint brings its own asterisks, so "*A On1 *B X" becomes the line "*UIConstraints:
    // *A On1 *B X".
    for (const auto& c : constraints) text += "*UIConstraints: " + c + "\n";
    return text;
}

const std::vector<std::string> kAll = {"A", "B", "ZREngineScreen", "ZRColorMode"};

TEST(ConstraintMultimap, KeepsDuplicatesAndFindsThemAcrossGrowth) {
    // The hash multiplies by 5 and adds the next byte, so "ab" gives 5 * 97 + 98 = 583. A byte
    // above 0x7F is added as a negative number, which is why "\xff" wraps to all ones.
    EXPECT_EQ(constraintHash{}("ab"), 5u * 'a' + 'b');
    EXPECT_EQ(constraintHash{}("\xff"), static_cast<std::uint64_t>(-1));  // signed bytes
    ConstraintMultimap table(1);
    for (int i = 0; i < 500; ++i) {
        // Fifty keys get ten entries each. O7:C receives the choice indices 7, 57 and so on up to
        // 457; the insert after the loop repeats the 7, which makes 11 entries for that key and
        // 501 in all.
        table.insert("O" + std::to_string(i % 50) + ":C", {1, 2, static_cast<std::uint16_t>(i)});
    }
    table.insert("O7:C", {1, 2, 7});
    EXPECT_EQ(table.size(), 501u);
    EXPECT_GT(table.bucketCount(), 100u);
    int found = 0;
    // The comma expression counts the entry and yields false, so the search does not stop at the
    // first match and visits all 11.
    table.anyValue("O7", "C", [&](const x_constraints&) { return ++found, false; });
    EXPECT_EQ(found, 11);
    EXPECT_FALSE(table.anyValue("O7", "D", [](const x_constraints&) { return true; }));
    // Guards the separator: "O7:" and "C" run together would spell the stored key O7:C, yet they
    // must not match it.
    EXPECT_FALSE(table.anyValue("O7:", "C", [](const x_constraints&) { return true; }));
}

struct RuleCase {
    // Becomes the suffix of the test name, so it must be unique within the suite and made of
    // letters and digits.
    const char* name;
    std::vector<std::string> constraints;
    std::vector<std::string> keywords;
    // Must be in sorted order, since it is compared with the result of entriesOf.
    std::vector<Entry> expected;
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, AddTheirEntries) {
    PPDFixture fixture(twoOptionPPD(GetParam().constraints));
    ASSERT_NE(fixture.ppd(), nullptr);
    ConstraintMultimap table;
    SetXppdForKeywords(fixture.ppd(), &table, GetParam().keywords);
    EXPECT_EQ(entriesOf(table), GetParam().expected);
}

// The key comes from the second option of a rule and the indices from the first. For "*A *B", A's
// On1 and On2 (1 and 2) are each paired with B's X and Y, giving four entries. A side without a
// choice leaves out index 0 and also a later "Off", as ZREngineScreen shows with Fine and Smooth
// alone. A choice that is spelled out may be index 0, as in "*a off *B X".
INSTANTIATE_TEST_SUITE_P(
    Constraints, Rules,
    ::testing::Values(
        RuleCase{"FirstChoiceOnlyTakesOnChoicesPastIndex0",
                 {"*ZRColorMode Black *ZREngineScreen"},
                 kAll,
                 {{"ZREngineScreen:Fine", 1, 3, 1}, {"ZREngineScreen:Smooth", 1, 3, 1}}},
        RuleCase{"NoChoicesTakeEveryPair",
                 {"*A *B"},
                 kAll,
                 {{"B:X", 1, 0, 1}, {"B:X", 1, 0, 2}, {"B:Y", 1, 0, 1}, {"B:Y", 1, 0, 2}}},
        RuleCase{"SecondChoiceOnlyKeepsItsSpelling",
                 {"*a *B y"},
                 kAll,
                 {{"B:y", 1, 0, 1}, {"B:y", 1, 0, 2}}},
        RuleCase{"BothChoicesFindC1AtIndex0WithoutRegardToCase",
                 {"*a off *B X"},
                 {"a"},
                 {{"B:X", 1, 0, 0}}},
        RuleCase{"AMissingFirstChoiceAddsNothing", {"*A Nope *B X", "*A Nope *B"}, kAll, {}},
        RuleCase{"OptionsOutsideTheListAddNothing", {"*A On1 *B X"}, {"ZRColorMode"}, {}},
        RuleCase{"EitherOptionInTheListIsEnough", {"*A On1 *B X"}, {"B"}, {{"B:X", 1, 0, 1}}},
        RuleCase{"ARepeatedLineRepeatsItsEntry",
                 {"*A On2 *B Y", "*A On2 *B Y"},
                 kAll,
                 {{"B:Y", 1, 0, 2}, {"B:Y", 1, 0, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lookup, FollowsTheMarksAndIgnoresIndicesThisPPDLacks) {
    PPDFixture fixture(twoOptionPPD({"*A On1 *B X", "*A On1 *B X"}));
    ASSERT_NE(fixture.ppd(), nullptr);
    ConstraintMultimap table;
    SetXppdForKeywords(fixture.ppd(), &table, kAll);
    // Each of these three entries has one index out of range: the group, the option, then the
    // choice (A has just three). A lookup of B:Y has to check all three before it follows them
    // into the PPD.
    table.insert("B:Y", {9, 0, 0});
    table.insert("B:Y", {1, 9, 0});
    table.insert("B:Y", {1, 0, 9});
    // Marks A's default, Off, so the rule on On1 does not apply until On1 is marked below.
    ppdMarkDefaults(fixture.ppd());
    EXPECT_FALSE(IsPPDChoiceConflicted(fixture.ppd(), &table, "B", "X"));
    ppdMarkOption(fixture.ppd(), "A", "On1");
    EXPECT_TRUE(IsPPDChoiceConflicted(fixture.ppd(), &table, "B", "X"));
    EXPECT_FALSE(IsPPDChoiceConflicted(fixture.ppd(), &table, "b", "X"));  // keys are exact
    EXPECT_FALSE(IsPPDChoiceConflicted(fixture.ppd(), &table, "B", "Y"));
    EXPECT_FALSE(IsPPDChoiceConflicted(fixture.ppd(), nullptr, "B", "X"));
}

// libcups puts a sub-group's options into its group, so the sub-group is built here by hand.
TEST(Lookup, OptionsOfSubGroupsAreNeverReferredTo) {
    PPDFixture fixture(twoOptionPPD({"*B X *A On1", "*A On1 *B X"}));
    ASSERT_NE(fixture.ppd(), nullptr);
    ppd_group_t& group = fixture.ppd()->groups[1];
    ppd_group_t inner{};
    inner.num_options = 1;
    // Points into the original array, so B is shared with it and not copied.
    inner.options = &group.options[1];  // B moves into a sub-group
    const int options = group.num_options;
    // These are shallow copies that still share their choice arrays with the originals. A stays at
    // index 0, so the expected entry keeps option index 0.
    std::vector<ppd_option_t> kept = {group.options[0], group.options[2], group.options[3]};
    ppd_option_t* original = group.options;
    group.options = kept.data();
    group.num_options = 3;
    group.subgroups = &inner;
    group.num_subgroups = 1;
    ConstraintMultimap table;
    SetXppdForKeywords(fixture.ppd(), &table, kAll);
    // The group must get its own array back before the fixture goes, because closing a PPD frees
    // the option arrays, and kept's storage belongs to the vector.
    group.options = original;
    group.num_options = options;
    group.subgroups = nullptr;
    group.num_subgroups = 0;
    // Only the rule that writes O2 and C2 as spelled in the constraint names B.
    EXPECT_EQ(entriesOf(table), (std::vector<Entry>{{"B:X", 1, 0, 1}}));
}

TEST(CacheFile, WritesAndReadsBackTheSameMultiset) {
    PPDFixture fixture(testing::GeneratedPPD(8, 5, 60));
    ASSERT_NE(fixture.ppd(), nullptr);
    const std::vector<std::string> keywords = {"ZROpt1", "ZROpt2", "ZROpt5"};
    ConstraintMultimap built;
    SetXppdForKeywords(fixture.ppd(), &built, keywords);
    ASSERT_FALSE(built.empty());

    // A keyword that matches no option yields a section with a name and no entries, hence the
    // blank line after "First" in the text checked below.
    const std::vector<std::string> none = {"ZRNothing"};
    const x_PDEConstr sections[] = {{"First", &none}, {"Second", &keywords}, {"Ignored", nullptr}};
    ConstraintMultimap scratch;
    CQuickXPPD writer(fixture.ppd(), &scratch, sections, fixture.path().c_str());
    std::stringstream file;
    file << writer;
    // The writer uses the table it is given as working space and leaves it empty.
    EXPECT_TRUE(scratch.empty());
    const std::string text = file.str();
    EXPECT_EQ(text.substr(0, 8), "First\n\nS");
    EXPECT_TRUE(text.ends_with("\n*% Last Edit Date: Jan 01 2015"));

    ConstraintMultimap read;
    CQuickXPPD reader(&read, "Second");
    // str() above consumed nothing, so reading starts at the top of the text and has to pass over
    // "First" to reach "Second".
    file >> reader;
    EXPECT_EQ(entriesOf(read), entriesOf(built));
}

struct ReadCase {
    const char* name;
    std::string file;
    std::vector<Entry> expected;
};

class CacheReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CacheReading, ReadsTheSection) {
    std::istringstream file(GetParam().file);
    ConstraintMultimap table;
    CQuickXPPD reader(&table, "ImageOptionPDETiger");
    file >> reader;
    EXPECT_EQ(entriesOf(table), GetParam().expected);
}

// A section is its name alone on a line, followed by a line of fields that each end in "@": key,
// group, option, choice. In "A:X@one@2x@@B:Y@7@" the fields of A:X read as 0, 2 and 0, and B:Y
// gets 7 and two zeros for the fields that are not there. Both 70000 and -1 become 0xFFFF, not a
// wrapped value that might name a real option.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, CacheReading,
    ::testing::Values(
        ReadCase{"TwoEntriesOnOneLine",
                 "ImageOptionPDETiger\nA:X@1@2@3@B:Y@4@5@6@\n",
                 {{"A:X", 1, 2, 3}, {"B:Y", 4, 5, 6}}},
        ReadCase{"TextAfterTheLastSeparatorIsDropped",
                 "ImageOptionPDETiger\nA:X@1@2@3@tail\n",
                 {{"A:X", 1, 2, 3}}},
        ReadCase{"CarriageReturnHidesTheSection", "ImageOptionPDETiger\r\nA:X@1@2@3@\n", {}},
        ReadCase{"MissingSection", "ImageOptionPDEPanther\nA:X@1@2@3@\n", {}},
        ReadCase{"NonNumericAndMissingFieldsReadAsZero",
                 "ImageOptionPDETiger\nA:X@one@2x@@B:Y@7@\n",
                 {{"A:X", 0, 2, 0}, {"B:Y", 7, 0, 0}}},
        ReadCase{"IndicesNoTableCanHoldNameNothing",
                 "ImageOptionPDETiger\nA:X@70000@-1@3@\n",
                 {{"A:X", 0xFFFF, 0xFFFF, 3}}},
        ReadCase{
            "EmptyKeyAddsNothing", "ImageOptionPDETiger\n@1@2@3@A:X@1@1@1@\n", {{"A:X", 1, 1, 1}}},
        ReadCase{"OnlyTheFirstSectionOfThatName",
                 "X\nImageOptionPDETiger\nA:X@1@2@3@\nImageOptionPDETiger\nB:Y@1@2@3@\n",
                 {{"A:X", 1, 2, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CacheFile, GetOneLineCutsAtTheFirstSeparatorOnly) {
    // The piece before the separator is appended to out, not assigned, so "x" becomes "xa". The
    // separator is removed from the text, and a text without one leaves both strings as they were.
    std::string text = "a@b@", out = "x";
    getoneline(&text, &out, "@");
    EXPECT_EQ(out, "xa");
    EXPECT_EQ(text, "b@");
    text = "plain";
    getoneline(&text, &out, "@");
    EXPECT_EQ(text, "plain");
    EXPECT_EQ(out, "xa");
    getoneline(nullptr, &out, "@");
}

// The two PPDs reach the same answer by different ways: one lacks the attribute, the other has it
// but names a file that does not exist. In both cases the table must stay empty.
TEST(CacheFile, GetXPPDAnswersOneWithoutAttributeOrFile) {
    PPDFixture plain(twoOptionPPD({}));
    PPDFixture named(twoOptionPPD({}) + "*ZRXCDFSetting: \"/nonexistent/cache.cdf\"\n");
    ASSERT_NE(plain.ppd(), nullptr);
    ASSERT_NE(named.ppd(), nullptr);
    ConstraintMultimap table;
    EXPECT_FALSE(CDFKeyExist(plain.ppd(), "ZRXCDFSetting"));
    EXPECT_TRUE(CDFKeyExist(named.ppd(), "ZRXCDFSetting"));
    EXPECT_EQ(GetXPPD(plain.ppd(), &table, "ImageOptionPDE", "ZRXCDFSetting"), 1);
    EXPECT_EQ(GetXPPD(named.ppd(), &table, "ImageOptionPDE", "ZRXCDFSetting"), 1);
    EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace trav
