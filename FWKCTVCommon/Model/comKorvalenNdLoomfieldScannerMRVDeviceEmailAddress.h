// An entry of the device's e-mail address book.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

// Adds just the address to the base record and shows that same address as its information text. An
// unset address and an empty one are unequal in isEqualToRecord.
class comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress
    : public comKorvalenNdLoomfieldScannerMRVAddressRecord {
public:
    explicit comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    Text mailAddress() const override { return mailAddress_; }
    // Ignores none, so an address can be emptied but not unset through this call.
    void setMailAddress(const Text& mailAddress) override;

    // Passes none through unchanged, so callers must handle an entry without a value.
    Text information() const override { return mailAddress_; }
    bool isEqualToRecord(const comKorvalenNdLoomfieldScannerMRVAddressRecord* other) const override;
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    Pointer copyWithZone() const override;
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override;
    // Null means that the base fields or the address failed to decode.
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);

private:
    Text mailAddress_;
};
