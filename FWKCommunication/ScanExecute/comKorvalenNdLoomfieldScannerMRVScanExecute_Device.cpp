// Device capacity, the scan setting pages and the address-book commands of the engine.
#include <climits>
#include <cstring>

#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"
#include "FWKCommunication/ScanExecute/MRVScanExecuteGuard.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVDeviceCapacity.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"

using Engine = comKorvalenNdLoomfieldScannerMRVScanExecute;
using Builder = comKorvalenNdLoomfieldScannerMRVECBAdderess;
using Header = comKorvalenNdLoomfieldScannerMRVPSCHeader;
using Utility = comKorvalenNdLoomfieldScannerMRVUtility;

namespace {

// Smallest body each page must have before its fields are read. The measure unit page needs 6
// bytes because its last field takes bytes 4 and 5, and the sub-device page needs 46 because byte
// 45 is read. The two setting pages ask for more than is read: up to byte 21 of 32, and up to byte
// 37 of 96.
constexpr std::size_t kMeasureUnitPageBytes = 6;
constexpr std::size_t kSubDevicesPageBytes = 46;
constexpr std::size_t kSettingPageBytes = 32;
constexpr std::size_t kExtendedPageBytes = 96;
constexpr std::size_t kAddingStringBytes = 34;

// The result is a view into the reply, not a copy. It must be taken again whenever the reply is
// cleared or refilled. A reply of header size or less gives an empty view, so callers only have to
// check the size.
std::span<const std::uint8_t> bodyOf(const Engine::Reply& reply) {
    if (reply.size() <= static_cast<std::size_t>(Header::kSize)) return {};
    return std::span<const std::uint8_t>(reply).subspan(Header::kSize);
}

// Counts down from highestBit, with bit 0 the lowest: bits(v, 5, 2) covers bits 5 and 4.
std::uint8_t bits(std::uint8_t value, int highestBit, int count) {
    return Utility::GetBits_startBitNum_count(value, highestBit, count);
}

// The name goes to a "%s" format, which must not get a null pointer, so a code without a name
// becomes "?".
const char* resultName(std::int32_t code) {
    const char* name = comKorvalenNdLoomfieldScannerMRVReplyStatus::getErrorString(code);
    return name ? name : "?";
}

}  // namespace

// An exception also gives false, through guarded. After false the capacity may be partly filled,
// because the measure unit is stored before the second page is requested.
bool Engine::getDeviceInformation(comKorvalenNdLoomfieldScannerMRVDeviceCapacity* capacity) {
    if (!capacity) {
        MRV_LOG_ERROR("getDeviceInformation: param invalid");
        return false;
    }
    return guarded(false, [&] { return readDeviceCapacity(capacity); });
}

