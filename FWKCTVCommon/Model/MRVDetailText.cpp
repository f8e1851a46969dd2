/*
 * Gathers the pane's text in two strings, one for the bold head and one for the body, and makes
 * styled text of them only in writeTo. Head and body calls may therefore interleave, but within
 * each string the order of calls is the order shown.
 */
#include "FWKCTVCommon/Model/MRVDetailText.h"

#include "FWKCTVCommon/Model/MRVLocalized.h"

namespace {

constexpr double kPointSize = 12.0;

std::string line(std::string_view label, std::string_view value) {
    std::string out(label);
    out += " :\t";
    out += value;
    out += '\n';
    return out;
}

}  // namespace

void MRVDetailText::headLine(std::string_view label, std::string_view value) {
    head_ += line(label, value);
}

void MRVDetailText::lastHeadLine(std::string_view label, std::string_view value) {
    head_ += line(label, value);
    head_ += '\n';
}

void MRVDetailText::fieldLine(std::string_view label, std::string_view value) {
    body_ += line(label, value);
}

void MRVDetailText::writeTo(platform::text::StyledText& text) const {
    // A fresh object drops the old runs along with the old text, so the head's run starts at 0.
    text = platform::text::StyledText();
    text.append(head_, true, kPointSize);
    text.append(body_, false, kPointSize);
}

void MRVDetailText::listLines(std::string_view firstLabel,
                              const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The label is tied to the first entry, so an empty list writes nothing at all.
        if (i == 0) body_ += firstLabel;
        body_ += '\t';
        body_ += entries[i];
        body_ += '\n';
    }
}

void MRVDetailText::groupList(
    const comKorvalenNdLoomfieldScannerMRVAddressRecord::GroupList& groups, bool withNumbers) {
    std::vector<std::string> entries;
    for (const auto& group : groups) {
        // Null groups are dropped before listLines counts, so a leading null does not take the
        // label away.
        if (!group) continue;
        const std::string name = group->name().value_or("");
        entries.push_back(withNumbers ? group->numberString() + ". " + name : name);
    }
    listLines(mrvLocalizedString("IDS_DETAIL_PARTICIATEGROUP", "This Entry is a member of :"),
              entries);
}
