// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"

#include <cups/ppd.h>

#include <algorithm>
#include <cstring>

#include "VRT-CocoaPDE/TRAVFramework/PPDAttributes.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDConstraints.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDTextEncoding.h"

namespace trav {
namespace {

// Lets the callers pass a null PPD or keyword and treat it like a missing option. The result
// points into the PPD and is valid only while that stays open.
ppd_option_t* optionOf(ppd_file_s* ppd, const char* keyword) {
    return ppd != nullptr && keyword != nullptr ? ppdFindOption(ppd, keyword) : nullptr;
}

// A keyword field of libcups, read no further than its array.
template <std::size_t N>
std::string_view field(const char (&text)[N]) {
    // The bound matters when text fills the whole array and leaves no room for a terminator. The
    // view borrows the PPD's memory, so results that outlive it have to be copied into strings.
    return std::string_view(text, strnlen(text, N));
}

// Compares whole keywords byte by byte, so case counts, and the first of several equal ones wins.
// The option must not be null.
int choiceIndex(const ppd_option_t* option, std::string_view choice) {
    for (int i = 0; i < option->num_choices; ++i) {
        if (field(option->choices[i].choice) == choice) return i;
    }
    return -1;
}

}  // namespace

bool CheckPPDKeyIsExist(ppd_file_s* ppd, const char* keyword) {
    return optionOf(ppd, keyword) != nullptr;
}

int GetPPDKeyOptionCount(ppd_file_s* ppd, const char* keyword) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    return option != nullptr ? std::max(option->num_choices, 0) : 0;
}

void GetValueFromPPDByIndex(ppd_file_s* ppd, const char* keyword, char* out, std::size_t capacity,
                            int index) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    // On these arguments the buffer is not touched, not even terminated, so a caller that reads it
    // regardless has to fill it beforehand.
    if (option == nullptr || out == nullptr || capacity == 0 || index < 0 ||
        index >= option->num_choices) {
        return;
    }
    const std::string_view choice = field(option->choices[index].choice);
    // The shortest of three lengths wins: a 20-byte keyword with capacity 16 gives 15 bytes and
    // the zero, and with capacity 64 all 20.
    const std::size_t length = std::min({choice.size(), std::size_t{40}, capacity - 1});
    std::memcpy(out, choice.data(), length);
    out[length] = '\0';
}

// A result of 0 means either the first choice or no match. GetChoiceIndex tells the two apart when
// the option exists.
int GetIndexFromPPDByKeyword(ppd_option_s* option, const char* choice) {
    if (option == nullptr || choice == nullptr) return 0;
    return std::max(choiceIndex(option, choice), 0);
}

// The result counts in the caller's list, not in the PPD's choices; GetUIDefaultValueFromPPD gives
// the position in the PPD.
int GetValueFromPPD(ppd_file_s* ppd, const char* keyword, std::span<const std::string> texts) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    if (option == nullptr) return -1;
    const std::string_view defaultChoice = field(option->defchoice);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == defaultChoice) return static_cast<int>(i);
    }
    return -1;
}

int GetIndexOfMarkedOptionWithKey(ppd_option_s* option, ppd_file_s* ppd, const char* keyword) {
    if (option == nullptr) return -1;
    const ppd_choice_t* marked =
        ppd != nullptr && keyword != nullptr ? ppdFindMarkedChoice(ppd, keyword) : nullptr;
    // The keyword and the option come in separately, so the marked choice may belong to another
    // option. Subtracting pointers is meaningful only inside one array: a mark at choices + 2
    // gives 2, and one outside falls through to the default.
    if (marked != nullptr && marked >= option->choices &&
        marked < option->choices + option->num_choices) {
        return static_cast<int>(marked - option->choices);
    }
    return choiceIndex(option, field(option->defchoice));
}

