/*
 * Builds the byte blocks for the scan commands and holds the two Blowfish entry points of the
 * builder. Each make method fills a body, either four literal bytes or a page or window object,
 * and hands it to frameBlock, which puts the 8-byte header in front. Of the commands built here
 * only ReserveUnit is encrypted, so it alone can fail and returns an optional. The methods are
 * const and share nothing but deviceInfor_, which the cipher methods pass on to choose the key, so
 * no call here depends on an earlier one.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"

#include <algorithm>
#include <span>

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/Commands/MRVCommandFraming.h"
#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVCommandBodies.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVBlowfishWrapper.h"
#include "Logger/Logger.h"

using Builder = comKorvalenNdLoomfieldScannerMRVECBAdderess;
using mrv_commands::frameBlock;

namespace {

constexpr std::size_t kPlainTextField = 33;  // the ReserveUnit parameter texts
constexpr std::size_t kPasswordField = 128;

// The parameter texts are fixed arrays that may lack a terminator; pass at most the array.
template <std::size_t N>
std::array<char, N + 1> terminated(const char (&text)[N]) {
    // The extra element is zeroed and never overwritten, so the copy ends in a terminator even
    // when all N characters are in use: a full 33-character array becomes 34 characters, the last
    // one 0.
    std::array<char, N + 1> out{};
    std::copy_n(text, N, out.begin());
    return out;
}

// The page code goes in the first of four body bytes, and the public mode sense methods differ
// only in that code. Page 0x21 for client 4 gives 04 5A 00 00 00 00 00 04, then 21 00 00 00.
Builder::Block modeSense(std::uint8_t clientID, std::uint8_t page) {
    const std::uint8_t body[4] = {page, 0, 0, 0};
    return frameBlock(clientID, kMRVOpModeSense, false, body);
}

// Normal and cancel share one opcode; only the first body byte, 0x00 or 0x80, tells them apart.
Builder::Block initialize(std::uint8_t clientID, std::uint8_t flag) {
    const std::uint8_t body[4] = {flag, 0, 0, 0};
    return frameBlock(clientID, kMRVOpInitialize, false, body);
}

}  // namespace

// The braces matter: they zero the record, so that no key flag is set by chance.
comKorvalenNdLoomfieldScannerMRVECBAdderess::comKorvalenNdLoomfieldScannerMRVECBAdderess()
    : deviceInfor_{} {}

// The record is copied. Flags the caller changes afterwards do not reach this builder, so set them
// before constructing it.
comKorvalenNdLoomfieldScannerMRVECBAdderess::comKorvalenNdLoomfieldScannerMRVECBAdderess(
    const _MRVDeviceInfor& deviceInfo)
    : deviceInfor_(deviceInfo) {}

// An empty body still yields a full 8-byte header, whose length field is 0.
Builder::Block Builder::makeCommand_WakeUp(std::uint8_t clientID) const {
    return frameBlock(clientID, kMRVOpWakeUp, false, {});
}

// Copies the texts into a 272-byte body, encrypts it and frames it. As 272 is a multiple of 8, no
// padding is added and the block is 280 bytes long.
std::optional<Builder::Block> Builder::makeCommand_ReserveUnit_withRequestType_withParam(
    std::uint8_t clientID, int requestType, const _MRVCommandReserveParam& param) const {
    // terminated() takes its size from the argument, so a resized parameter array would still
    // compile; these checks stop the build instead.
    static_assert(sizeof param.codeSet == kPlainTextField);
    static_assert(sizeof param.password == kPasswordField);
    comKorvalenNdLoomfieldScannerMRVReserveUnit body;
    // The cast keeps the low eight bits, and the body puts the low four of those into the high
    // half of byte 0: 0x19 is sent as 0x90.
    body.requestType(static_cast<std::uint8_t>(requestType));
    // The temporary array lives until the end of the statement, long enough for the setter to copy
    // the text into the body.
    body.codeSet(terminated(param.codeSet).data());
    body.hostName(terminated(param.hostName).data());
    body.userName(terminated(param.userName).data());
    body.groupName(terminated(param.groupName).data());
    // Held in a named variable, unlike the other texts, because this copy has to be wiped once the
    // body has taken the password.
    auto password = terminated(param.password);
    body.password(password.data());
    mfp::secureWipe(std::span(password));

    auto encrypted = arrayEcbEncrypt_withLen(body.dataBody(), body.getDatalength());
    // The plain body holds the password too. It is wiped after encryption has read it but before
    // the result is tested, so that the failure path is covered as well.
    mfp::secureWipe(std::span(body.body));
    if (!encrypted) {
        MRV_LOG_ERROR("ReserveUnit body could not be encrypted");
        return std::nullopt;
    }
    return frameBlock(clientID, kMRVOpReserveUnit, true, *encrypted);
}

Builder::Block Builder::makeCommand_Inquiry(std::uint8_t clientID) const {
    return frameBlock(clientID, kMRVOpInquiry, false, {});
}

Builder::Block Builder::makeCommand_ModeSelectMUP_withParam(
    std::uint8_t clientID, const _MRVCommandSelectMUPParam& param) const {
    comKorvalenNdLoomfieldScannerMRVModeSelectMeasureUnitPage page;
    page.basicMeasureUnit(param.basicMeasureUnit);
    page.measureUnitDivisor(param.measureUnitDivisor);
    return frameBlock(clientID, kMRVOpModeSelect, false, page.body);
}

Builder::Block Builder::makeCommand_ModeSelectSDP_withParam(
    std::uint8_t clientID, const _MRVCommandSelectSDPParam& param) const {
    MRV_LOG_DEBUGF("      scanMode = %d", param.scanMode);
    MRV_LOG_DEBUGF("      duplex = %d", param.duplex);
    comKorvalenNdLoomfieldScannerMRVModeSelectSubDevicesPage page;
    // The page setters OR their bits into the body, so each is called at most once on a fresh
    // page. Scan mode 1 becomes 0x40 in byte 2.
    page.sMode(static_cast<std::uint8_t>(param.scanMode));
    page.duplex(param.duplex);
    // The device takes the first scan side as 0 whenever it reports a back side.
    if (param.supportsBackSide != 0) page.firstScanSide(0);
    return frameBlock(clientID, kMRVOpModeSelect, false, page.body);
}

Builder::Block Builder::makeCommand_ModeSenseSettingPage(std::uint8_t clientID) const {
    return modeSense(clientID, kMRVPageScanSetting);
}

Builder::Block Builder::makeCommand_ModeSenseSettingExtendedPage(std::uint8_t clientID) const {
    return modeSense(clientID, kMRVPageScanSettingExtended);
}

Builder::Block Builder::makeCommand_ModeSenseMUP(std::uint8_t clientID) const {
    return modeSense(clientID, kMRVPageMeasureUnit);
}

Builder::Block Builder::makeCommand_ModeSenseSDP(std::uint8_t clientID) const {
    return modeSense(clientID, kMRVPageSubDevices);
}

// Resolution, composition and the two areas come from the parameters. param.threshold and
// param.bitsPerPixel are not read: the threshold is fixed below and the window object presets the
// bits per pixel to 8.
Builder::Block Builder::makeCommand_SetWindow_withParam(
    std::uint8_t clientID, const _MRVCommandSetWindowParam& param) const {
    MRV_LOG_DEBUGF("      resolution = %d, %d", param.resolutionX, param.resolutionY);
    MRV_LOG_DEBUGF("      ImageArea (1/1200 inch unit): origin=(%d, %d) ; width,height=(%d , %d)",
                   static_cast<int>(param.imageAreaOriginX),
                   static_cast<int>(param.imageAreaOriginY), static_cast<int>(param.imageAreaWidth),
                   static_cast<int>(param.imageArealength));
    MRV_LOG_DEBUGF(
        "      TransferArea (1/1200 inch unit): origin=(%d, %d) ; width,height=(%d , %d)",
        static_cast<int>(param.transferAreaOriginX), static_cast<int>(param.transferAreaOriginY),
        static_cast<int>(param.transferAreaWidth), static_cast<int>(param.transferArealength));
    MRV_LOG_DEBUGF("      compositionID = 0x%x", param.imageComposition);

    comKorvalenNdLoomfieldScannerMRVSetWindow window;
    window.resolution_andParam(param.resolutionX, param.resolutionY);
    window.imageComposition(param.imageComposition);
    // Areas are in 1/1200 inch, whatever the resolution: a width of 10200 is 8.5 inches and is
    // sent as 00 00 27 D8.
    window.imageArea_andParam_andParam2_andParam3(param.imageAreaOriginX, param.imageAreaOriginY,
                                                  param.imageAreaWidth, param.imageArealength);
    window.transferArea_andParam_andParam2_andParam3(
        param.transferAreaOriginX, param.transferAreaOriginY, param.transferAreaWidth,
        param.transferArealength);
    window.threshold(128);
    return frameBlock(clientID, kMRVOpSetWindow, false, window.body);
}

// The table is sent unencrypted as the whole body, so the header length is 768, or 03 00 in its
// last two bytes.
Builder::Block Builder::makeCommand_Send_withLUT(std::uint8_t clientID,
                                                 const std::array<std::uint8_t, 768>& lut) const {
    return frameBlock(clientID, kMRVOpSend, false, lut);
}

Builder::Block Builder::makeCommand_Scan(std::uint8_t clientID) const {
    return frameBlock(clientID, kMRVOpScan, false, {});
}

Builder::Block Builder::makeCommand_ReadBlockHeader(std::uint8_t clientID) const {
    return frameBlock(clientID, kMRVOpReadBlockHeader, false, {});
}

Builder::Block Builder::makeCommand_Read_withRequestSize(std::uint8_t clientID,
                                                         std::uint32_t requestSize) const {
    // The size is clamped without an error, so a caller must expect less than it asked for:
    // 0x50000 goes out as 0x40000. The limit fits in 24 bits, which is why three size bytes are
    // enough.
    const std::uint32_t size = std::min(requestSize, kMRVMaxReadSize);
    const std::uint8_t body[4] = {0, static_cast<std::uint8_t>(size >> 16),
                                  static_cast<std::uint8_t>(size >> 8),
                                  static_cast<std::uint8_t>(size)};
    return frameBlock(clientID, kMRVOpRead, false, body);
}

Builder::Block Builder::makeCommand_InitializeNormal(std::uint8_t clientID) const {
    return initialize(clientID, 0x00);
}

Builder::Block Builder::makeCommand_InitializeCancel(std::uint8_t clientID) const {
    return initialize(clientID, 0x80);
}

Builder::Block Builder::makeCommand_ReleaseUnit(std::uint8_t clientID) const {
    return frameBlock(clientID, kMRVOpReleaseUnit, false, {});
}

Builder::Block Builder::makeCommand_TestUnitReady(std::uint8_t clientID) const {
    return frameBlock(clientID, kMRVOpTestUnitReady, false, {});
}

std::optional<std::vector<std::uint8_t>> Builder::arrayEcbEncrypt_withLen(const std::uint8_t* bytes,
                                                                          int length) const {
    // Tested before the cast below, where a negative length would turn into a huge unsigned size.
    if (bytes == nullptr || length <= 0) return std::nullopt;
    return comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::ecbEncrypt_with_deviceInfo(
        std::span(bytes, static_cast<std::size_t>(length)), deviceInfor_);
}

std::optional<std::vector<std::uint8_t>> Builder::arrayEcbDecrypt_withLen(const std::uint8_t* bytes,
                                                                          int length) const {
    if (bytes == nullptr || length <= 0) return std::nullopt;
    // The whole length is passed as the valid length, so the zero padding added by encryption
    // stays in the result and the caller must find the real end of the data itself.
    return comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::
        ecbDecrypt_validDataLength_with_deviceInfo(
            std::span(bytes, static_cast<std::size_t>(length)), static_cast<std::uint64_t>(length),
            deviceInfor_);
}
