// The command builder: turns the parameters of one command into the whole block a transport
// sends (8-byte header, then the body, encrypted where the command requires it). It keeps only
// the connection record, whose flags choose the Blowfish key.
//
// Encrypted blocks (ReserveUnit and the address-book commands) carry the device password:
// callers never dump them, nor the plain bodies, to the log.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "FWKCommunication/Commands/MRVCommandParams.h"
#include "FWKCommunication/MRVDeviceInfor.h"

class comKorvalenNdLoomfieldScannerMRVECBAdderess {
public:
    using Block = std::vector<std::uint8_t>;

    // init: an all-zero record.
    comKorvalenNdLoomfieldScannerMRVECBAdderess();
    // initWithDeviceInfo:
    explicit comKorvalenNdLoomfieldScannerMRVECBAdderess(const _MRVDeviceInfor& deviceInfo);

    const _MRVDeviceInfor& deviceInfor() const { return deviceInfor_; }

    // Scan commands. ReserveUnit fails (none) only when its body cannot be encrypted.
    Block makeCommand_WakeUp(std::uint8_t clientID) const;
    std::optional<Block> makeCommand_ReserveUnit_withRequestType_withParam(
        std::uint8_t clientID, int requestType, const _MRVCommandReserveParam& param) const;
    Block makeCommand_Inquiry(std::uint8_t clientID) const;
    Block makeCommand_ModeSelectMUP_withParam(std::uint8_t clientID,
                                              const _MRVCommandSelectMUPParam& param) const;
    Block makeCommand_ModeSelectSDP_withParam(std::uint8_t clientID,
                                              const _MRVCommandSelectSDPParam& param) const;
    Block makeCommand_ModeSenseSettingPage(std::uint8_t clientID) const;
    Block makeCommand_ModeSenseSettingExtendedPage(std::uint8_t clientID) const;
    Block makeCommand_ModeSenseMUP(std::uint8_t clientID) const;
    Block makeCommand_ModeSenseSDP(std::uint8_t clientID) const;
    Block makeCommand_SetWindow_withParam(std::uint8_t clientID,
                                          const _MRVCommandSetWindowParam& param) const;
    Block makeCommand_Send_withLUT(std::uint8_t clientID,
                                   const std::array<std::uint8_t, 768>& lut) const;
    Block makeCommand_Scan(std::uint8_t clientID) const;
    Block makeCommand_ReadBlockHeader(std::uint8_t clientID) const;
    // The size asked for is at most 0x40000.
    Block makeCommand_Read_withRequestSize(std::uint8_t clientID, std::uint32_t requestSize) const;
    Block makeCommand_InitializeNormal(std::uint8_t clientID) const;
    Block makeCommand_InitializeCancel(std::uint8_t clientID) const;
    Block makeCommand_ReleaseUnit(std::uint8_t clientID) const;
    Block makeCommand_TestUnitReady(std::uint8_t clientID) const;

    // Address-book commands; none on failure (logged). PabDownload and PabUpload always carry
    // client id 0.
    std::optional<Block> makeCommand_GetPAB_withParam(std::uint8_t clientID,
                                                      const _MRVCommandGetPABParam& param) const;
    std::optional<Block> makeCommand_SetPAB_withParam(std::uint8_t clientID,
                                                      const _MRVCommandSetPABParam& param) const;
    std::optional<Block> makeCommand_DelAndSetPAB_withParam(
        std::uint8_t clientID, const _MRVCommandDelAndSetPABParam& param) const;
    std::optional<Block> makeCommand_PabDownload_withParam(
        std::uint8_t clientID, const _MRVCommandPABDOWNLOADParam& param) const;
    std::optional<Block> makeCommand_PabUpload_withParam(
        std::uint8_t clientID, const _MRVCommandPABUPLOADParam& param) const;

    // A header 2 with start number 0.
    static std::vector<std::uint8_t> pab_MakePabHeader2Data_infoType_numberOfRecord(
        std::uint8_t infoID, std::uint8_t infoType, std::uint16_t numberOfRecord);

    // Blowfish ECB with the record's key, zero-padded to a multiple of 8; none for no bytes.
    std::optional<std::vector<std::uint8_t>> arrayEcbEncrypt_withLen(const std::uint8_t* bytes,
                                                                     int length) const;
    // Decrypts a whole encrypted body (a multiple of 8 bytes); none otherwise.
    std::optional<std::vector<std::uint8_t>> arrayEcbDecrypt_withLen(const std::uint8_t* bytes,
                                                                     int length) const;

private:
    _MRVDeviceInfor deviceInfor_;
};
