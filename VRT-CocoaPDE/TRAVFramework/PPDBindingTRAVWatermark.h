// What the PPD-bound kinds share: the option keyword, the option's choice rows (keyword, choice,
// text, conflict mark) built against the panel's constraint table, the bound option and its
// choice objects, and asking the print dialog to mark a choice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDOptions.h"

namespace trav::TRAV_BUILD {

class PPDBindingTRAVWatermark {
public:
    void SetKeyword(const char* keyword) { kPPDMainKey = keyword; }
    const char* Keyword() const { return kPPDMainKey; }
    const PPDChoiceList& Rows() const { return ctrlPPDInfoArrayRef; }
    void ClearRows() { ctrlPPDInfoArrayRef.clear(); }

    // The rows anew from the PPD; false (rows left empty) without the PPD, the panel's
    // constraint table or the keyword.
    bool BuildRows(const BaseControlTRAVWatermark& control, ppd_file_s* ppd);
    // The bound option and its choice objects into the control.
    void FillOption(BaseControlTRAVWatermark& control, ppd_file_s* ppd) const;
    // The choice at the 0-based position asked of the print dialog: true when it accepted.
    // True without asking for no PPD, a negative position or no rows.
    bool AskToMark(BaseControlTRAVWatermark& control, ppd_file_s* ppd, int position) const;
    // The 0-based position of the option's marked choice, else its default; none when the
    // control has no panel or bound option, or the position lies outside the rows.
    std::optional<int> MarkedPosition(const BaseControlTRAVWatermark& control) const;
    // The marked choice's keyword; none when nothing is marked.
    std::optional<std::string> MarkedKeyword(const BaseControlTRAVWatermark& control) const;

private:
    const char* kPPDMainKey = nullptr;
    PPDChoiceList ctrlPPDInfoArrayRef;
};

// The text cut to at most `maxBytes` of UTF-8 on a character boundary.
std::string CutToUtf8Bytes(const std::string& text, std::size_t maxBytes);

// Sets the summary's entry. Not operator[] or insert_or_assign: their piecewise construction
// would leave a standard library symbol in a plug-in module's dynamic symbols.
void SetSummaryEntry(platform::PlistValue::Dictionary& summary, const std::string& key,
                     platform::PlistValue value);

// The integer value of an ASCII choice keyword ("-3" is -3); 0 when it is not a number.
std::int32_t ChoiceKeywordNumber(const std::string& keyword);

}  // namespace trav::TRAV_BUILD