bool Engine::readDeviceCapacity(comKorvalenNdLoomfieldScannerMRVDeviceCapacity* capacity) {
    Reply reply;
    reply.reserve(kReplyCapacity);
    // A failing code is only logged here. What decides is the length check below: a complete page
    // is used even with an error code, and a short one ends the call.
    if (RunCommand_ModeSenseMUP(&reply) != MRVResult::NO_ERROR) {
        MRV_LOG_ERROR(
            "RunCommand_ModeSenseMUP has error (device error), but still allow to get device "
            "information from device -> [receivedData]");
    }
    std::span<const std::uint8_t> body = bodyOf(reply);
    if (body.size() < kMeasureUnitPageBytes) {
        MRV_LOG_ERROR("RunCommand_ModeSenseMUP return body with not enough length");
        return false;
    }
    MRV_LOG_DEBUG("RunCommand_ModeSenseMUP:");
    LogHexData(reply);
    capacity->setBasicMeasureUnit(body[2]);
    capacity->setMeasureUnitDivisor(Utility::GetBigShort(body.subspan(4)));

    reply.clear();
    if (RunCommand_ModeSenseSDP(&reply) != MRVResult::NO_ERROR) {
        MRV_LOG_ERROR(
            "RunCommand_ModeSenseSDP has error (device error), but still allow to get device "
            "information from device -> [receivedData]");
    }
    // Taken again because the second command refilled the buffer and the earlier view is no longer
    // valid.
    body = bodyOf(reply);
    if (body.size() < kSubDevicesPageBytes) {
        MRV_LOG_ERROR("RunCommand_ModeSenseSDP return body with not enough length");
        return false;
    }
    MRV_LOG_DEBUG("RunCommand_ModeSenseSDP:");
    LogHexData(reply);
    capacity->setSupportADF(bits(body[2], 1, 2) != 0);
    // Byte 5 holds two fields. With 0x18 (0001 1000), bits 5 and 4 are 01, so duplex is true, and
    // bits 3 and 2 are 10, the back side direction.
    capacity->setDuplex(bits(body[5], 5, 2) != 0);
    // Stays 0 unless the device record declares back side support. The setter runs either way, so
    // a reused capacity object keeps no old direction.
    std::uint8_t backSide = 0;
    if (deviceInfor_.isSupportBackSideDevice != 0) {
        backSide = bits(body[5], 3, 2);
        MRV_LOG_DEBUGF("Back Side Direction:0x%x", backSide);
    }
    capacity->setBackSideDirection(backSide);
    const auto u16 = [&body](std::size_t offset) {
        return Utility::GetBigShort(body.subspan(offset));
    };
    // Minimum and maximum pairs, X before Y, flatbed before ADF, in bytes 8 to 23. The numbers are
    // stored as sent, with no conversion by the measure unit and divisor set above.
    capacity->setMinSizeFlatbedX(u16(8));
    capacity->setMaxSizeFlatbedX(u16(10));
    capacity->setMinSizeFlatbedY(u16(12));
    capacity->setMaxSizeFlatbedY(u16(14));
    capacity->setMinSizeAdfX(u16(16));
    capacity->setMaxSizeAdfX(u16(18));
    capacity->setMinSizeAdfY(u16(20));
    capacity->setMaxSizeAdfY(u16(22));
    capacity->setDeviceSupportedImageType(bits(body[45], 3, 4));
    MRV_LOG_DEBUGF("deviceSupportedImageType:0x%x", capacity->deviceSupportedImageType());
    return true;
}

// Only page is required; extended and adfPaperExists may be null. ILLEGAL_REQUEST is the answer
// both for a null page and for an exception.
std::int32_t Engine::getScanSettingPage_with_outExtenedSetting_with_outAdfPaperExists(
    _MRVEventScanSettingPage* page, _MRVEventScanSettingExtendedPage* extended,
    bool* adfPaperExists) {
    if (!page) return MRVResult::ILLEGAL_REQUEST;
    return guarded(MRVResult::ILLEGAL_REQUEST,
                   [&] { return readScanSettingPages(page, extended, adfPaperExists); });
}

