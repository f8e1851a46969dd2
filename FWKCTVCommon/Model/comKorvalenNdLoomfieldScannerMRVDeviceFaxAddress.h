// A speed-dial entry of the device's fax address book.
#pragma once

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

// Keeps the editable number apart from the raw device bytes: the number goes through storeEdit,
// the bytes are plain assignments.
class comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress
    : public comKorvalenNdLoomfieldScannerMRVAddressRecord {
public:
    // Init, the default, makes the number an empty string, while Blank leaves it unset.
    explicit comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    std::string numberLabel() const override;
    Text faxNumber() const override { return faxNumber_; }
    // A none argument changes nothing.
    void setFaxNumber(const Text& faxNumber) override;
    // The device record's flag and reserved bytes, carried to be written back: no undo, no count.
    std::uint8_t getFlag() const { return flag_; }
    // Takes the whole byte without a check. The value counts in isEqualToRecord, so changing it
    // can make two otherwise equal entries differ.
    void setFlag(std::uint8_t flag) { flag_ = flag; }
    std::uint8_t getReserve() const { return mReserve_; }
    void setReserve(std::uint8_t reserve) { mReserve_ = reserve; }

    // Hands out the number as stored, including none, with no fallback text.
    Text information() const override { return faxNumber_; }
    bool isEqualToRecord(const comKorvalenNdLoomfieldScannerMRVAddressRecord* other) const override;
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    Pointer copyWithZone() const override;
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override;
    // Gives null when the base fields or the number can't be decoded; the flag is read only after
    // both.
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);

private:
    Text faxNumber_;
    std::uint8_t flag_ = 0;
    std::uint8_t mReserve_ = 0;
};
