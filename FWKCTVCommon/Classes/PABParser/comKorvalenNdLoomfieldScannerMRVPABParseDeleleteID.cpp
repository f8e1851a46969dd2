/*
 * Stores record numbers in the delete list's fixed buffer.
 */
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID.h"

#include "FWKCTVCommon/Classes/PABParser/MRVPABImage.h"

void comKorvalenNdLoomfieldScannerMRVPABParseDeleleteID::setIDByIndex_forIndex(std::int32_t number,
                                                                               std::size_t index) {
    if (2 * index + 2 > list_.size()) return;
    mrv_pab::putBig16(list_, 2 * index, number);
    // The reported length runs to the highest index written, so skipped slots below it count too.
    if (index > highest_) highest_ = index;
}
