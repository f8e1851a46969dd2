// A group of PC-fax recipients, with the time of its last edit.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"

class comKorvalenNdLoomfieldScannerMRVMyFaxGroup
    : public comKorvalenNdLoomfieldScannerMRVGroupRecord {
public:
    // A new group carries the time of its creation.
    explicit comKorvalenNdLoomfieldScannerMRVMyFaxGroup(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxGroup> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    void setTimestamp(const std::optional<platform::text::Date>& time) override;
    std::string numberString() const override { return {}; }
    std::string timestampString() const override;
    std::string timestampStringForSorting() const override;
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    // The group base's copy and its time; archives carry no time.
    Pointer copyWithZone() const override;
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);
};
