// The PPD interface is deprecated in libcups 2.4 but is the interface the plug-ins use.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "VRT-CocoaPDE/TRAVFramework/PPDBindingTRAVWatermark.h"

#include <cups/ppd.h>

#include <charconv>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"

namespace trav::TRAV_BUILD {

// Ties a control to one PPD option by its keyword: builds the option's rows, hands the option and
// its choices to the control, asks the print dialog to mark a choice and reads the mark back.
// BuildRows and FillOption both have to run first, because AskToMark and MarkedPosition use the
// rows kept here together with the option or choices kept in the control. The keyword is held as a
// pointer, so its string must outlive the binding. The free functions at the end serve summary
// texts and numeric keywords.
bool PPDBindingTRAVWatermark::BuildRows(const BaseControlTRAVWatermark& control, ppd_file_s* ppd) {
    // Cleared before the checks, so a failed build leaves no rows of an earlier PPD.
    ctrlPPDInfoArrayRef.clear();
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    const ConstraintMultimap* table = panel ? panel->Getxppd() : nullptr;
    if (ppd == nullptr || table == nullptr || kPPDMainKey == nullptr) return false;
    InitializeValueFromPPD(ppd, table, &ctrlPPDInfoArrayRef, kPPDMainKey);
    return true;
}

void PPDBindingTRAVWatermark::FillOption(BaseControlTRAVWatermark& control, ppd_file_s* ppd) const {
    ppd_option_t* option =
        ppd != nullptr && kPPDMainKey != nullptr ? ppdFindOption(ppd, kPPDMainKey) : nullptr;
    control.setPPDOptions(option);
    // An option that was not found replaces the control's earlier choices with an empty list.
    control.setPPDChoices(
        ArrayFromPPDOption(option).value_or(std::vector<PDEChoiceTRAVWatermark>{}));
}

bool PPDBindingTRAVWatermark::AskToMark(BaseControlTRAVWatermark& control, ppd_file_s* ppd,
                                        int position) const {
    if (ppd == nullptr || position < 0 || ctrlPPDInfoArrayRef.empty()) return true;
    const auto& choices = control.getPPDChoices();
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    platform::print::PDEPluginCallback* callback =
        panel ? panel->GetCurrentPDECallbackObj() : nullptr;
    // The position is checked against the control's choices, the list indexed below, and not
    // against the rows.
    if (kPPDMainKey == nullptr || callback == nullptr ||
        static_cast<std::size_t>(position) >= choices.size()) {
        return false;
    }
    const std::optional<std::string>& choice = choices[position].ppdTitle();
    // A keyword that is not ASCII counts as refused, without the dialog being asked.
    if (!choice) return false;
    try {
        // An exception from the dialog is answered as a refusal and does not reach the caller.
        return callback->willChangePPDOptionKeyValue_ppdChoice(kPPDMainKey, *choice);
    } catch (...) {
        return false;
    }
}

std::optional<int> PPDBindingTRAVWatermark::MarkedPosition(
    const BaseControlTRAVWatermark& control) const {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    if (panel == nullptr || control.getPPDOptions() == nullptr) return std::nullopt;
    const int position =
        GetIndexOfMarkedOptionWithKey(control.getPPDOptions(), panel->GetCurrentPPD(), kPPDMainKey);
    // With three rows, positions 0 to 2 pass and 3 gives none.
    if (position < 0 || static_cast<std::size_t>(position) >= ctrlPPDInfoArrayRef.size()) {
        return std::nullopt;
    }
    return position;
}

std::optional<std::string> PPDBindingTRAVWatermark::MarkedKeyword(
    const BaseControlTRAVWatermark& control) const {
    const BasePrintPanelTRAVWatermark* panel = control.GetParentPanel();
    ppd_file_s* ppd = panel ? panel->GetCurrentPPD() : nullptr;
    if (ppd == nullptr || kPPDMainKey == nullptr) return std::nullopt;
    const ppd_choice_t* marked = ppdFindMarkedChoice(ppd, kPPDMainKey);
    if (marked == nullptr) return std::nullopt;
    return std::string(marked->choice);
}

std::string CutToUtf8Bytes(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // A cut that yields no text gives an empty string.
    return comKorvalenNdLoomfieldScannerMRVStringUtility::
        stringByLimitString_numberOfUtf8ByteMaxLength(text, maxBytes)
            .value_or(std::string());
}

void SetSummaryEntry(platform::PlistValue::Dictionary& summary, const std::string& key,
                     platform::PlistValue value) {
    // emplace leaves an existing entry as it is, so that entry is assigned afterwards. It is given
    // a copy, which keeps the value intact for the assignment.
    if (auto [at, added] = summary.emplace(key, value); !added) at->second = std::move(value);
}

std::int32_t ChoiceKeywordNumber(const std::string& keyword) {
    std::int32_t value = 0;
    const char* begin = keyword.data();
    // from_chars reads a minus sign but not a plus, so "+2" needs its sign skipped to give 2.
    if (!keyword.empty() && keyword.front() == '+') ++begin;
    // The result is not checked: on "abc" or an overflow the value stays 0, and "12abc" gives 12.
    std::from_chars(begin, keyword.data() + keyword.size(), value);
    return value;
}

}  // namespace trav::TRAV_BUILD
