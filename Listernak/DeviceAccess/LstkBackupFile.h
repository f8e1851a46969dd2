// The backup file: the exit sequence, four PJL lines, a 64-byte big-endian header with the
// product signature and both checksums, the enciphered block file and the exit sequence again.
// The block file holds a 48-byte header (version 1, first-block offset 48, 8 blocks, the block
// sizes) and eight address-book request blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Listernak/DeviceAccess/LSTKDataSet.h"

namespace Lstk {

inline constexpr std::string_view kBackupUEL = "\x1b%-12345X";
inline constexpr std::string_view kBackupSignature = "TORVE-AIO-WQS";
inline constexpr std::string_view kBackupOtherSignature = "BESKA-AIO-WQS";
inline constexpr std::string_view kBackupEnterLine = "@PJL ENTER LANGUAGE=DOWNLOAD\r";
inline constexpr std::size_t kBackupHeaderSize = 64;
inline constexpr std::uint32_t kBackupDeviceWord = 0x00100007;
inline constexpr std::uint32_t kBackupFormatWord = 2;
inline constexpr std::size_t kBlockFileHeaderSize = 48;
inline constexpr std::uint32_t kBlockFileVersion = 1;
inline constexpr std::size_t kBackupBlocks = 8;
inline constexpr int kLogBackup = 0x800A0;        // GBKFILE, INFO
inline constexpr int kLogBackupBlocks = 0x80014;  // GBKFILE, TRACE

// Header fields.
inline constexpr std::size_t kHeaderDate = 16;
inline constexpr std::size_t kHeaderDeviceWord = 32;
inline constexpr std::size_t kHeaderBodyLength = 44;
inline constexpr std::size_t kHeaderBodySum = 48;
inline constexpr std::size_t kHeaderFormatWord = 56;
inline constexpr std::size_t kHeaderSum = 60;

// The 32-bit sum of the big-endian 32-bit words; a last part of fewer than 4 bytes makes none.
std::uint32_t BackupChecksum(std::span<const std::uint8_t> bytes);
// The header's sum with its own checksum word taken as zero.
std::uint32_t BackupHeaderChecksum(std::span<const std::uint8_t, kBackupHeaderSize> header);

// The restore of a whole file's bytes, and of a deciphered block file; 0 or LSTKERR_FILE_FORMAT
// (the reason logged). The kinds set by the blocks read before a failing one stay replaced.
std::uint32_t RestoreBytes(std::span<const std::uint8_t> file, LSTKDATA& out);
std::uint32_t RestoreBlockFile(std::span<const std::uint8_t> plain, LSTKDATA& out);

}  // namespace Lstk
