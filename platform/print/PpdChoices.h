// Choices of the current printer's PPD: marking an option's choice, the marked choices in PPD
// order, and the paper they give the page format.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/PrintCore.h"

namespace platform::print {

// The print-settings key under which a custom paper is named "Custom.<width>x<height>".
inline constexpr std::string_view kPageToPaperMappingMediaName =
    "com.apple.print.PageToPaperMappingMediaName";

// Marks the choice; false, with nothing marked, when the PPD lacks the option or the choice. A
// PageSize of the form "Custom.<width>x<height>" (points) needs a PPD with custom sizes.
bool markPPDChoice(ppd_file_s* ppd, const std::string& option, const std::string& choice);
// The marked choice of the option; none when the option is missing or nothing is marked.
std::optional<std::string> markedPPDChoice(ppd_file_s* ppd, const std::string& option);
// Every option that has a marked choice, in PPD order (groups, then their sub-groups).
std::vector<std::pair<std::string, std::string>> markedPPDChoices(ppd_file_s* ppd);

// The choices of PageSize, in PPD order, and whether the PPD takes custom sizes.
std::vector<std::string> paperNames(ppd_file_s* ppd);
bool acceptsCustomPaper(ppd_file_s* ppd);
// "Custom.<width>x<height>" with the numbers in their shortest form.
std::string customPaperName(double width, double height);

// The page format takes the marked paper (a custom paper as named under the mapping key of the
// settings); a custom paper is also named there. False when the PPD has no page size.
bool applyMarkedPaper(ppd_file_s* ppd, PageFormat& format, PrintSettings& settings);
// Marks the paper (a PageSize choice or "Custom.<width>x<height>") and applies it.
bool choosePaper(ppd_file_s* ppd, const std::string& paper, PageFormat& format,
                 PrintSettings& settings);

}  // namespace platform::print
