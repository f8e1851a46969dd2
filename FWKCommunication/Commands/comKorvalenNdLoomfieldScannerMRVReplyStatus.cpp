/*
 * Maps a scanner reply to one result code in two stages. The status byte of the header decides
 * alone, except for a check condition, where three bytes of the sense data in the body decide.
 * GetResultFromData_withInCommandData drives this: it stores the status fields, logs a failed
 * status, runs the mappings and logs the name of the final code. The stored fields are overwritten
 * by the next reply that has a full header, so read them before examining another one.
 */
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVReplyStatus.h"

#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"

using Status = comKorvalenNdLoomfieldScannerMRVReplyStatus;

namespace {

struct NamedCode {
    std::int32_t code;
    const char* name;
};

// getErrorString returns the first entry that matches, so each code should appear once. A result
// code without an entry here still works, but its ERRCODE line in the log carries no name.
constexpr NamedCode kNames[] = {
    {MRVResult::NO_ERROR, "NO_ERROR"},
    {MRVResult::COMMAND_PENDING, "COMMAND_PENDING"},
    {MRVResult::SCANNER_INTERNAL_ERROR, "SCANNER_INTERNAL_ERROR"},
    {MRVResult::COMMAND_BUSY, "COMMAND_BUSY"},
    {MRVResult::COMMAND_ABORTED, "COMMAND_ABORTED"},
    {MRVResult::DEVICE_OFFLINE, "DEVICE_OFFLINE"},
    {MRVResult::DEVICE_NOT_CONFIGURED, "DEVICE_NOT_CONFIGURED"},
    {MRVResult::DEVICE_BUSY, "DEVICE_BUSY"},
    {MRVResult::DEVICE_CHECK_CONDITION, "DEVICE_CHECK_CONDITION"},
    {MRVResult::DEVICE_SCANNING, "DEVICE_SCANNING"},
    {MRVResult::DEVICE_RESERVATION_CONFLICT, "DEVICE_RESERVATION_CONFLICT"},
    {MRVResult::SCAN_AUTH_ERROR, "SCAN_AUTH_ERROR"},
    {MRVResult::SCAN_SCAN_FUNCTION_DISABLED, "SCAN_SCAN_FUNCTION_DISABLED"},
    {MRVResult::SCAN_SCAN_PROHIBITED_TIME, "SCAN_SCAN_PROHIBITED_TIME"},
    {MRVResult::SCAN_SCAN_IMAGING_ERROR, "SCAN_SCAN_IMAGING_ERROR"},
    {MRVResult::PAB_AUTH_ERROR, "PAB_AUTH_ERROR"},
    {MRVResult::PAB_FATAL_ERROR, "PAB_FATAL_ERROR"},
    {MRVResult::PAB_BUSY, "PAB_BUSY"},
    {MRVResult::PAB_ILLEGAL_REQUEST, "PAB_ILLEGAL_REQUEST"},
    {MRVResult::PAB_DATA_CONSISTENCY_ERROR, "PAB_DATA_CONSISTENCY_ERROR"},
    {MRVResult::PAB_DATA_CHECKSUM_ERROR, "PAB_DATA_CHECKSUM_ERROR"},
    {MRVResult::PAB_DATA_IN_USE, "PAB_DATA_IN_USE"},
    {MRVResult::NOT_READY, "NOT_READY"},
    {MRVResult::SCANNER_NOT_READY, "SCANNER_NOT_READY"},
    {MRVResult::ADF_COVER_OPEN_ERROR, "ADF_COVER_OPEN_ERROR"},
    {MRVResult::ADF_COVER_OPEN_ERROR_JAM, "ADF_COVER_OPEN_ERROR_JAM"},
    {MRVResult::ADF_COVER_OPEN_ERROR_CLOSED, "ADF_COVER_OPEN_ERROR_CLOSED"},
    {MRVResult::PLATEN_COVER_OPEN_ERROR, "PLATEN_COVER_OPEN_ERROR"},
    {MRVResult::MEDIUM_ERROR, "MEDIUM_ERROR"},
    {MRVResult::MEDIA_NOT_PRESENT, "MEDIA_NOT_PRESENT"},
    {MRVResult::MEDIA_LOAD_OR_EJECT_FAILED, "MEDIA_LOAD_OR_EJECT_FAILED"},
    {MRVResult::HARDWARE_ERROR, "HARDWARE_ERROR"},
    {MRVResult::LAMP_FAILURE, "LAMP_FAILURE"},
    {MRVResult::SCAN_HEAD_POSITIONING_ERROR, "SCAN_HEAD_POSITIONING_ERROR"},
    {MRVResult::ILLEGAL_REQUEST, "ILLEGAL_REQUEST"},
    {MRVResult::PARAMETER_LIST_LENGTH_ERROR, "PARAMETER_LIST_LENGTH_ERROR"},
    {MRVResult::INVALID_COMMAND_OPERATION_CODE, "INVALID_COMMAND_OPERATION_CODE"},
    {MRVResult::INVALID_FIELD_IN_PARAMETER, "INVALID_FIELD_IN_PARAMETER"},
    {MRVResult::INVALID_FILED_IN_PARAMETER_LIST, "INVALID_FILED_IN_PARAMETER_LIST"},
    {MRVResult::DATA_REMAINS, "DATA_REMAINS"},
    {MRVResult::IMAGE_DATA_REMAINS, "IMAGE_DATA_REMAINS"},
    {MRVResult::CANCELLED, "CANCELLED"},
    {MRVResult::SCANNER_JOB_CANCELLED, "SCANNER_JOB_CANCELLED"},
    {MRVResult::ABORTED_COMMAND, "ABORTED_COMMAND"},
    {MRVResult::RESOURCE_NOT_FOUND, "RESOURCE_NOT_FOUND"},
    {MRVResult::OUTPUT_FOLDER_NOTFOUND, "OUTPUT_FOLDER_NOTFOUND"},
    {MRVResult::EXPORT_FILE_ERROR, "EXPORT_FILE_ERROR"},
    {MRVResult::USB_TIMEOUT_ERROR, "USB_TIMEOUT_ERROR"},
};

// Maps the status byte alone. Check condition has no case here and comes out as
// SCANNER_INTERNAL_ERROR, which the caller replaces once it has mapped the sense data.
std::int32_t operationStatusToResult(std::uint8_t status) {
    switch (status) {
        case 0x00:
            return MRVResult::NO_ERROR;
        case 0x08:
            return MRVResult::DEVICE_BUSY;
        case 0x09:
            return MRVResult::DEVICE_SCANNING;
        case 0x18:
            return MRVResult::DEVICE_RESERVATION_CONFLICT;
        case 0x21:
            return MRVResult::SCAN_AUTH_ERROR;
        case 0x22:
            return MRVResult::SCAN_SCAN_FUNCTION_DISABLED;
        case 0x23:
            return MRVResult::SCAN_SCAN_PROHIBITED_TIME;
        case 0x24:
            return MRVResult::SCAN_SCAN_IMAGING_ERROR;
        default:
            break;
    }
    // Seven consecutive statuses map to seven consecutive result codes, so those constants must
    // keep their order: 0x84 gives PAB_AUTH_ERROR + 3, which is PAB_ILLEGAL_REQUEST.
    if (status >= 0x81 && status <= 0x87) return MRVResult::PAB_AUTH_ERROR + (status - 0x81);
    return MRVResult::SCANNER_INTERNAL_ERROR;
}

// A command whose body is encrypted carries the device password; its traffic is not dumped.
bool isSecretCommand(std::span<const std::uint8_t> command) {
    // Bytes 1 and 3 are read below, so at least four bytes are needed.
    if (command.size() < 4) return false;
    // Either sign is enough: an opcode known to be encrypted, or bit 0 of byte 3, the bit that
    // encyptFlag sets.
    return MRVIsEncryptedCommand(command[1]) || (command[3] & 1) != 0;
}

}  // namespace

