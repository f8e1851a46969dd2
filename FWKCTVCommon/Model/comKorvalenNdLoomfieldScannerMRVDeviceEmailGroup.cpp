/*
 * Groups e-mail entries, leaving storage and decoding of the members to the base group record.
 * What it adds is its kind, linked back to the address kind, and the rule that a valid member has
 * a mail address.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"

using EmailGroup = comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup;

namespace {

std::shared_ptr<comKorvalenNdLoomfieldScannerMRVAddressRecord> make() {
    return std::make_shared<EmailGroup>();
}

const MRVRecordKind kKind({"comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup", 2, 10, 10, true,
                           "e-mail", "IDS_TREEITEM_DEVICE_MAIL", false, nullptr,
                           &comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::classKind, &make});

}  // namespace

EmailGroup::comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup(MRVRecordStart start)
    : comKorvalenNdLoomfieldScannerMRVGroupRecord(start) {}

std::shared_ptr<EmailGroup> EmailGroup::create() { return std::make_shared<EmailGroup>(); }

const MRVRecordKind& EmailGroup::classKind() { return kKind; }

const MRVRecordSet& EmailGroup::validMembers() {
    // A copy is walked because removeMembersObject changes the live set, which would upset a loop
    // running over it.
    const MRVRecordSet current = members();
    for (const Pointer& member : current) {
        // Unset and empty addresses both fail. Of three members with m, an empty string and none,
        // only the first stays.
        if (member->mailAddress().value_or("").empty()) removeMembersObject(member);
    }
    // Asks for the set again to return the group's own, reduced one; a reference to the local copy
    // would dangle.
    return members();
}

void EmailGroup::createDetailTextOfRecord_withMembershipByName(platform::text::StyledText* text,
                                                               const GroupList&) const {
    writeDeviceGroupDetail(text);
}

EmailGroup::Pointer EmailGroup::initWithCoder(platform::archive::KeyedUnarchiver& coder) {
    return decodeGroupAs<EmailGroup>(coder);
}
