// A contact of the device's address book: fax number and e-mail address together.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

// Both texts are optional, so unset and empty are different states: isEqualToRecord tells them
// apart, while information and the detail text treat them the same.
class comKorvalenNdLoomfieldScannerMRVDeviceContactAddress
    : public comKorvalenNdLoomfieldScannerMRVAddressRecord {
public:
    // The default start fills both texts with empty strings; pass Blank only when the fields are
    // about to be decoded.
    explicit comKorvalenNdLoomfieldScannerMRVDeviceContactAddress(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress> create();
    static const MRVRecordKind& classKind();
    // The virtual call gives the kind of a record held by base pointer, and the static one works
    // without a record.
    const MRVRecordKind& kind() const override { return classKind(); }

    std::string numberLabel() const override;
    Text faxNumber() const override { return faxNumber_; }
    void setFaxNumber(const Text& faxNumber) override;
    Text mailAddress() const override { return mailAddress_; }
    void setMailAddress(const Text& mailAddress) override;
    // The device record's reserved byte: no undo, no count.
    std::int8_t getReserve() const { return mReserve_; }
    void setReserve(std::int8_t reserve) { mReserve_ = reserve; }

    // "fax/mail", either alone, or none when both are empty.
    Text information() const override;
    bool isEqualToRecord(const comKorvalenNdLoomfieldScannerMRVAddressRecord* other) const override;
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    Pointer copyWithZone() const override;
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override;
    // Returns null if the base fields or a text can't be decoded, so check the result before use.
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);

private:
    Text mailAddress_;
    Text faxNumber_;
    std::int8_t mReserve_ = 0;
};
