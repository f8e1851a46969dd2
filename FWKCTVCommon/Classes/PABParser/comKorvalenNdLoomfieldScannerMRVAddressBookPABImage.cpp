// The bulk download image: header 1, then the announced blocks of header 2 and records.
#include "FWKCTVCommon/Classes/PABParser/MRVPABSections.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "Logger/Logger.h"

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Header1 = comKorvalenNdLoomfieldScannerMRVPABHeader1;
using Header2 = comKorvalenNdLoomfieldScannerMRVPABHeader2;

// Turns a bulk download image into record data: after checking both arguments it takes header 1,
// walks the announced blocks in order and links the groups at the end. The cursor holds the bytes
// not yet read. An error returns at once and does not undo what earlier blocks stored in outDatas.
std::uint32_t PAB::pab_PabDownload_ParseToRecords_outRecordDatas(
    const std::optional<std::span<const std::uint8_t>>& image, Datas* outDatas) {
    if (outDatas == nullptr) {
        MRV_LOG_ERROR("recordDatas is nil");
        return kMRVPABBadArgument;
    }
    if (!image) {
        MRV_LOG_ERROR("deviceData is nil");
        return kMRVPABBadArgument;
    }
    std::span<const std::uint8_t> cursor = *image;
    if (cursor.size() < Header1::kSize) {
        MRV_LOG_ERROR("data is not enough size to parse header1");
        return kMRVPABBadArgument;
    }
    const Header1 header1(mrv_pab::take(cursor, Header1::kSize));
    if (header1.getPabVersion() <= 2) {
        MRV_LOG_ERROR("Pab version is not valid");
        return kMRVPABGeneralError;
    }
    for (std::uint16_t block = 0; block < header1.getNumberOfHeader2(); ++block) {
        if (cursor.size() < Header2::kSize) {
            MRV_LOG_ERROR("data is not enough size to parse header2");
            return kMRVPABGeneralError;
        }
        const Header2 header2(mrv_pab::take(cursor, Header2::kSize));
        // An empty block is its header 2 alone, so the next header 2 follows without moving the
        // cursor further.
        if (header2.getNumberOfRecords() == 0) {
            MRV_LOG_DEBUGF("Have zero records type = %d", header2.getInfoID());
            continue;
        }
        std::uint64_t used = 0;
        const std::uint32_t status = mrv_pab::parseSetSection(header2, cursor, *outDatas, used);
        if (status != kMRVPABSuccess) return status;
        // The parser reports in used how many bytes the records took, and the next header 2 starts
        // right behind them.
        cursor = cursor.subspan(used);
    }
    // Linking waits until the last block is read, so it works on the complete data set.
    return mrv_pab::linkGroups(*outDatas);
}
