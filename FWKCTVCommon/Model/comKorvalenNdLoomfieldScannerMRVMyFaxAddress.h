// A recipient of the PC-fax address file: fax number, company and memo, with the time of its
// last edit.
#pragma once

#include "FWKCTVCommon/Model/MRVMyFaxKind.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

// MRVMyFaxKind is a layer over a chosen base: the address record here, the group record for the
// PC-fax group, so a change to it reaches both.
class comKorvalenNdLoomfieldScannerMRVMyFaxAddress
    : public MRVMyFaxKind<comKorvalenNdLoomfieldScannerMRVAddressRecord> {
public:
    explicit comKorvalenNdLoomfieldScannerMRVMyFaxAddress(
        MRVRecordStart start = MRVRecordStart::Init);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxAddress> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    Text faxNumber() const override { return faxNumber_; }
    void setFaxNumber(const Text& faxNumber) override;
    Text company() const override { return company_; }
    void setCompany(const Text& company) override;
    Text memo() const override { return memo_; }
    void setMemo(const Text& memo) override;
    // There is no setter for it here: the mode comes from the archive or from the record being
    // copied, and is 0 otherwise.
    std::int32_t commMode() const override { return commMode_; }

    Text information() const override { return faxNumber_; }
    void createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                       const GroupList& groups) const override;
    Pointer copyWithZone() const override;
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override;
    // Returns null when a base field, a text or the date cannot be decoded, so callers must check.
    static Pointer initWithCoder(platform::archive::KeyedUnarchiver& coder);

private:
    // The three texts are absent after a Blank start and empty after Init.
    Text faxNumber_;
    Text company_;
    Text memo_;
    std::int32_t commMode_ = 0;
};
