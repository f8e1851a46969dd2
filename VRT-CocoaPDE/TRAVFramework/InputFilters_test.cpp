// The input filters, checked against the grapheme clusters of python3's regex module (\X) as an
// outside oracle of composed character sequences.
#include "VRT-CocoaPDE/TRAVFramework/InputFilters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/spawn/ChildProcess.h"
#include "platform/text/Text.h"

namespace trav {
namespace {

// Builds a filter with only the character ranges set; the byte filter and message key stay zero.
// It takes at most 20 ranges, the size of the record's table.
TextEditFilterData filterOf(std::vector<std::pair<int, int>> ranges) {
    TextEditFilterData filter{};
    filter.characterFilter.count = static_cast<std::int32_t>(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        filter.characterFilter.ranges[i][0] = ranges[i].first;
        filter.characterFilter.ranges[i][1] = ranges[i].second;
    }
    return filter;
}

// For each text, the UTF-16 length of each of its grapheme clusters.
std::vector<std::vector<std::size_t>> clustersByPython(const std::vector<std::string>& texts) {
    // The script prints one line for each argument, holding the cluster sizes. Encoding to UTF-16
    // and halving the byte count gives units, so U+1F600 counts as 2, matching the C++ strings.
    std::vector<std::string> args = {"-c",
                                     "import regex,sys\n"
                                     "for t in sys.argv[1:]:\n"
                                     "    print(' '.join(str(len(c.encode('utf-16-le'))//2) for c "
                                     "in regex.findall(r'\\X',t)))\n"};
    args.insert(args.end(), texts.begin(), texts.end());
    // MFP_PYTHON3 must name an interpreter that has the regex module installed; the tests that use
    // the oracle depend on it.
    const auto ran = platform::spawn::runCapturingOutput(std::getenv("MFP_PYTHON3"), args,
                                                         std::chrono::seconds(30), 1 << 16);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // the callers then stop on a wrong number of lines.
    EXPECT_EQ(ran.exitStatus, 0) << ran.output;
    std::vector<std::vector<std::size_t>> clusters;
    std::istringstream lines(ran.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream sizes(line);
        // Added before any size is read, so the blank line of an empty text still gives an empty
        // entry and the results stay aligned with `texts`.
        clusters.emplace_back();
        for (std::size_t size; sizes >> size;) clusters.back().push_back(size);
    }
    return clusters;
}

// The filter's rule applied to the oracle's clusters.
bool acceptedByRule(const std::u16string& units, const std::vector<std::size_t>& clusters,
                    const TextEditFilterData& filter) {
    // Written out again instead of calling the filter code, so that a mistake there is not
    // repeated in the expected result.
    const auto inRange = [&](char16_t unit) {
        for (int i = 0; i < filter.characterFilter.count; ++i) {
            if (unit >= filter.characterFilter.ranges[i][0] &&
                unit <= filter.characterFilter.ranges[i][1]) {
                return true;
            }
        }
        return false;
    };
    std::size_t at = 0;
    for (const std::size_t size : clusters) {
        const std::u16string_view cluster = std::u16string_view(units).substr(at, size);
        // Advanced before the checks because the `continue` below would otherwise skip it and the
        // next cluster would start at the wrong unit.
        at += size;
        if (size == 1 && inRange(cluster[0])) continue;
        // A single unit arriving here was out of range; a longer cluster is refused unless it ends
        // in one of the two sound marks.
        if (size == 1 || (cluster.back() != 0xFF9E && cluster.back() != 0xFF9F)) return false;
        for (std::size_t i = 0; i + 1 < size; ++i) {
            if (!inRange(cluster[i])) return false;
        }
    }
    return true;
}

// The cases separate range membership from the sequence rule. "e" with a combining acute is
// refused though both units are in range, since the cluster of two does not end in a sound mark;
// the surrogate pair fails for the same reason.
TEST(InputFilters, ValidateInputWalksComposedSequencesAsTheOracleGroupsThem) {
    const std::vector<std::pair<int, int>> katakanaLetters = {{0xFF66, 0xFF9D}};
    const std::vector<std::pair<int, int>> latinAndMarks = {{0x20, 0x7E}, {0x300, 0x36F}};
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<int, int>> ranges;
        bool accepted;
    } const cases[] = {
        {"ka + voiced mark, mark out of range", "\uFF76\uFF9E", katakanaLetters, true},
        {"ha + semi-voiced mark", "\uFF8A\uFF9F", katakanaLetters, true},
        {"letter out of range + voiced mark", "\uFF76\uFF9E", {{0x20, 0x7E}}, false},
        {"plain katakana letters", "\uFF71\uFF72", katakanaLetters, true},
        {"e + combining acute, both in range", "e\u0301", latinAndMarks, false},
        {"surrogate pair, every unit in range", "\U0001F600", {{0, 0xFFFF}}, false},
        {"ASCII in range", "abc", {{0x61, 0x7A}}, true},
        {"one letter out of range", "aBc", {{0x61, 0x7A}}, false},
        {"no range, non-empty", "a", {}, false},
        {"no range, empty", "", {}, true},
    };
    std::vector<std::string> texts;
    for (const Case& c : cases) texts.push_back(c.text);
    const auto clusters = clustersByPython(texts);
    // Later code indexes `clusters` by case number, so a short oracle answer must stop the test
    // here.
    ASSERT_EQ(clusters.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TextEditFilterData filter = filterOf(c.ranges);
        // Checks the table's own expectation against the oracle first, so a failure tells a wrong
        // case apart from a wrong validateInput.
        EXPECT_EQ(acceptedByRule(platform::text::utf16FromUtf8(c.text), clusters[i], filter),
                  c.accepted)
            << c.what;
        EXPECT_EQ(validateInput(c.text, filter), c.accepted) << c.what;
    }
}

// Tries every location from 0 to the text's end. The oracle's sizes are summed into bounds: the
// two katakana pairs have sizes 2 and 2, giving 0, 2, 4, so locations 1 and 3 must move to 2 and
// 4.
TEST(InputFilters, OldLocationIsTheStartOrTheEndOfTheOraclesSequence) {
    const std::vector<std::string> texts = {"xe\u0301y", "\uFF76\uFF9E\uFF8A\uFF9F", "a\U0001F600b",
                                            ""};
    const auto clusters = clustersByPython(texts);
    ASSERT_EQ(clusters.size(), texts.size());
    for (std::size_t t = 0; t < texts.size(); ++t) {
        std::vector<std::size_t> bounds = {0};
        for (const std::size_t size : clusters[t]) bounds.push_back(bounds.back() + size);
        for (std::size_t location = 0; location <= bounds.back(); ++location) {
            std::size_t expected = location;
            // Finds the first bound at or after the location; one exists because the locations
            // stop at the last bound. The empty text has the single bound 0 and is tried at 0
            // only.
            for (const std::size_t bound : bounds) {
                if (bound >= location) {
                    expected = bound;
                    break;
                }
            }
            EXPECT_EQ(getOldLocationlength(texts[t], static_cast<int>(location)),
                      static_cast<int>(expected))
                << texts[t] << " at " << location;
        }
    }
    // Inside "e" + acute (units 1 and 2) the sequence's end; at its start the start.
    EXPECT_EQ(getOldLocationlength("xe\u0301y", 2), 3);
    EXPECT_EQ(getOldLocationlength("xe\u0301y", 1), 1);
    EXPECT_EQ(getOldLocationlength("xe\u0301y", 0), 0);
}

// Covers the checks that work unit by unit and need no oracle. Tab and the no-break space U+00A0
// do not count as spaces.
TEST(InputFilters, SpacesUnitsAndWordChecks) {
    struct SpaceCase {
        std::string text;
        bool allSpace;
    } const spaces[] = {
        {"", true},    {"\u3000\u3000", true}, {" \u3000 ", true},
        {"\t", false}, {" a", false},          {"\u00A0", false},
    };
    for (const SpaceCase& c : spaces) EXPECT_EQ(IsAllSpace(c.text), c.allSpace) << c.text;

    const TextEditFilterData latin1 = filterOf({{0x20, 0xFF}});
    EXPECT_TRUE(validateInputForUTF8("", latin1));
    // The composed U+00E9 fits in 0x20 to 0xFF, whereas the decomposed form in the next check
    // brings U+0301, which does not.
    EXPECT_TRUE(validateInputForUTF8("caf\u00E9", latin1));
    EXPECT_FALSE(validateInputForUTF8("cafe\u0301", latin1));
    EXPECT_FALSE(validateInputForUTF8("a", filterOf({})));

    const UniChar unit = 0x41;
    EXPECT_TRUE(ISWordValid(&unit, latin1.characterFilter));
    EXPECT_FALSE(ISWordValid(nullptr, latin1.characterFilter));
    // The space check accepts whatever its filter lists; 0x41 fails because this filter holds 0x20
    // alone.
    EXPECT_FALSE(ISWordSpace(&unit, filterOf({{0x20, 0x20}}).characterFilter));
    // A count beyond the record's 20 ranges reads only those.
    TextEditFilterData overfull = filterOf({{0x41, 0x41}});
    overfull.characterFilter.count = 1000;
    EXPECT_TRUE(ISWordValid(&unit, overfull.characterFilter));
}

}  // namespace
}  // namespace trav
