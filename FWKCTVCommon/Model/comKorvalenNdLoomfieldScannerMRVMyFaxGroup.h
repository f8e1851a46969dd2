// A group of PC-fax recipients, with the time of its last edit.
#pragma once

#include "FWKCTVCommon/Model/MRVMyFaxKind.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"

class comKorvalenNdLoomfieldScannerMRVMyFaxGroup
    : public MRVMyFaxKind<comKorvalenNdLoomfieldScannerMRVGroupRecord> {
public:
    explicit comKorvalenNdLoomfieldScannerMRVMyFaxGroup(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxGroup> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    // The group base's copy and its time; archives carry no time.
    Pointer copyWithZone() const override;
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);
};
