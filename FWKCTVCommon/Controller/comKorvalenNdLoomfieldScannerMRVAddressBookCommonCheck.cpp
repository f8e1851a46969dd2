// The three-way change check before a device or PC-fax file write.
#include "FWKCTVCommon/Controller/MRVChangedKinds.h"
#include "FWKCTVCommon/Controller/MRVFacadeSupport.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVAddressBookCommon.h"
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVRecordCompare.h"
#include "Logger/Logger.h"

using Facade = comKorvalenNdLoomfieldScannerMRVAddressBookCommon;

namespace {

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
    // Conflicts are found per kind: a kind only one side changed is written or left alone
    // without a question (the writer keeps the other kinds as the device has them).
    const MRVChangedKinds mine = MRVChangedKinds::between(*newData, *oldData);
    const MRVChangedKinds theirs = MRVChangedKinds::between(*currentData, *oldData);
    *outUpdatedContact = mine.contact();
    if (*outUpdatedContact) MRV_LOG_TRACE("Contact needs update");
    *outUpdatedServer = mine.server;
    if (*outUpdatedServer) MRV_LOG_TRACE("Server needs update");
    const bool conflict = mine.overlaps(theirs);
    if (conflict) MRV_LOG_ERROR("Update conflict with another writer");
    if (conflict && overwrite && !mrvConfirmOverwrite()) {
        return kMRVFacadeCancelled;
    }
    MRV_LOG_TRACE("End");
    return kMRVPABSuccess;
}
