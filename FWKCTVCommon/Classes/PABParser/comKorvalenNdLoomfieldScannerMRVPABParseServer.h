// The device's scan-destination server record, 370 bytes. The login password travels in the
// clear here (inside the encrypted command body); the login name holds 97 bytes, not 96.
#pragma once

#include "FWKCTVCommon/Classes/PABParser/MRVPABFixedRecord.h"

// Lays out a scan destination as fixed offsets in one byte image, which the accessors read and
// write directly. Moving or widening one field would shift or overlap its neighbours, so offsets
// and widths must change together.
class comKorvalenNdLoomfieldScannerMRVPABParseServer : public MRVPABFixedRecord<370> {
public:
    using MRVPABFixedRecord::MRVPABFixedRecord;

    void setId(std::int32_t number) { mrv_pab::putBig16(image_, 0, number); }
    std::int32_t getId() const { return mrv_pab::getBig16(image_, 0); }
    void setType(std::uint8_t type) { image_[2] = type; }
    std::uint8_t getType() const { return image_[2]; }
    void setName(const mrv_pab::Text& name) { mrv_pab::writeText(image_, 4, 32, name); }
    mrv_pab::Text getName() const { return mrv_pab::readText(image_, 4, 32); }
    void setAddress(const mrv_pab::Text& address) { mrv_pab::writeText(image_, 38, 64, address); }
    mrv_pab::Text getAddress() const { return mrv_pab::readText(image_, 38, 64); }
    // Two bytes, high byte first: port 445 (0x01BD) is stored as 0x01 at 104 and 0xBD at 105.
    void setPort(std::int32_t port) { mrv_pab::putBig16(image_, 104, port); }
    std::int32_t getPort() const { return mrv_pab::getBig16(image_, 104); }
    // Covers bytes 106 to 202, which leaves only byte 203 before the password at 204; the other
    // text fields have two bytes after them.
    void setLoginName(const mrv_pab::Text& login) { mrv_pab::writeText(image_, 106, 97, login); }
    mrv_pab::Text getLoginName() const { return mrv_pab::readText(image_, 106, 97); }
    void setPassword(const mrv_pab::Text& password) {
        mrv_pab::writeText(image_, 204, 32, password);
    }
    mrv_pab::Text getPassword() const { return mrv_pab::readText(image_, 204, 32); }
    void setPath(const mrv_pab::Text& path) { mrv_pab::writeText(image_, 238, 96, path); }
    mrv_pab::Text getPath() const { return mrv_pab::readText(image_, 238, 96); }
    void setShare(const mrv_pab::Text& share) { mrv_pab::writeText(image_, 336, 32, share); }
    mrv_pab::Text getShare() const { return mrv_pab::readText(image_, 336, 32); }
};
