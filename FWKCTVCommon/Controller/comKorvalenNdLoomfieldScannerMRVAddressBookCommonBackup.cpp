// Backup files: a PJL job wrapper, a 64-byte header with the product signature and checksums,
// the backup body encrypted under the backup key, and the closing universal exit.
#include <array>
#include <cstring>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCTVCommon/Common/MRVBackupKeys.h"
#include "FWKCTVCommon/Controller/MRVBackupFile.h"
#include "FWKCTVCommon/Controller/MRVDeviceBookCheck.h"
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "FWKCTVCommon/Controller/MRVFacadeTarget.h"
#include "FWKCTVCommon/Controller/MRVGroupCapacity.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"
#include "platform/text/Date.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

namespace {

// The local time as 12 digits, with the calendar year ("yyyy"; the week-based "YYYY" puts the
// last days of December into the next year).
std::string timeStampText() {
    const auto formatter =
        platform::text::DateFormatter::withPattern("yyyyMMddHHmm", "en_US_POSIX");
    return formatter ? formatter->stringFromDate(platform::text::Date::now()) : std::string();
}

// The encrypted body of a plain one (a multiple of 8 bytes long); none without a usable key.
std::optional<std::vector<std::uint8_t>> crypt(const Facade& facade,
                                               std::span<const std::uint8_t> in, bool encrypt) {
    mfp::BackupKeyBytes key;
    if (!mfp::backupKey(key)) return std::nullopt;
    std::vector<std::uint8_t> out(in.size());
    const auto length = static_cast<std::uint32_t>(in.size());
    const auto keyLength = static_cast<std::uint32_t>(key.length);
    if (encrypt) {
        facade.Lstk_Encode_inKeyLen_outByte_inByte_inSize(key.bytes.data(), keyLength, out.data(),
                                                          in.data(), length);
    } else {
        facade.Lstk_Decode_inKeyLen_outByte_inByte_inSize(key.bytes.data(), keyLength, out.data(),
                                                          in.data(), length);
    }
    return out;
}

}  // namespace

std::string Facade::getBackupSignatureString() {
    const auto& information = mrvFacadeTarget().information;
    const std::int32_t flag = information ? information->backupSignatureFlag() : 0;
    switch (flag) {
        case 1:
            return "TORVE-AIO-WQS";
        case 2:
            return "PLOV-WQS";
        case 3:
            return "MIRELT-AIO-WQS";
        default:
            MRV_LOG_ERRORF("mDeviceInformation.backupSignatureFlag invalid: %d", flag);
            return "PLOV-WQS";
    }
}

std::uint32_t Facade::Lstk_Backup_inRecordData_withFlag_inPassword(const std::string& path,
                                                                   const Datas* data, std::uint32_t,
                                                                   const std::string*) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&] {
        MRV_LOG_TRACE("Begin");
        if (const std::uint32_t status =
                MRV_CHECK_PATH_AND_DATA(path, data, "invalid filePath", "invalid pcData"))
            return status;
        // Such a group would be cut short in the file, which then never restores.
        if (const auto overfull = mrvOverfullDeviceGroup(*data)) {
            MRV_LOG_ERRORF("backup refused: %s", overfull->c_str());
            return kMRVFacadeLimitReached;
        }
        const std::string stamp = timeStampText();
        auto body = PAB().pab_Gen_BackUpdata_WithPABCommandFormat(data);
        if (!body) return kMRVPABGeneralError;
        // The plain body carries the servers' login passwords.
        const auto encrypted = crypt(*this, *body, true);
        mfp::secureWipe(*body);
        if (!encrypted) return kMRVPABGeneralError;
        const auto file = mrvBackupFileBytes(getBackupSignatureString(), stamp, *encrypted);
        const Utilities utilities;
        utilities.createFolderIfNotExist(path);
        // A fixed, published key protects the passwords inside: only the owner may read it.
        if (!utilities.writeToFileWithData_withData(path, file, true)) {
            MRV_LOG_ERROR("writeToFileWithData failed.");
            return kMRVFacadeNoClient;
        }
        if (!utilities.isFileExist(path)) {
            MRV_LOG_ERROR("write failed.");
            return kMRVFacadeNoClient;
        }
        MRV_LOG_TRACE("End");
        return 0u;
    });
}

std::uint32_t Facade::Lstk_Restore_outRecordData_withFlag_inPassword_connectingDeviceInfo(
    const std::string& path, Datas* data, std::uint32_t, const std::string* password,
    const DeviceInformation*) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&] {
        MRV_LOG_TRACE("Begin");
        if (const std::uint32_t status =
                MRV_CHECK_PATH_AND_DATA(path, data, "invalid lpcwfilePath", "invalid pNewData"))
            return status;
        std::vector<std::uint8_t> bytes;
        if (const std::uint32_t status = MRV_READ_FILE_CONTENT(path, bytes)) return status;
        if (password == nullptr) {
            MRV_LOG_ERROR("invalid lpwPassword");
            return kMRVPABBadArgument;
        }
        MRVBackupFileParts parts;
        if (const std::uint32_t status =
                mrvParseBackupFile(bytes, getBackupSignatureString(), &parts)) {
            return status;
        }
        MRV_LOG_TRACEF("Body length:%d", static_cast<int>(parts.encryptedBody.size()));
        MRV_LOG_TRACEF("Encrypt data length:%d", static_cast<int>(parts.encryptedBody.size()));
        auto body = crypt(*this, parts.encryptedBody, false);
        if (!body) return kMRVPABGeneralError;
        // The label and the length only: the plain body holds login passwords.
        MRV_LOG_TRACEF("Encrypt data after decode: %d bytes", static_cast<int>(body->size()));
        const std::uint32_t status = mrvReadBackupBody(*body, data);
        mfp::secureWipe(*body);
        if (status != 0) return status;
        if (const auto refusal = mrvDeviceRefusesBook(*data)) {
            MRV_LOG_ERRORF("restore refused: %s", refusal->c_str());
            return kMRVBackupFormatError;
        }
        MRV_LOG_TRACE("End");
        return 0u;
    });
}
