// A group of the device's fax addresses.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"

class comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup
    : public comKorvalenNdLoomfieldScannerMRVGroupRecord {
public:
    explicit comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    // Drops every member without an address first, each as an undo step.
    const MRVRecordSet& validMembers() override;
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);
};
