// The layout of a backup file around its encrypted body:
//   UEL (ESC "%-12345X"), four PJL lines, a 64-byte header (big-endian), the body, UEL.
// Header: product signature [0,16), time stamp [16,32), deviceid 0x00100007 [32,36),
// binarysize [44,48), body checksum [48,52), binaryformat 2 [56,60), header checksum [60,64)
// over the header with that field zero; both checksums are checksum4.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

inline constexpr std::uint32_t kMRVBackupFormatError = 0x20000008;

std::vector<std::uint8_t> mrvBackupFileBytes(const std::string& signature,
                                             const std::string& timeStamp,
                                             std::span<const std::uint8_t> encryptedBody);

struct MRVBackupFileParts {
    std::span<const std::uint8_t> encryptedBody;
};

// Checks the wrapper, the header and the footer in the order the restore reports them; 0 with
// the body's bytes in `parts`, else kMRVBackupFormatError (logged). A product other than
// `expectedSignature` only logs two debug lines. A binarysize that is not whole cipher blocks
// is refused: the last block would need bytes the file does not hold there.
std::uint32_t mrvParseBackupFile(std::span<const std::uint8_t> file,
                                 const std::string& expectedSignature, MRVBackupFileParts* parts);

// The decrypted body: its index checked (format version 1, fewer than 9 blocks) and the rest
// read into the data set; 0 or kMRVBackupFormatError.
std::uint32_t mrvReadBackupBody(std::span<const std::uint8_t> body,
                                comKorvalenNdLoomfieldScannerMRVRecordDatas* data);
