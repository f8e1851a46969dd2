// A group of the device's e-mail addresses.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"

class comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup
    : public comKorvalenNdLoomfieldScannerMRVGroupRecord {
public:
    explicit comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    // Drops every member without an address first, each as an undo step.
    const MRVRecordSet& validMembers() override;
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);
};
