// The CSV import and export entry points: kind 0 device fax, 1 device e-mail, 2 PC-fax entries,
// each with the data set's list and limit of that kind.
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookCSV.h"
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "Logger/Logger.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;
using CSV = comKorvalenNdLoomfieldScannerMRVAddressBookCSV;

namespace {

// Returned when the importer reports success but the count is still zero, so that an empty import
// is not taken for a finished one.
constexpr std::uint32_t kNothingImported = 0x20000013;

// The importer's status, with *limit the kind's limit; 0 and no limit for an unknown kind.
std::uint32_t importKind(std::uint32_t kind, const std::string& path,
                         comKorvalenNdLoomfieldScannerMRVRecordDatas& data, std::uint32_t* count,
                         std::uint8_t* tooMany, std::uint32_t* limit) {
    const CSV csv;
    switch (kind) {
        case 0:
            *limit = data.faxLimit();
            // The importer fills the data set's own list through the pointer, so new records land
            // directly in data and there is nothing to copy back afterwards.
            return csv.fax_Import_outNumb_withLimit_tooManyRecord_outRecord(
                path, count, *limit, tooMany, &data.deviceFaxAddrs());
        case 1:
            *limit = data.emailLimit();
            return csv.email_Import_outNumb_withLimit_tooManyRecord_outRecord(
                path, count, *limit, tooMany, &data.deviceEmailAddrs());
        case 2:
            *limit = data.myFaxLimit();
            return csv.pcFax_Import_outNumb_withLimit_tooManyRecord_outRecord(
                path, count, *limit, tooMany, &data.myFaxAddrs());
        default:
            // Neither *count nor *tooMany is written here; they keep what the caller put in them.
            return 0;
    }
}

}  // namespace

// The device pointer's place and the flag are ignored. A missing path or count pointer is refused
// before a missing data set, and the two cases have different statuses.
std::uint32_t Facade::Lstk_Import_infilePath_inImportTo_outRecordData_withFlag_outImportedNumb(
    std::uint32_t, const std::string& path, std::uint32_t kind, Datas* data, std::uint32_t,
    std::uint32_t* outImportedNumber) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&] {
        MRV_LOG_TRACE("Begin");
        if (outImportedNumber == nullptr || path.empty()) {
            MRV_LOG_ERROR("invalid parameters");
            return kMRVPABBadArgument;
        }
        if (data == nullptr) {
            MRV_LOG_ERROR("invalid pNewData");
            return kMRVFacadeNoDataSet;
        }
        std::uint8_t tooMany = 0;
        std::uint32_t limit = 0;
        const std::uint32_t status =
            importKind(kind, path, *data, outImportedNumber, &tooMany, &limit);
        // An importer failure goes back as it came, before the limit alert and the test for an
        // empty import.
        if (status != 0) return status;
        // Reaching the limit is no failure: the user is told the limit of the kind, and the result
        // still depends only on the number of records imported.
        if (tooMany != 0) mrvRunLimitOverCutAlert(limit);
        if (*outImportedNumber == 0) {
            MRV_LOG_ERROR("can not import any records");
            return kNothingImported;
        }
        return 0u;
    });
}

// Reads the lists in place and changes nothing in data. The flag is ignored, and the status of the
// chosen CSV writer is the result.
std::uint32_t Facade::Lstk_Export_inImportFrom_inRecordData_withFlag(const std::string& path,
                                                                     std::uint32_t kind,
                                                                     const Datas* data,
                                                                     std::uint32_t) {
    return mrvCatchingExceptions(__PRETTY_FUNCTION__, [&] {
        MRV_LOG_TRACE("Begin");
        if (const std::uint32_t status =
                MRV_CHECK_PATH_AND_DATA(path, data, "invalid filePath", "invalid hcData"))
            return status;
        const CSV csv;
        switch (kind) {
            case 0:
                return csv.fax_Export_withRecord(path, &data->deviceFaxAddrs());
            case 1:
                return csv.email_Export_withRecord(path, &data->deviceEmailAddrs());
            case 2:
                return csv.pcFax_Export_withRecord(path, &data->myFaxAddrs());
            // An unknown kind counts as success, although no file is written.
            default:
                MRV_LOG_TRACE("End");
                return 0u;
        }
    });
}
