// The three-way change check before a device or PC-fax file write.
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVRecordCompare.h"
#include "Logger/Logger.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

namespace {

constexpr long kFirstButton = 1000;

bool contactsDiffer(const comKorvalenNdLoomfieldScannerMRVRecordCompare& compare,
                    const Facade::Datas& a, const Facade::Datas& b) {
    return !compare.emailCompare_withRecords(a.deviceEmailAddrs(), b.deviceEmailAddrs()) ||
           !compare.faxCompare_withRecords(a.deviceFaxAddrs(), b.deviceFaxAddrs()) ||
           !compare.faxGroupCompare_withRecords(a.deviceFaxGroups(), b.deviceFaxGroups()) ||
           !compare.emailGroupCompare_withRecords(a.deviceEmailGroups(), b.deviceEmailGroups());
}

bool myFaxDiffers(const comKorvalenNdLoomfieldScannerMRVRecordCompare& compare,
                  const Facade::Datas& a, const Facade::Datas& b) {
    return !compare.myFaxCompare_withRecords(a.myFaxAddrs(), b.myFaxAddrs()) ||
           !compare.myFaxGroupCompare_withRecords(a.myFaxGroups(), b.myFaxGroups());
}

}  // namespace

std::uint32_t Facade::
    CheckModification_inNewData_inCurrData_withFlag_isMyFax_outUpdatedMyFax_outUpdatedContact_outUpdatedServer(
        const Datas* oldData, const Datas* newData, const Datas* currentData, std::uint32_t flags,
        bool isMyFax, bool* outUpdatedMyFax, bool* outUpdatedContact, bool* outUpdatedServer) {
    MRV_LOG_TRACE("Begin");
    if (oldData == nullptr || newData == nullptr || currentData == nullptr ||
        outUpdatedMyFax == nullptr || outUpdatedContact == nullptr || outUpdatedServer == nullptr) {
        MRV_LOG_ERROR("invalid param");
        return kMRVPABBadArgument;
    }
    const comKorvalenNdLoomfieldScannerMRVRecordCompare compare;
    const bool overwrite = (flags & kMRVFlagOverwriteAsk) != 0;
    if (isMyFax) {
        MRV_LOG_TRACE("MyFax needs update");
        // A file that only another writer changed is no conflict: writing the unedited data
        // back would erase that writer's entries.
        const bool edited = myFaxDiffers(compare, *newData, *oldData);
        if (!edited || !myFaxDiffers(compare, *currentData, *oldData)) {
            *outUpdatedMyFax = edited;
            MRV_LOG_TRACE("End");
            return kMRVPABSuccess;
        }
        MRV_LOG_ERROR("MyFaxGroup conflict");
        if (overwrite) {
            *outUpdatedMyFax = true;
            return kMRVPABSuccess;
        }
        MRV_LOG_TRACE("End");
        return kMRVPABSuccess;
    }
    bool conflict = false;
    *outUpdatedContact = contactsDiffer(compare, *newData, *oldData);
    if (*outUpdatedContact) {
        MRV_LOG_TRACE("Contact needs update");
        if (contactsDiffer(compare, *currentData, *oldData)) {
            MRV_LOG_TRACE("Contact updated conflict");
            conflict = true;
        }
    }
    *outUpdatedServer = !compare.serverCompare_withRecords(newData->deviceServerAddrs(),
                                                           oldData->deviceServerAddrs());
    if (*outUpdatedServer) {
        MRV_LOG_TRACE("Server needs update");
        if (!compare.serverCompare_withRecords(currentData->deviceServerAddrs(),
                                               oldData->deviceServerAddrs())) {
            MRV_LOG_ERROR("Server updated conflict");
            conflict = true;
        }
    }
    if (conflict && overwrite &&
        mrvRunWarningAlert("IDS_DEV_WRN_OVERWRITE", "", {"IDYES", "IDCANCEL"}) != kFirstButton) {
        return kMRVFacadeCancelled;
    }
    MRV_LOG_TRACE("End");
    return kMRVPABSuccess;
}
