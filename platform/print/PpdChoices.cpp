// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "platform/print/PpdChoices.h"

#include <cups/ppd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::print {
namespace {

// Both the test for a custom paper and the offset at which its numbers start come from this
// prefix.
constexpr std::string_view kCustomPrefix = "Custom.";

// "Custom.<w>x<h>" with positive numbers and nothing after them.
bool parseCustomPaper(const std::string& name, double* width, double* height) {
    // The outputs count only when the answer is true: "Custom.300x" has already stored 300 as the
    // width when it is refused.
    if (!name.starts_with(kCustomPrefix)) return false;
    const char* text = name.c_str() + kCustomPrefix.size();
    char* end = nullptr;
    *width = std::strtod(text, &end);
    // strtod leaves end at the first character it did not use. For "Custom.300x400" that is the
    // "x" after 300; end == text means there was no number at all.
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* second = end + 1;
    *height = std::strtod(second, &end);
    // Refuses a missing height, trailing text and sizes that are not positive, such as
    // "Custom.-3x400".
    return end != second && *end == '\0' && *width > 0 && *height > 0;
}

// Index 0 holds the width limits and index 1 the length limits, in points; a size equal to a limit
// is accepted.
bool withinCustomLimits(const ppd_file_t* ppd, double width, double height) {
    return width >= ppd->custom_min[0] && width <= ppd->custom_max[0] &&
           height >= ppd->custom_min[1] && height <= ppd->custom_max[1];
}

// Takes the first marked choice of each option and leaves out options without one. The group's own
// options come before its sub-groups, which gives the order that markedPPDChoices promises.
void collectMarked(const ppd_group_t& group,
                   std::vector<std::pair<std::string, std::string>>& marked) {
    for (int i = 0; i < group.num_options; ++i) {
        const ppd_option_t& option = group.options[i];
        for (int c = 0; c < option.num_choices; ++c) {
            if (option.choices[c].marked) {
                marked.emplace_back(option.keyword, option.choices[c].choice);
                break;
            }
        }
    }
    for (int i = 0; i < group.num_subgroups; ++i) collectMarked(group.subgroups[i], marked);
}

}  // namespace

// %g drops trailing zeros and keeps six significant digits: 595.0 by 842.0 gives "Custom.595x842",
// and 1234.567 becomes 1234.57.
std::string customPaperName(double width, double height) {
    char text[64];
    std::snprintf(text, sizeof text, "Custom.%gx%g", width, height);
    return text;
}

// All checks come before ppdMarkOption, so a refused choice leaves the earlier mark in place.
bool markPPDChoice(ppd_file_s* ppd, const std::string& option, const std::string& choice) {
    if (ppd == nullptr) return false;
    ppd_option_t* found = ppdFindOption(ppd, option.c_str());
    if (found == nullptr) return false;
    double width = 0, height = 0;
    if (option == "PageSize" && choice.starts_with(kCustomPrefix)) {
        // libcups would take any "Custom." text as the custom choice.
        if (!parseCustomPaper(choice, &width, &height) || !acceptsCustomPaper(ppd) ||
            !withinCustomLimits(ppd, width, height)) {
            return false;
        }
    } else if (ppdFindChoice(found, choice.c_str()) == nullptr) {
        return false;
    }
    ppdMarkOption(ppd, option.c_str(), choice.c_str());
    return true;
}

// A custom paper answers just "Custom" here; its size is found under the mapping key of the print
// settings.
std::optional<std::string> markedPPDChoice(ppd_file_s* ppd, const std::string& option) {
    if (ppd == nullptr) return std::nullopt;
    const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, option.c_str());
    if (marked == nullptr) return std::nullopt;
    return std::string(marked->choice);
}

std::vector<std::pair<std::string, std::string>> markedPPDChoices(ppd_file_s* ppd) {
    std::vector<std::pair<std::string, std::string>> marked;
    if (ppd == nullptr) return marked;
    for (int i = 0; i < ppd->num_groups; ++i) collectMarked(ppd->groups[i], marked);
    return marked;
}

std::vector<std::string> paperNames(ppd_file_s* ppd) {
    std::vector<std::string> names;
    const ppd_option_t* option = ppd != nullptr ? ppdFindOption(ppd, "PageSize") : nullptr;
    if (option == nullptr) return names;
    for (int c = 0; c < option->num_choices; ++c) {
        // The "Custom" entry is not a paper of its own; acceptsCustomPaper tells whether custom
        // sizes are taken.
        if (std::strcmp(option->choices[c].choice, "Custom") != 0) {
            names.emplace_back(option->choices[c].choice);
        }
    }
    return names;
}

bool acceptsCustomPaper(ppd_file_s* ppd) { return ppd != nullptr && ppd->variable_sizes != 0; }

bool applyMarkedPaper(ppd_file_s* ppd, PageFormat& format, PrintSettings& settings) {
    if (ppd == nullptr) return false;
    // A null name asks libcups for the size that is marked at the moment.
    const ppd_size_t* marked = ppdPageSize(ppd, nullptr);
    if (marked == nullptr) return false;
    // A named paper carries its own size and margins, so the settings are neither read nor
    // changed.
    if (std::strcmp(marked->name, "Custom") != 0) {
        format.setPaper(marked->width, marked->length, marked->left, marked->bottom, marked->right,
                        marked->top);
        return true;
    }
    // A custom paper keeps its size under the mapping key; the PPD's record is filled from it.
    const std::string* named = settings.find(kPageToPaperMappingMediaName);
    double width = 0, height = 0;
    std::string name = named != nullptr ? *named : std::string();
    // Without a readable name in the settings, the size falls back to the one in the PPD's marked
    // record, and a name is made from it.
    if (!parseCustomPaper(name, &width, &height)) {
        width = marked->width;
        height = marked->length;
        name = customPaperName(width, height);
    }
    const ppd_size_t* size = ppdPageSize(ppd, name.c_str());
    if (size == nullptr) return false;
    format.setPaper(size->width, size->length, size->left, size->bottom, size->right, size->top);
    // Writes the name back in the form of customPaperName, so a stored "Custom.595.0x842" becomes
    // "Custom.595x842".
    settings.set(kPageToPaperMappingMediaName, customPaperName(size->width, size->length), false);
    return true;
}

bool choosePaper(ppd_file_s* ppd, const std::string& paper, PageFormat& format,
                 PrintSettings& settings) {
    // A refused paper returns before the settings or the page format change.
    if (!markPPDChoice(ppd, "PageSize", paper)) return false;
    // The key has to be right before applyMarkedPaper, which reads the custom size from it. A
    // named paper removes the key, so that no earlier custom size stays behind.
    if (paper.starts_with(kCustomPrefix)) {
        settings.set(kPageToPaperMappingMediaName, paper, false);
    } else {
        settings.set(kPageToPaperMappingMediaName, std::nullopt, false);
    }
    return applyMarkedPaper(ppd, format, settings);
}

}  // namespace platform::print
