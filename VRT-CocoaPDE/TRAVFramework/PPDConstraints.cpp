// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"

#include <cups/ppd.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace trav {
namespace {

// The position counter of the constraint walk is 16 bits wide.
constexpr int kMaxConstraints = 65535;

// Stops at the terminator or at the end of the array, so a completely filled field is not read
// past. The view points into the PPD and is valid only as long as that is.
template <std::size_t N>
std::string_view field(const char (&text)[N]) {
    return std::string_view(text, strnlen(text, N));
}

// Sizes are compared first, so strncasecmp stays inside both views, which need not be terminated.
bool sameCaseless(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The pointer serves the walk in progress; the two indices are what goes into the table.
struct OptionAt {
    const ppd_option_t* option;
    std::uint16_t group, index;
};

// Every top-level option of that keyword (without regard to case), in PPD order; with `first`
// only the first. Indices past 16 bits cannot be stored and are not looked at.
std::vector<OptionAt> optionsNamed(const ppd_file_t* ppd, std::string_view keyword, bool first) {
    std::vector<OptionAt> found;
    // 65536 groups give 65535 as the last index, the largest the 16-bit cast below can hold.
    // Options and choices are capped in the same way.
    const int groups = std::min(ppd->num_groups, 0xFFFF + 1);
    for (int g = 0; g < groups; ++g) {
        const ppd_group_t& group = ppd->groups[g];
        const int options = std::min(group.num_options, 0xFFFF + 1);
        for (int o = 0; o < options; ++o) {
            if (!sameCaseless(field(group.options[o].keyword), keyword)) continue;
            found.push_back(
                {&group.options[o], static_cast<std::uint16_t>(g), static_cast<std::uint16_t>(o)});
            if (first) return found;
        }
    }
    return found;
}

// The first match without regard to case, or -1, which callers must drop before valueOf makes the
// index unsigned.
int choiceNamed(const ppd_option_t* option, std::string_view choice) {
    const int choices = std::min(option->num_choices, 0xFFFF + 1);
    for (int c = 0; c < choices; ++c) {
        if (sameCaseless(field(option->choices[c].choice), choice)) return c;
    }
    return -1;
}

// Index 0 never is; of the rest, all but None, Off and False.
bool isOnChoice(const ppd_option_t* option, int index) {
    if (index < 1) return false;
    const std::string_view choice = field(option->choices[index].choice);
    return !sameCaseless(choice, "None") && !sameCaseless(choice, "Off") &&
           !sameCaseless(choice, "False");
}

// The choices that count when a constraint names an option but no choice. For Auto, None, Left,
// Right the result is 2 and 3: index 0 is skipped whatever its name, and None by its name.
std::vector<int> onChoices(const ppd_option_t* option) {
    std::vector<int> on;
    const int choices = std::min(option->num_choices, 0xFFFF + 1);
    for (int c = 1; c < choices; ++c) {
        if (isOnChoice(option, c)) on.push_back(c);
    }
    return on;
}

x_constraints valueOf(const OptionAt& at, int choice) {
    return {at.group, at.index, static_cast<std::uint16_t>(choice)};
}

// Gives keys such as "ZRLetters:def", in exactly the spelling passed in.
std::string keyOf(std::string_view option, std::string_view choice) {
    std::string key(option);
    key += ':';
    key += choice;
    return key;
}

const ppd_const_t* constraintAt(const ppd_file_t* ppd, int index) {
    if (ppd == nullptr || ppd->consts == nullptr || index < 0 || index >= ppd->num_consts) {
        return nullptr;
    }
    return &ppd->consts[index];
}

// The forbidding choice of a rule with C1: the first option named O1 that has a choice C1.
std::optional<x_constraints> firstChoiceValue(const ppd_file_t* ppd, const ppd_const_t& c) {
    // All options of that name are tried, since the first may lack the choice that a later one
    // has.
    for (const OptionAt& at : optionsNamed(ppd, field(c.option1), false)) {
        const int choice = choiceNamed(at.option, field(c.choice1));
        if (choice >= 0) return valueOf(at, choice);
    }
    return std::nullopt;
}

// Running out of memory ends the rule; what it added stays.
template <class Rule>
int addGuarded(ppd_file_s* ppd, ConstraintMultimap* table, int index, Rule&& rule) {
    // A null PPD, a null table or a bad index ends here, so the rules use all three without
    // checks. The result is 0 in every case and does not tell whether anything was added.
    const ppd_const_t* c = constraintAt(ppd, index);
    if (c == nullptr || table == nullptr) return 0;
    try {
        rule(*c);
    } catch (...) {
    }
    return 0;
}

int addByRule(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    const ppd_const_t* c = constraintAt(ppd, index);
    if (c == nullptr) return 0;
    // An empty choice field means the constraint names the option alone. Option A with choice x
    // against option B without a choice goes to xConst2Hash_O1C1O2.
    const bool first = c->choice1[0] != '\0', second = c->choice2[0] != '\0';
    if (first && second) return xConst2Hash_O1C1O2C2(ppd, table, index);
    if (first) return xConst2Hash_O1C1O2(ppd, table, index);
    if (second) return xConst2Hash_O1O2C2(ppd, table, index);
    return xConst2Hash_O1O2(ppd, table, index);
}

}  // namespace

// Adds at most one entry: the second option's choice is the key, the first's the value that
// forbids it. The reverse direction is not added. The second pair is not looked up in the PPD, so
// the key has the constraint's own spelling.
int xConst2Hash_O1C1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return addGuarded(ppd, table, index, [&](const ppd_const_t& c) {
        if (const auto value = firstChoiceValue(ppd, c)) {
            table->insert(keyOf(field(c.option2), field(c.choice2)), *value);
        }
    });
}

