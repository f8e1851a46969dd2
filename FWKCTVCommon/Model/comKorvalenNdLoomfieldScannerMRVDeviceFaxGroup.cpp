/*
 * Groups fax entries on top of the base group record, which holds and decodes the members. It
 * supplies the kind, tied to the fax address kind, and prunes members that have no fax number.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"

using FaxGroup = comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup;

namespace {

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<FaxGroup>();
}

// Names the member kind by function, because the two kinds refer to each other and neither may
// rely on being initialised first.
const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup", 1, 6, 200, true, "fax",
                           "IDS_TREEITEM_DEVICE_FAX", false, nullptr,
                           &comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::classKind, &make});

}  // namespace

FaxGroup::comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup(MRVRecordStart start)
    : comKorvalenNdLoomfieldScannerMRVGroupRecord(start) {}

std::shared_ptr<FaxGroup> FaxGroup::create() { return std::make_shared<FaxGroup>(); }

const MRVRecordKind& FaxGroup::classKind() { return kKind; }

const MRVRecordSet& FaxGroup::validMembers() {
    // Works from a copy, since each removal alters the set that members returns.
    const MRVRecordSet current = members();
    for (const Pointer& member : current) {
        // Only the fax number counts. A member with an empty or unset number goes, whatever its
        // other fields hold.
        if (member->faxNumber().value_or("").empty()) removeMembersObject(member);
    }
    // Fetched anew so that the caller gets the set after the removals, owned by the group and not
    // by this call.
    return members();
}

void FaxGroup::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                             const GroupList&) const {
    writeDeviceGroupDetail(text);
}

FaxGroup::Pointer FaxGroup::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    return decodeGroupAs<FaxGroup>(coder);
}
