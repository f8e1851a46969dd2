/*
 * Packs a ready-made run of sections into one backup block, taking the checksum from the section
 * bytes alone and reporting success or refusal through the returned status.
 */
#include "FWKCTVCommon/Classes/PABParser/MRVPABBackupBlock.h"

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPABHeader.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"

namespace mrv_pab {

std::uint32_t makeBackupBlock(std::uint16_t sectionCount, const std::vector<std::uint8_t>& sections,
                              bool scramblePassword, std::vector<std::uint8_t>& outBlock) {
    // A length of 65535 still passes and 65536 does not. A refusal returns before outBlock is
    // touched.
    if (sections.size() > kMaxBlockSections) {
        MRV_LOG_ERRORF("block sections of %zu bytes are too large for the checksum",
                       sections.size());
        return kMRVPABBadArgument;
    }
    comKorvalenNdLoomfieldScannerMRVPABHeader1 header;
    header.numberHeader2(sectionCount);
    header.version(1);
    header.checkSum(true);
    header.securityCheck(0);
    header.password(0);
    header.checksumData(comKorvalenNdLoomfieldScannerMRVUtility::checksum2(sections));
    header.setNeedEncodePassword(scramblePassword);
    // This replaces what outBlock held, so sections must not be the same vector: its bytes would
    // be gone before the append.
    outBlock = header.get();
    outBlock.insert(outBlock.end(), sections.begin(), sections.end());
    return kMRVPABSuccess;
}

}  // namespace mrv_pab
