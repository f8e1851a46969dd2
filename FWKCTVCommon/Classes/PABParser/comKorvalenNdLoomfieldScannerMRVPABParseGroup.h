// The generic group record (flag field, number, name, index key, favourite, up to 120 members).
// No operation sends or reads it; the layout is kept for models that carry contact groups.
#pragma once

#include "FWKCTVCommon/Classes/PABParser/MRVPABGroupRecord.h"

class comKorvalenNdLoomfieldScannerMRVPABParseGroup
    : public MRVPABGroupRecord<kMRVPABGenericGroupLayout> {
public:
    using MRVPABGroupRecord::MRVPABGroupRecord;
    // The flag field stays zero: nothing defines what the flag would mean here.
    static comKorvalenNdLoomfieldScannerMRVPABParseGroup initWithGroupFlag(std::uint8_t) {
        return {};
    }

    void setIndexKey(const mrv_pab::Text& key) { mrv_pab::writeText(image_, 70, 20, key); }
    mrv_pab::Text getIndexKey() const { return mrv_pab::readText(image_, 70, 20); }
    void setFavourite(std::uint8_t favourite) {
        image_[92] = 0;
        image_[93] = favourite;
    }
    bool getFavourite() const { return image_[92] != 0 || image_[93] != 0; }
};