std::int32_t Engine::readScanSettingPages(_MRVEventScanSettingPage* page,
                                          _MRVEventScanSettingExtendedPage* extended,
                                          bool* adfPaperExists) {
    *page = {};
    // Cleared before the first command, so a failure leaves zeroed fields and not those of an
    // earlier call. adfPaperExists is not cleared: it is written only once a complete setting page
    // has arrived.
    if (extended) *extended = {};
    Reply reply;
    reply.reserve(kReplyCapacity);
    // Can block the caller: with 10 attempts and a one-second pause before each repeat, the pauses
    // alone can take 9 seconds.
    std::int32_t result = RunCommand_TestUnitReady(&reply);
    if (result != MRVResult::NO_ERROR) return result;

    reply.clear();
    result = RunCommand_ModeSenseSettingPage(&reply);
    if (result != MRVResult::NO_ERROR) return result;
    std::span<const std::uint8_t> b = bodyOf(reply);
    // Stricter than the capacity pages: here an error code ends the call even when a body came
    // with it.
    if (b.size() < kSettingPageBytes) return MRVResult::HARDWARE_ERROR;
    // Read before the extended page is requested, so the paper status is the one held after the
    // setting page command.
    if (adfPaperExists) *adfPaperExists = m_Paper() != 0;

    page->fileFormat = Utility::GetBigShort(b.subspan(0));
    page->fileCompression = b[2];
    page->documentSize = b[3];
    page->resolutionH = Utility::GetBigShort(b.subspan(4));
    page->resolutionV = Utility::GetBigShort(b.subspan(6));
    // Byte 8 packs three fields, and bits 4 to 2 are not read. For 0xA1 (1010 0001), bits 7 and 6
    // are 10, bit 5 is set so both is true, and bits 1 and 0 give 01 for the binding.
    page->reserved1 = bits(b[8], 7, 2);
    page->both = bits(b[8], 5, 1) != 0;
    page->originalBinding = bits(b[8], 1, 2);
    page->contrast = b[9];
    page->brightness = b[10];
    page->reserved2 = b[11];
    page->imageComposition = b[12];
    page->reserved3 = b[13];
    page->reserved4 = bits(b[14], 7, 1) != 0;
    page->backgroundRemoval = bits(b[14], 6, 2);
    page->edgeEmphasis = bits(b[15], 7, 2);
    page->reserved5 = bits(b[15], 1, 2);
    page->frameRemovalUnit = bits(b[16], 7, 2);
    page->innerFrameRemovalUnit = bits(b[16], 5, 2);
    page->frameVerticalRemoval = b[17];
    page->frameHorizontalRemoval = b[18];
    page->innerFrameRemoval = b[19];
    // Decides whether the second request is made at all: 0 means no extended page. The value is
    // not used as a length; the extended body is checked against its own constant.
    page->extendedPageSize = Utility::GetBigShort(b.subspan(20));

    if (extended && page->extendedPageSize != 0) {
        reply.clear();
        result = RunCommand_ModeSenseSettingExtendedPage(&reply);
        // On this path page is already filled although the call reports a failure.
        if (result != MRVResult::NO_ERROR) return result;
        // No body at all is a hardware error, while a body that is merely short is accepted just
        // below. So 0 bytes fail, 1 to 95 bytes succeed with extended left zeroed, and 96 or more
        // fill it.
        if (reply.size() < static_cast<std::size_t>(Header::kSize) + 1) {
            return MRVResult::HARDWARE_ERROR;
        }
        b = bodyOf(reply);
        if (b.size() < kExtendedPageBytes) return MRVResult::NO_ERROR;
        extended->fileNameType = b[0];
        extended->folderCreate = b[1];
        // Panel text, kept as the device sent it; file-name users must sanitise it.
        const auto text = b.subspan(4, kAddingStringBytes);
        // The text ends at the first zero byte, or after 34 bytes if there is none. In that case
        // the terminator goes to index 34, so addingString needs room for 35 bytes.
        std::size_t length = 0;
        while (length < text.size() && text[length] != 0) ++length;
        std::memcpy(extended->addingString, text.data(), length);
        extended->addingString[length] = '\0';
    }
    return MRVResult::NO_ERROR;
}