// A null option gives nullopt, while an option without choices gives an empty list.
std::optional<std::vector<PDEChoiceTRAVWatermark>> ArrayFromPPDOption(ppd_option_s* option) {
    if (option == nullptr) return std::nullopt;
    std::vector<PDEChoiceTRAVWatermark> choices;
    for (int i = 0; i < option->num_choices; ++i) {
        choices.push_back(PDEChoiceTRAVWatermark::choiceWithChoice(&option->choices[i]));
    }
    return choices;
}

bool InitializeValueFromPPD(ppd_file_s* ppd, const ConstraintMultimap* table, PPDChoiceList* array,
                            const char* keyword) {
    if (CheckPPDKeyIsExist(ppd, keyword)) {
        int count = 0;
        // The local count only satisfies the call. Rows are appended, so a caller that wants a
        // fresh list has to empty it first.
        GetUIListFromPPD(ppd, table, keyword, array, &count);
    }
    return true;
}

// The count is added to, not set, so it has to start at a known number. The result is 0 in every
// case, and callers learn the outcome from the array and the count.
int GetUIListFromPPD(ppd_file_s* ppd, const ConstraintMultimap* table, const char* keyword,
                     PPDChoiceList* array, int* count) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    if (array == nullptr || option == nullptr) return 0;
    try {
        for (int i = 0; i < option->num_choices; ++i) {
            const ppd_choice_t& choice = option->choices[i];
            // The conflict state is stored as text when the row is made; a later change shows only
            // after the rows are built again.
            const bool conflicted =
                IsPPDChoiceConflicted(ppd, table, option->keyword, choice.choice);
            array->push_back({std::string(field(option->keyword)),
                              std::string(field(choice.choice)), DecodePPDText(ppd, choice.text),
                              std::string(conflicted ? kConflictTrue : kConflictFalse)});
            // Counted only after the append succeeded: if the third one throws, a count begun at 0
            // says 2 and two rows are there.
            if (count != nullptr) ++*count;
        }
    } catch (...) {
        // Out of memory: the entries appended so far stay, as the count says.
    }
    return 0;
}

int GetUIDefaultFromPPD(ppd_file_s* ppd, const char* keyword, std::optional<std::string>* out) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    // A missing option overwrites the caller's text with nullopt, so an old default cannot linger.
    // The returned 0 does not tell whether one was found.
    if (out != nullptr) {
        *out =
            option != nullptr ? std::optional<std::string>(field(option->defchoice)) : std::nullopt;
    }
    return 0;
}

// Also -1 when the option exists but its default keyword names none of its choices.
int GetUIDefaultValueFromPPD(ppd_file_s* ppd, const char* keyword) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    return option != nullptr ? choiceIndex(option, field(option->defchoice)) : -1;
}

int GetChoiceIndex(ppd_file_s* ppd, const char* keyword, const char* choice) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    if (option == nullptr || option->num_choices <= 0 || choice == nullptr) return 0;
    const int index = choiceIndex(option, choice);
    // With 4 choices an unknown keyword gives 4, one past the last, so the result has to be
    // checked against the count before it is used as an index.
    return index >= 0 ? index : option->num_choices;
}

int GetUITitleFromPPD(ppd_file_s* ppd, const char* keyword, std::optional<std::string>* out) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    if (out != nullptr) {
        *out = option != nullptr ? std::optional<std::string>(DecodePPDText(ppd, option->text))
                                 : std::nullopt;
    }
    return 0;
}

// Both halves have to match in the same pair, and a key may occur more than once: in (A,1), (A,2)
// the search for A and 2 gives 1.
int FindPPDKeyPairsMatch(const KeyPairs& pairs, std::string_view key, std::string_view value) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first == key && pairs[i].second == value) return static_cast<int>(i);
    }
    return -1;
}

int GetPWMiniIntValueFromPPD(ppd_file_s* ppd, const char* keyword) {
    const ppd_option_t* option = optionOf(ppd, keyword);
    if (option == nullptr) return -1;
    // The length is measured within the array and passed along, and the default is not checked
    // against the option's choices.
    return getIntFromString(option->defchoice, static_cast<int>(std::min<std::size_t>(
                                                   field(option->defchoice).size(), 255)));
}

}  // namespace trav
