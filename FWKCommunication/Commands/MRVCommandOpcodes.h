// Opcodes of the device command set.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t kMRVOpWakeUp = 0xC3;
inline constexpr std::uint8_t kMRVOpReserveUnit = 0x16;
inline constexpr std::uint8_t kMRVOpInquiry = 0x12;
inline constexpr std::uint8_t kMRVOpModeSelect = 0x55;
inline constexpr std::uint8_t kMRVOpModeSense = 0x5A;
inline constexpr std::uint8_t kMRVOpSetWindow = 0x24;
inline constexpr std::uint8_t kMRVOpSend = 0x2A;
inline constexpr std::uint8_t kMRVOpScan = 0x1B;
inline constexpr std::uint8_t kMRVOpReadBlockHeader = 0xC2;
inline constexpr std::uint8_t kMRVOpRead = 0x28;
inline constexpr std::uint8_t kMRVOpInitialize = 0x07;
inline constexpr std::uint8_t kMRVOpReleaseUnit = 0x17;
inline constexpr std::uint8_t kMRVOpTestUnitReady = 0xC1;
inline constexpr std::uint8_t kMRVOpGetPAB = 0xD0;
inline constexpr std::uint8_t kMRVOpSetPAB = 0xD1;  // also DelAndSetPAB
inline constexpr std::uint8_t kMRVOpPabDownload = 0xD2;
inline constexpr std::uint8_t kMRVOpPabUpload = 0xD3;

// Mode pages of ModeSelect and ModeSense.
inline constexpr std::uint8_t kMRVPageMeasureUnit = 0x03;
inline constexpr std::uint8_t kMRVPageSubDevices = 0x20;
inline constexpr std::uint8_t kMRVPageScanSetting = 0x21;
inline constexpr std::uint8_t kMRVPageScanSettingExtended = 0x22;

// Largest size a Read command asks for.
inline constexpr std::uint32_t kMRVMaxReadSize = 0x40000;

// Commands whose body is encrypted and carries the device password; never dumped to the log.
constexpr bool MRVIsEncryptedCommand(std::uint8_t opcode) {
    return opcode == kMRVOpReserveUnit || (opcode >= kMRVOpGetPAB && opcode <= kMRVOpPabUpload);
}
