// Reading a backup body (the blocks after the index) back into a data set.
#include "FWKCTVCommon/Classes/PABParser/MRVPABSections.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "Logger/Logger.h"

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;
using Header1 = comKorvalenNdLoomfieldScannerMRVPABHeader1;
using Header2 = comKorvalenNdLoomfieldScannerMRVPABHeader2;

namespace {

// Must match the values the backup writer puts in its headers.
constexpr std::uint8_t kInfoTypeSet = 1;
constexpr std::uint8_t kInfoTypeDelete = 2;

// One header 2 and what follows it.
std::uint32_t readSection(std::span<const std::uint8_t>& cursor,
                          comKorvalenNdLoomfieldScannerMRVRecordDatas& datas) {
    if (cursor.size() < Header2::kSize) {
        MRV_LOG_ERROR("data is not enough size to parse header2");
        return kMRVPABGeneralError;
    }
    // The cursor is shared with the caller and moves past what is read, so the next section starts
    // where this one ends.
    const Header2 header(mrv_pab::take(cursor, Header2::kSize));
    MRV_LOG_DEBUGF("infoType = %d", header.getInfoType());
    MRV_LOG_DEBUGF("infoID = %d", header.getInfoID());
    const std::size_t count = header.getNumberOfRecords();
    if (header.getInfoType() == kInfoTypeSet) {
        // An empty set section is its header alone, so the cursor already stands at the next
        // header.
        if (count == 0) {
            MRV_LOG_DEBUGF("Have zero records type = %d", header.getInfoID());
            return kMRVPABSuccess;
        }
        // Record lengths are known only to the parser, which reports how many bytes it consumed;
        // the cursor moves by that amount.
        std::uint64_t used = 0;
        const std::uint32_t status = mrv_pab::parseSetSection(header, cursor, datas, used);
        if (status != kMRVPABSuccess) return status;
        cursor = cursor.subspan(used);
        return kMRVPABSuccess;
    }
    if (header.getInfoType() == kInfoTypeDelete) {
        // Checked before the subspan, which may not go past the end. A count of 3 needs six bytes.
        if (cursor.size() < 2 * count) {
            MRV_LOG_ERROR("delete list is longer than the remaining data");
            return kMRVPABGeneralError;
        }
        // The numbers are skipped: they name free entries, which a data set has no place for.
        cursor = cursor.subspan(2 * count);
        return kMRVPABSuccess;
    }
    // The length of an unknown section cannot be told, so reading cannot go on after it.
    MRV_LOG_ERROR("not supported infoType");
    return kMRVPABGeneralError;
}

}  // namespace

// Adds what it reads to outDatas. When a later section fails, the records of the earlier ones stay
// there, so a caller should discard the data set on any status but success.
std::uint32_t PAB::pab_Read_BackUpdata_WithPABCommandFormat_outRecordDatas(
    const std::optional<std::span<const std::uint8_t>>& body, Datas* outDatas) const {
    if (outDatas == nullptr) {
        MRV_LOG_ERROR("recordDatas is nil");
        return kMRVPABBadArgument;
    }
    if (!body) {
        MRV_LOG_ERROR("deviceData is nil");
        return kMRVPABBadArgument;
    }
    std::span<const std::uint8_t> cursor = *body;
    // Too short for even one block is a bad argument. Later in the body, a short remainder simply
    // ends the loop, which is how a padding tail smaller than a header 1 is passed over.
    if (cursor.size() < Header1::kSize) {
        MRV_LOG_ERROR("data is not enough size to parse header1");
        return kMRVPABBadArgument;
    }
    while (cursor.size() >= Header1::kSize) {
        const Header1 header(mrv_pab::take(cursor, Header1::kSize));
        MRV_LOG_DEBUG("-----------------");
        MRV_LOG_DEBUGF("numberOfHeader2 = %d", header.getNumberOfHeader2());
        // Each block states how many sections follow its header. A failed section ends the whole
        // read, as the cursor is then no longer at a known place.
        for (std::uint16_t i = 0; i < header.getNumberOfHeader2(); ++i) {
            const std::uint32_t status = readSection(cursor, *outDatas);
            if (status != kMRVPABSuccess) return status;
        }
    }
    // Linking waits until all blocks are read, so a group finds its members whatever the order of
    // the blocks.
    return mrv_pab::linkGroups(*outDatas);
}
