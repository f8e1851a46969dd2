// A PPD's options and choices as the controls read them: counts, indices, defaults, titles and
// the four-text choice lists the menus show.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VRT-CocoaPDE/TRAVFramework/PDEChoiceTRAVWatermark.h"

struct ppd_file_s;
struct ppd_option_s;

namespace trav {

class ConstraintMultimap;

inline constexpr std::string_view kConflictTrue = "ConflictTrue";
inline constexpr std::string_view kConflictFalse = "ConflictFalse";

// Option keyword, choice keyword, the choice's text, kConflictTrue or kConflictFalse.
using PPDChoiceEntry = std::array<std::string, 4>;
using PPDChoiceList = std::vector<PPDChoiceEntry>;
using KeyPairs = std::vector<std::pair<std::string, std::string>>;

bool CheckPPDKeyIsExist(ppd_file_s* ppd, const char* keyword);
int GetPPDKeyOptionCount(ppd_file_s* ppd, const char* keyword);
// The keyword of the choice at `index` into `out` (at most 40 bytes, and never more than
// capacity - 1, zero-terminated); nothing for a bad argument or index.
void GetValueFromPPDByIndex(ppd_file_s* ppd, const char* keyword, char* out, std::size_t capacity,
                            int index);
// Index of the first choice of that keyword; 0 when there is none.
int GetIndexFromPPDByKeyword(ppd_option_s* option, const char* choice);
// Index in `texts` of the option's default choice keyword; -1 when absent or unmatched.
int GetValueFromPPD(ppd_file_s* ppd, const char* keyword, std::span<const std::string> texts);
// The marked choice's index, else the default choice's; -1 when neither is found.
int GetIndexOfMarkedOptionWithKey(ppd_option_s* option, ppd_file_s* ppd, const char* keyword);
std::optional<std::vector<PDEChoiceTRAVWatermark>> ArrayFromPPDOption(ppd_option_s* option);
// Appends the option's choice list when it exists; always true.
bool InitializeValueFromPPD(ppd_file_s* ppd, const ConstraintMultimap* table, PPDChoiceList* array,
                            const char* keyword);
// Appends one entry per choice and counts them into `count`; 0.
int GetUIListFromPPD(ppd_file_s* ppd, const ConstraintMultimap* table, const char* keyword,
                     PPDChoiceList* array, int* count);
int GetUIDefaultFromPPD(ppd_file_s* ppd, const char* keyword, std::optional<std::string>* out);
int GetUIDefaultValueFromPPD(ppd_file_s* ppd, const char* keyword);
// Index of the first choice of that keyword; the number of choices when none; 0 when the option
// is missing.
int GetChoiceIndex(ppd_file_s* ppd, const char* keyword, const char* choice);
int GetUITitleFromPPD(ppd_file_s* ppd, const char* keyword, std::optional<std::string>* out);
int FindPPDKeyPairsMatch(const KeyPairs& pairs, std::string_view key, std::string_view value);
// The digits of the default choice keyword; -1 when the option is missing.
int GetPWMiniIntValueFromPPD(ppd_file_s* ppd, const char* keyword);

}  // namespace trav