// Stores the same forbidding value under one key for each on-choice of the second option. If that
// has None, Left and Right, Left and Right get an entry each. The keys take the PPD option's
// spelling, not the constraint's.
int xConst2Hash_O1C1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return addGuarded(ppd, table, index, [&](const ppd_const_t& c) {
        const auto value = firstChoiceValue(ppd, c);
        if (!value) return;
        for (const OptionAt& at : optionsNamed(ppd, field(c.option2), true)) {
            for (int choice : onChoices(at.option)) {
                table->insert(
                    keyOf(field(at.option->keyword), field(at.option->choices[choice].choice)),
                    *value);
            }
        }
    });
}

// The mirror case: one key receives a value for each on-choice of the first option, so any one of
// them being marked forbids the second choice.
int xConst2Hash_O1O2C2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return addGuarded(ppd, table, index, [&](const ppd_const_t& c) {
        const std::string key = keyOf(field(c.option2), field(c.choice2));
        for (const OptionAt& at : optionsNamed(ppd, field(c.option1), true)) {
            for (int choice : onChoices(at.option)) table->insert(key, valueOf(at, choice));
        }
    });
}

// Pairs each on-choice of the first option with each of the second: two against three give six
// entries. Unlike the rules that take only the first option of a name without a choice, this one
// covers all options of either name.
int xConst2Hash_O1O2(ppd_file_s* ppd, ConstraintMultimap* table, int index) {
    return addGuarded(ppd, table, index, [&](const ppd_const_t& c) {
        std::vector<x_constraints> forbidding;
        for (const OptionAt& at : optionsNamed(ppd, field(c.option1), false)) {
            for (int choice : onChoices(at.option)) forbidding.push_back(valueOf(at, choice));
        }
        if (forbidding.empty()) return;
        for (const OptionAt& at : optionsNamed(ppd, field(c.option2), false)) {
            for (int choice : onChoices(at.option)) {
                const std::string key =
                    keyOf(field(at.option->keyword), field(at.option->choices[choice].choice));
                for (const x_constraints& value : forbidding) table->insert(key, value);
            }
        }
    });
}

int SetXppdForKeywords(ppd_file_s* ppd, ConstraintMultimap* table,
                       std::span<const std::string> keywords) {
    if (ppd == nullptr || table == nullptr || ppd->consts == nullptr) return 0;
    // Constraints from position 65535 onwards are not looked at.
    const int count = std::min(ppd->num_consts, kMaxConstraints);
    for (int i = 0; i < count; ++i) {
        const ppd_const_t& c = ppd->consts[i];
        const auto listed = [&](std::string_view option) {
            return std::find(keywords.begin(), keywords.end(), option) != keywords.end();
        };
        // One test for both sides, so a constraint with both options listed is added once.
        // Matching is case-sensitive here, although the rules then look the options up without
        // regard to case.
        if (listed(field(c.option1)) || listed(field(c.option2))) addByRule(ppd, table, i);
    }
    return 0;
}

namespace {

// The option and choice an entry's indices designate in this PPD; none past its groups,
// options or choices.
std::optional<std::pair<const ppd_option_t*, const ppd_choice_t*>> designated(
    const ppd_file_s* ppd, const x_constraints& value) {
    // Each index is checked before it is used to reach the next level. The returned pointers lead
    // into the PPD.
    if (value.groupIndex >= ppd->num_groups) return std::nullopt;
    const ppd_group_t& group = ppd->groups[value.groupIndex];
    if (value.optionIndex >= group.num_options) return std::nullopt;
    const ppd_option_t& named = group.options[value.optionIndex];
    if (value.choiceIndex >= named.num_choices) return std::nullopt;
    return std::pair{&named, &named.choices[value.choiceIndex]};
}

}  // namespace

bool IsPPDChoiceConflicted(ppd_file_s* ppd, const ConstraintMultimap* table,
                           std::string_view option, std::string_view choice) {
    if (ppd == nullptr || table == nullptr || ppd->groups == nullptr) return false;
    // Marks are read at the time of the call, so the answer follows ppdMarkOption without the
    // table being filled again. An entry of group 1, option 0, choice 1 forbids its key only while
    // that choice is marked.
    return table->anyValue(option, choice, [&](const x_constraints& value) {
        const auto at = designated(ppd, value);
        return at && at->second->marked != 0;
    });
}

bool IsChoiceListedUnderKey(ppd_file_s* ppd, const ConstraintMultimap* table, std::string_view key,
                            std::string_view option, std::string_view choice) {
    // The first colon splits the key, so "A:b:c" means option A with choice "b:c". A key without a
    // colon is never found.
    const auto colon = key.find(':');
    if (ppd == nullptr || table == nullptr || ppd->groups == nullptr ||
        colon == std::string_view::npos) {
        return false;
    }
    return table->anyValue(
        key.substr(0, colon), key.substr(colon + 1), [&](const x_constraints& value) {
            // Marks play no part here, and both names must match the PPD's spelling exactly.
            const auto at = designated(ppd, value);
            return at && option == at->first->keyword && choice == at->second->choice;
        });
}

}  // namespace trav
