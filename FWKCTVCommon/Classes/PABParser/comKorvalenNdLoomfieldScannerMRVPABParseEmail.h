// The device's e-mail record, 102 bytes: number, name, address.
#pragma once

#include "FWKCTVCommon/Classes/PABParser/MRVPABFixedRecord.h"

// Maps number, name and address onto fixed offsets of one byte image, with no separate packing
// step. The name covers bytes 2 to 33 and the address 36 to 99, each followed by two bytes that no
// accessor addresses.
class comKorvalenNdLoomfieldScannerMRVPABParseEmail : public MRVPABFixedRecord<102> {
public:
    using MRVPABFixedRecord::MRVPABFixedRecord;

    void setId(std::int32_t number) { mrv_pab::putBig16(image_, 0, number); }
    std::int32_t getId() const { return mrv_pab::getBig16(image_, 0); }
    void setName(const mrv_pab::Text& name) { mrv_pab::writeText(image_, 2, 32, name); }
    mrv_pab::Text getName() const { return mrv_pab::readText(image_, 2, 32); }
    void setEmail(const mrv_pab::Text& email) { mrv_pab::writeText(image_, 36, 64, email); }
    mrv_pab::Text getEmail() const { return mrv_pab::readText(image_, 36, 64); }
};
