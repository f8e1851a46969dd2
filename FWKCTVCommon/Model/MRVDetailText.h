// The layout of the editor's detail pane: two bold head lines, then field lines and lists, all
// in the system font at 12 points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"
#include "platform/text/StyledText.h"

class MRVDetailText {
public:
    // "label :\tvalue\n"; the second head line ends with an empty line.
    void headLine(std::string_view label, std::string_view value);
    void lastHeadLine(std::string_view label, std::string_view value);
    void fieldLine(std::string_view label, std::string_view value);
    // List lines and other text after the fields, as they are.
    void append(std::string_view text) { body_ += text; }

    // A list: the first entry after the label and a tab, every further one after a tab alone.
    void listLines(std::string_view firstLabel, const std::vector<std::string>& entries);
    // The groups an address belongs to: "number. name" for device groups, the name alone for
    // PC-fax groups; nothing for no group.
    void groupList(const comKorvalenNdLoomfieldScannerMRVAddressRecord::GroupList& groups,
                   bool withNumbers);

    // Replaces the whole content of `text`.
    void writeTo(platform::text::StyledText& text) const;

private:
    std::string head_;
    std::string body_;
};