const char* Status::getErrorString(std::int32_t code) {
    for (const NamedCode& entry : kNames) {
        if (entry.code == code) return entry.name;
    }
    return nullptr;
}

std::optional<comKorvalenNdLoomfieldScannerMRVPSCHeader> Status::GetHeaderInformationFromOutputData(
    std::span<const std::uint8_t> data) {
    // The header constructor accepts short data and fills up with zeros. Without this check a
    // reply cut off before byte 2 would read as status 0, which means success.
    if (data.size() < comKorvalenNdLoomfieldScannerMRVPSCHeader::kSize) return std::nullopt;
    return comKorvalenNdLoomfieldScannerMRVPSCHeader(data);
}

std::int32_t Status::GetResultFromData_withInCommandData(
    std::span<const std::uint8_t> replyData, std::span<const std::uint8_t> commandData) {
    const auto header = GetHeaderInformationFromOutputData(replyData);
    if (!header) return MRVResult::SCANNER_INTERNAL_ERROR;
    operationStatusCode_ = header->operationStatusCode();
    deviceStatusCode_ = header->deviceStatusCode();
    paper_ = header->paper();

    const std::uint8_t status = operationStatusCode_;
    if (status != kMRVOperationStatusGood) {
        MRV_LOG_ERRORF(
            "result data error with: ------------------, pscHeader.operationStatusCode = %d",
            status);
        // Both dumps sit in the other branch, so a secret command keeps the reply's bytes out of
        // the log as well. The two status lines further down are logged either way.
        if (isSecretCommand(commandData)) {
            MRV_LOG_ERROR("   in command data: (encrypted, not shown)");
        } else {
            MRV_LOG_ERROR("   in command data:");
            LogHexDataError(commandData);
            MRV_LOG_ERROR("   out command data:");
            LogHexDataError(replyData);
        }
        MRV_LOG_ERRORF("operationStatusCode = 0x%x", status);
        MRV_LOG_ERRORF("deviceStatusCode = 0x%x", deviceStatusCode_);
    }

    std::int32_t result = operationStatusToResult(status);
    // A good status ends here without a look at the body.
    if (status == kMRVOperationStatusGood) return result;
    if (status == kMRVOperationStatusCheckCondition) {
        const std::uint32_t senseLength = header->dataLength();
        // Cannot wrap below zero, because a header is only obtained from a reply of at least 8
        // bytes.
        const std::size_t received = replyData.size() - header->getDatalength();
        // The announced length must reach the minimum and fit in what was received: 40 announced
        // with 32 received is refused. Comparing with the received size, instead of adding the
        // header size to the length, keeps a length of 0xFFFFFFFF from wrapping round.
        if (senseLength < kMRVMinSenseDataLength || senseLength > received) {
            MRV_LOG_FATAL("Input data missmatch for SenseData. ");
            return MRVResult::SCANNER_INTERNAL_ERROR;
        }
        result = SenseDataToError_withSenseData(
            deviceStatusCode_, replyData.subspan(header->getDatalength(), senseLength));
        // Sense key 0 turns a check condition into success. The status lines above have been
        // logged by then, but no ERRCODE line follows.
        if (result == MRVResult::NO_ERROR) return result;
    }
    const char* name = getErrorString(result);
    // Passing null for %s is undefined, so a code without a name is logged as empty text.
    MRV_LOG_ERRORF("ERRCODE: %s", name != nullptr ? name : "");
    return result;
}

