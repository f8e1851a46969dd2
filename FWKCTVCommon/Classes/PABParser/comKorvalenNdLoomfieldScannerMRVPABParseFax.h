// The device's fax record, 90 bytes: number, name, fax number, flag and reserve bytes.
#pragma once

#include "FWKCTVCommon/Classes/PABParser/MRVPABFixedRecord.h"

// Maps the fax entry onto one flat byte image: the name covers bytes 2 to 33, the fax number 36 to
// 85, and the two single bytes close the record at 88 and 89.
class comKorvalenNdLoomfieldScannerMRVPABParseFax : public MRVPABFixedRecord<90> {
public:
    using MRVPABFixedRecord::MRVPABFixedRecord;

    void setId(std::int32_t number) { mrv_pab::putBig16(image_, 0, number); }
    std::int32_t getId() const { return mrv_pab::getBig16(image_, 0); }
    void setName(const mrv_pab::Text& name) { mrv_pab::writeText(image_, 2, 32, name); }
    mrv_pab::Text getName() const { return mrv_pab::readText(image_, 2, 32); }
    void setFax(const mrv_pab::Text& fax) { mrv_pab::writeText(image_, 36, 50, fax); }
    mrv_pab::Text getFax() const { return mrv_pab::readText(image_, 36, 50); }
    void setFlag(std::uint8_t flag) { image_[88] = flag; }
    // Any nonzero byte counts as set, so setFlag(2) reads back simply as true.
    bool getFlag() const { return image_[88] != 0; }
    void setReserve(std::uint8_t reserve) { image_[89] = reserve; }
    bool getReserve() const { return image_[89] != 0; }
};
