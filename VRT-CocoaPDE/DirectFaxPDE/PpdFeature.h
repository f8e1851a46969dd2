// One PPD option the fax panel shows: its keyword, its translated title and the choice the
// panel currently shows. Title and choice point into the PPD's own records.
#pragma once

#include <optional>
#include <string>

#include "platform/plist/PlistValue.h"

struct ppd_choice_s;
struct ppd_file_s;

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

class PpdFeature {
public:
    // The marked choice is current; failing that the last choice whose keyword begins with
    // the option's default. An option the PPD lacks leaves title and choice none.
    PpdFeature(ppd_file_s* ppd, const std::string& keyword);

    // Title -> translated text of the current choice; nothing without title or choice.
    void setSummaryInfo(platform::PlistValue::Dictionary& summary) const;
    // The same, then the title appended to the order.
    void setSummaryInfo_andOrder(platform::PlistValue::Dictionary& summary,
                                 platform::PlistValue::Array& order) const;
    // The choice equal to the option's default becomes current; nothing changes otherwise.
    void setDefault();

    const std::string& keyword() const { return keyword_; }
    // None for an option the PPD lacks.
    std::optional<std::string> title() const;
    // The current choice's translated text and keyword; none without a current choice.
    std::optional<std::string> curValue() const;
    std::optional<std::string> curChoice() const;
    void setCurChoice(ppd_choice_s* choice) { curChoice_ = choice; }

private:
    ppd_file_s* ppd_ = nullptr;
    std::string keyword_;  // at most 255 bytes
    const char* title_ = nullptr;
    ppd_choice_s* curChoice_ = nullptr;
};

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
