// Turns reply headers and sense data into scanner result codes and keeps the status of the last
// reply examined. The scan job engine derives from it, so these are the engine's operations.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "FWKCommunication/Commands/MRVScannerResultCodes.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPSCHeader.h"

class comKorvalenNdLoomfieldScannerMRVReplyStatus {
public:
    // The constant name of a result code, or null for a value without a name.
    static const char* getErrorString(std::int32_t code);

    // The header of a reply of 8 bytes or more.
    static std::optional<comKorvalenNdLoomfieldScannerMRVPSCHeader>
    GetHeaderInformationFromOutputData(std::span<const std::uint8_t> data);

    // Result code of a reply block (header and body). Stores the reply's status fields first
    // (not for a reply shorter than a header). commandData, the block as sent, only goes to the
    // error log, and not at all for commands whose body is encrypted.
    std::int32_t GetResultFromData_withInCommandData(std::span<const std::uint8_t> replyData,
                                                     std::span<const std::uint8_t> commandData);

    // Result code of sense data (sense key byte 4, additional code byte 5, qualifier byte 6);
    // SCANNER_INTERNAL_ERROR when those bytes are missing. deviceStatusCode is not used.
    std::int32_t SenseDataToError_withSenseData(std::uint8_t deviceStatusCode,
                                                std::span<const std::uint8_t> senseData);

    std::uint8_t m_OperationStatusCode() const { return operationStatusCode_; }
    void setM_OperationStatusCode(std::uint8_t value) { operationStatusCode_ = value; }
    std::uint8_t m_DeviceStatusCode() const { return deviceStatusCode_; }
    void setM_DeviceStatusCode(std::uint8_t value) { deviceStatusCode_ = value; }
    std::uint8_t m_Paper() const { return paper_; }
    void setM_Paper(std::uint8_t value) { paper_ = value; }

private:
    std::uint8_t operationStatusCode_ = 0;
    std::uint8_t deviceStatusCode_ = 0;
    std::uint8_t paper_ = 0;
};