std::int32_t Status::SenseDataToError_withSenseData(std::uint8_t /*deviceStatusCode*/,
                                                    std::span<const std::uint8_t> senseData) {
    // Bytes 4 to 6 are read below. The method is public, so a direct caller may pass a span that
    // has not been through the length check above.
    if (senseData.size() < 7) return MRVResult::SCANNER_INTERNAL_ERROR;
    const std::uint8_t key = senseData[4];
    const std::uint8_t code = senseData[5];
    const std::uint8_t qualifier = senseData[6];
    MRV_LOG_DEBUG("SenseDataToError:");
    MRV_LOG_DEBUGF("    senseKey = 0x%x", key);
    MRV_LOG_DEBUGF("    additionalSenseCode = 0x%x", code);
    MRV_LOG_DEBUGF("    additionalSenseQualifier = 0x%x", qualifier);

    // The key picks a family of errors, and code and qualifier narrow it down. In keys 1 to 4 a
    // pair that is not listed falls back to the family's general code, for example NOT_READY for
    // key 1.
    switch (key) {
        case 0:
            return MRVResult::NO_ERROR;
        case 1:
            // Qualifiers 0 to 2 select three constants that must stay consecutive: 1 gives
            // ADF_COVER_OPEN_ERROR_JAM. Qualifier 3 matches nothing here and ends as NOT_READY.
            if (code == 0x80 && qualifier < 3) return MRVResult::ADF_COVER_OPEN_ERROR + qualifier;
            if (code == 0x90 && qualifier == 0) return MRVResult::PLATEN_COVER_OPEN_ERROR;
            if (code == 0x04 && qualifier == 0) return MRVResult::SCANNER_NOT_READY;
            return MRVResult::NOT_READY;
        case 2:
            // The specific codes count only with qualifier 0, so 0x3A with qualifier 1 is a plain
            // MEDIUM_ERROR.
            if (qualifier != 0) return MRVResult::MEDIUM_ERROR;
            if (code == 0x3A) return MRVResult::MEDIA_NOT_PRESENT;
            if (code == 0x53) return MRVResult::MEDIA_LOAD_OR_EJECT_FAILED;
            return MRVResult::MEDIUM_ERROR;
        case 3:
            if (qualifier != 0) return MRVResult::HARDWARE_ERROR;
            if (code == 0x60) return MRVResult::LAMP_FAILURE;
            if (code == 0x62) return MRVResult::SCAN_HEAD_POSITIONING_ERROR;
            // Only adds a log line; control comes back and the general hardware code is returned.
            if (code == 0) MRV_LOG_FATAL("HARDWARE_ERROR error");
            return MRVResult::HARDWARE_ERROR;
        case 4:
            if (qualifier != 0) return MRVResult::ILLEGAL_REQUEST;
            switch (code) {
                case 0x1A:
                    return MRVResult::PARAMETER_LIST_LENGTH_ERROR;
                case 0x20:
                    return MRVResult::INVALID_COMMAND_OPERATION_CODE;
                case 0x24:
                    return MRVResult::INVALID_FIELD_IN_PARAMETER;
                case 0x26:
                    return MRVResult::INVALID_FILED_IN_PARAMETER_LIST;
                default:
                    return MRVResult::ILLEGAL_REQUEST;
            }
        case 5:
            // The 0/0 pair gives the specific code here, and other values give the general one.
            // Key 6 works the same way.
            return code == 0 && qualifier == 0 ? MRVResult::IMAGE_DATA_REMAINS
                                               : MRVResult::DATA_REMAINS;
        case 6:
            return code == 0 && qualifier == 0 ? MRVResult::SCANNER_JOB_CANCELLED
                                               : MRVResult::CANCELLED;
        case 7:
            return MRVResult::ABORTED_COMMAND;
        default:
            MRV_LOG_DEBUG("+++ SenseDataToError : Unknown SenseKey +++");
            return MRVResult::SCANNER_INTERNAL_ERROR;
    }
}
