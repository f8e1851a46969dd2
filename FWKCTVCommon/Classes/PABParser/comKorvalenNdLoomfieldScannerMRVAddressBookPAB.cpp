// The client's session, result mapping, group linking and product name.
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"

#include <cstring>

#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "FWKCommunication/Commands/MRVScannerResultCodes.h"
#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "Logger/Logger.h"

using PAB = comKorvalenNdLoomfieldScannerMRVAddressBookPAB;

namespace {

// Works on a copy, so the caller's structure keeps its own flag value.
_MRVDeviceInfor forAddressBook(_MRVDeviceInfor info) {
    info.isForAddressBook = 1;
    return info;
}

// The product name field of the Inquiry reply (after its 8-byte command header).
constexpr std::size_t kProductNameOffset = 48;
// The field covers bytes 48 to 79, so a reply needs at least 80 bytes to hold it.
constexpr std::size_t kProductNameLength = 32;

// A null list is a misuse and gives false; an empty one gives true, as there is nothing to link.
// True does not mean that every group found its members, since the result of the linking is not
// looked at.
template <class Member, class Group>
bool linkGroups(const std::vector<std::shared_ptr<Member>>* members,
                std::vector<std::shared_ptr<Group>>* groups) {
    if (members == nullptr || groups == nullptr) return false;
    if (members->empty() || groups->empty()) return true;
    for (const auto& group : *groups) {
        if (group) group->linkMembersFromPool(*members);
    }
    return true;
}

}  // namespace

// Leaves the client without a session: device queries answer false or nothing, while parsing bytes
// needs no connection.
PAB::comKorvalenNdLoomfieldScannerMRVAddressBookPAB() { deviceInfo_.isForAddressBook = 1; }

// Delegates with a maker that opens the real scan session; the other constructor lets a caller
// supply a different one.
PAB::comKorvalenNdLoomfieldScannerMRVAddressBookPAB(const _MRVDeviceInfor& deviceInfo)
    : PAB(deviceInfo, [](const _MRVDeviceInfor& info) {
          return std::make_unique<comKorvalenNdLoomfieldScannerMRVScanExecute>(info);
      }) {}

PAB::comKorvalenNdLoomfieldScannerMRVAddressBookPAB(const _MRVDeviceInfor& deviceInfo,
                                                    const SessionMaker& maker)
    : deviceInfo_(forAddressBook(deviceInfo)) {
    // The maker receives the stored copy with the address-book flag already set, not the caller's
    // structure. An empty maker leaves the client without a session.
    if (maker) m_scanExecute = maker(deviceInfo_);
}

PAB::~comKorvalenNdLoomfieldScannerMRVAddressBookPAB() = default;

// Dropping the session makes later queries answer as if none had been made. A second call does
// nothing.
void PAB::closeConnection() { m_scanExecute.reset(); }

bool PAB::isDeviceOnLine() {
    if (!m_scanExecute) {
        MRV_LOG_FATAL("m_scanExecute was not init");
        return false;
    }
    return m_scanExecute->getConnectionStatus();
}

// False also covers a missing session, so it does not prove that the device is free.
bool PAB::isDeviceGrabbedByOthers() {
    if (!m_scanExecute) {
        MRV_LOG_FATAL("m_scanExecute was not init");
        return false;
    }
    return m_scanExecute->isDeviceGrabbedByOthers();
}

// Codes not listed end up as the general error, so a new device code needs its own case before
// callers can tell it apart.
std::uint32_t PAB::mapError(std::int32_t deviceResult) {
    switch (deviceResult) {
        case MRVResult::NO_ERROR:
            return kMRVPABSuccess;
        case MRVResult::DEVICE_BUSY:
            return kMRVPABDeviceBusy;
        case MRVResult::PAB_AUTH_ERROR:
            return kMRVPABPasswordError;
        case MRVResult::PAB_BUSY:
            return kMRVPABAddressBookBusy;
        case MRVResult::PAB_DATA_CHECKSUM_ERROR:
            return kMRVPABChecksumError;
        case MRVResult::PAB_DATA_IN_USE:
            return kMRVPABDataInUse;
        default:
            return kMRVPABGeneralError;
    }
}

bool PAB::pab_AddFaxToGroup_inOutGroup(const FaxList* members, FaxGroupList* groups) {
    return linkGroups(members, groups);
}

bool PAB::pab_AddEmailToGroup_inOutGroup(const EmailList* members, EmailGroupList* groups) {
    return linkGroups(members, groups);
}

// The list holds base records, so each is cast to a group first; null entries and other kinds fail
// the cast and are passed over. Null and empty lists are answered as in linkGroups.
bool PAB::pab_AddContactToGroup_inOutGroup(const Records* members, Records* groups) {
    if (members == nullptr || groups == nullptr) return false;
    if (members->empty() || groups->empty()) return true;
    for (const auto& record : *groups) {
        if (auto* group = dynamic_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord*>(record.get()))
            group->linkMembersFromPool(*members);
    }
    return true;
}

// The field ends at its first zero byte: the zero padding is no part of the name.
std::optional<std::string> PAB::getProductNameByIquiry() {
    if (!m_scanExecute) return std::nullopt;
    comKorvalenNdLoomfieldScannerMRVScanExecute::Reply reply;
    if (mapError(m_scanExecute->RunCommand_Inquiry(&reply)) != kMRVPABSuccess) return std::nullopt;
    // Must come before the field is read: 79 bytes are refused because the last name byte would
    // lie past the reply.
    if (reply.size() < kProductNameOffset + kProductNameLength) return std::nullopt;
    auto name =
        comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::stringWithUTF8Character_withLen(
            reply.data() + kProductNameOffset, kProductNameLength);
    if (!name) return std::nullopt;
    MRV_LOG_DEBUGF("Product Name : [%s]", name->c_str());
    return name;
}