// Sends one address-book block and judges the reply; with decryptedOut the reply body is
// decrypted into it. The blocks carry the device password and are never logged.
std::int32_t Engine::runAddressBookCommand(std::uint8_t opcode,
                                           const std::optional<std::vector<std::uint8_t>>& block,
                                           bool checkEmptyBlock, Reply* decryptedOut) {
    // The builder gives no block when it could not make one. checkEmptyBlock affects only the log
    // line; a missing or empty block is refused either way and nothing is sent.
    if (!block || block->empty()) {
        if (checkEmptyBlock) MRV_LOG_ERROR("sentCommand is invalid length");
        return MRVResult::SCANNER_INTERNAL_ERROR;
    }
    Reply reply;
    // Despite its name this covers only a failed exchange, which goes unlogged for GetPAB; the
    // later errors are logged for every opcode.
    const bool logAll = opcode != kMRVOpGetPAB;
    const std::int32_t exchange =
        ExecuteCommand_with_commandData_with_OutData(opcode, *block, &reply);
    if (exchange != MRVResult::NO_ERROR) {
        if (logAll) MRV_LOG_ERRORF("ERRCODE: %s", resultName(exchange));
        return exchange;
    }
    // A refusal is already logged by the reply judgement.
    const std::int32_t result = GetResultFromData_withInCommandData(reply, *block);
    if (result != MRVResult::NO_ERROR) return result;
    // Commands that expect no data end here, and whatever body the reply carries is ignored.
    if (!decryptedOut) return MRVResult::NO_ERROR;

    const std::span<const std::uint8_t> body = bodyOf(reply);
    if (body.empty()) {
        MRV_LOG_ERROR("outData is invalid length");
        return MRVResult::PAB_FATAL_ERROR;
    }
    // Made from the same device record as the builder that produced the block.
    const Builder builder(deviceInfor_);
    std::optional<std::vector<std::uint8_t>> plain;
    // The decryptor takes an int length. A larger body skips the call and leaves plain empty, so
    // it ends in the same error as a failed decryption.
    if (body.size() <= static_cast<std::size_t>(INT_MAX)) {
        plain = builder.arrayEcbDecrypt_withLen(body.data(), static_cast<int>(body.size()));
    }
    if (!plain) {
        // Not a whole number of cipher blocks: the reply is damaged.
        MRV_LOG_ERRORF("outData can not be decrypted: %zu bytes", body.size());
        return MRVResult::PAB_FATAL_ERROR;
    }
    *decryptedOut = std::move(*plain);
    return MRVResult::NO_ERROR;
}

// outData is replaced only on full success; after a failure it still holds its former content, so
// check the code first.
std::int32_t Engine::RunCommand_GetPAB_with_OutData(const _MRVCommandGetPABParam& param,
                                                    Reply* outData) {
    if (!outData) return MRVResult::SCANNER_INTERNAL_ERROR;
    return guarded(MRVResult::SCANNER_INTERNAL_ERROR, [&] {
        const Builder builder(deviceInfor_);
        return runAddressBookCommand(
            kMRVOpGetPAB, builder.makeCommand_GetPAB_withParam(m_clientID, param), false, outData);
    });
}

std::int32_t Engine::RunCommand_SetPAB(const _MRVCommandSetPABParam& param) {
    // The block is built inside guarded as well, so an exception while building it also becomes a
    // result code.
    return guarded(MRVResult::SCANNER_INTERNAL_ERROR, [&] {
        const Builder builder(deviceInfor_);
        return runAddressBookCommand(
            kMRVOpSetPAB, builder.makeCommand_SetPAB_withParam(m_clientID, param), false, nullptr);
    });
}

// Goes out under the same opcode as SetPAB; only the block from the builder differs.
std::int32_t Engine::RunCommand_DelAndSetPAB(const _MRVCommandDelAndSetPABParam& param) {
    return guarded(MRVResult::SCANNER_INTERNAL_ERROR, [&] {
        const Builder builder(deviceInfor_);
        return runAddressBookCommand(kMRVOpSetPAB,
                                     builder.makeCommand_DelAndSetPAB_withParam(m_clientID, param),
                                     false, nullptr);
    });
}

std::int32_t Engine::RunCommand_PABDOWNLOAD_outData(const _MRVCommandPABDOWNLOADParam& param,
                                                    Reply* outData) {
    if (!outData) return MRVResult::SCANNER_INTERNAL_ERROR;
    return guarded(MRVResult::SCANNER_INTERNAL_ERROR, [&] {
        const Builder builder(deviceInfor_);
        return runAddressBookCommand(kMRVOpPabDownload,
                                     builder.makeCommand_PabDownload_withParam(m_clientID, param),
                                     true, outData);
    });
}

// Returns just the judged result code, since no output buffer is passed on.
std::int32_t Engine::RunCommand_PABUPLOAD(const _MRVCommandPABUPLOADParam& param) {
    return guarded(MRVResult::SCANNER_INTERNAL_ERROR, [&] {
        const Builder builder(deviceInfor_);
        return runAddressBookCommand(kMRVOpPabUpload,
                                     builder.makeCommand_PabUpload_withParam(m_clientID, param),
                                     true, nullptr);
    });
}
