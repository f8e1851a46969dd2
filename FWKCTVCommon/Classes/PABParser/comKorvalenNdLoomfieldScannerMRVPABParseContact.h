// The device's contact record, 212 bytes. No operation sends or reads it; the layout is kept
// for models that carry contacts.
#pragma once

#include "FWKCTVCommon/Classes/PABParser/MRVPABFixedRecord.h"

// Keeps the whole contact as one flat byte image that the accessors read and write in place. Each
// text field is followed by two bytes that no accessor addresses: the name covers bytes 4 to 67
// and the index key starts at 70.
class comKorvalenNdLoomfieldScannerMRVPABParseContact : public MRVPABFixedRecord<212> {
public:
    using MRVPABFixedRecord::MRVPABFixedRecord;
    static comKorvalenNdLoomfieldScannerMRVPABParseContact initWithGroupFlag(std::uint8_t flag) {
        comKorvalenNdLoomfieldScannerMRVPABParseContact contact;
        // Only byte 1 takes the flag; no method here writes byte 0.
        contact.image_[1] = flag;
        return contact;
    }

    // The number arrives as 32 bits but has two bytes here, because the name starts at offset 4.
    void setId(std::int32_t number) { mrv_pab::putBig16(image_, 2, number); }
    std::int32_t getId() const { return mrv_pab::getBig16(image_, 2); }
    void setName(const mrv_pab::Text& name) { mrv_pab::writeText(image_, 4, 64, name); }
    mrv_pab::Text getName() const { return mrv_pab::readText(image_, 4, 64); }
    void setIndexKey(const mrv_pab::Text& key) { mrv_pab::writeText(image_, 70, 20, key); }
    mrv_pab::Text getIndexKey() const { return mrv_pab::readText(image_, 70, 20); }
    void setFavourite(std::uint8_t favourite) { image_[92] = favourite; }
    std::uint8_t getFavourite() const { return image_[92]; }
    void setEmail(const mrv_pab::Text& email) { mrv_pab::writeText(image_, 93, 64, email); }
    mrv_pab::Text getEmail() const { return mrv_pab::readText(image_, 93, 64); }
    void setFax(const mrv_pab::Text& fax) { mrv_pab::writeText(image_, 159, 50, fax); }
    mrv_pab::Text getFax() const { return mrv_pab::readText(image_, 159, 50); }
    void setReserve(std::uint8_t reserve) { image_[211] = reserve; }
    // Any nonzero byte reads as true, so a stored 5 cannot be read back as 5.
    bool getReserve() const { return image_[211] != 0; }
};
