/*
 * Copies a whole data set and wipes its password buffer. Records are cloned first, then the
 * groups' members are found by number among the clones, so the copied groups are linked to the
 * copy's own addresses and not to the source's. The password is wiped before it is replaced and
 * when the object ends.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

#include "Common/MRVSecureWipe.h"

using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

namespace {

// Each record's own copy, in the source's order.
template <class T>
void copyList(const Datas::List<T>& from, Datas::List<T>& to) {
    to.reserve(from.size());
    for (const auto& record : from) {
        // Null entries are skipped, so the copy can be shorter than its source.
        if (record) to.push_back(std::static_pointer_cast<T>(record->copyWithZone()));
    }
}

template <class Group, class Member>
void linkGroups(Datas::List<Group>& groups, const Datas::List<Member>& members) {
    for (const auto& group : groups) group->linkMembersFromPool(members);
}

}  // namespace

Datas::~comKorvalenNdLoomfieldScannerMRVRecordDatas() {
    // The whole capacity is wiped, since the buffer can hold old characters beyond the current
    // length.
    mfp::secureWipe(password_.data(), password_.capacity());
}

void Datas::setPassword(std::string password) {
    mfp::secureWipe(password_.data(), password_.capacity());
    password_ = std::move(password);
}

Datas Datas::copyWithZone() const {
    Datas copy;
    copy.myFaxLimit_ = myFaxLimit_;
    copy.myFaxGroupLimit_ = myFaxGroupLimit_;
    copy.contactLimit_ = contactLimit_;
    copy.faxGroupLimit_ = faxGroupLimit_;
    copy.emailGroupLimit_ = emailGroupLimit_;
    copy.serverAddressLimit_ = serverAddressLimit_;
    copy.faxLimit_ = faxLimit_;
    copy.emailLimit_ = emailLimit_;
    copyList(deviceContactAddrs_, copy.deviceContactAddrs_);
    copyList(deviceFaxGroups_, copy.deviceFaxGroups_);
    copyList(deviceEmailGroups_, copy.deviceEmailGroups_);
    copyList(deviceServerAddrs_, copy.deviceServerAddrs_);
    copyList(myFaxAddrs_, copy.myFaxAddrs_);
    copyList(myFaxGroups_, copy.myFaxGroups_);
    copyList(deviceFaxAddrs_, copy.deviceFaxAddrs_);
    copyList(deviceEmailAddrs_, copy.deviceEmailAddrs_);
    // Groups and addresses must both be copied by now: the number list {1, 8} links the copy's own
    // records 1 and 8, and a number without a record stays unlinked.
    linkGroups(copy.deviceFaxGroups_, copy.deviceFaxAddrs_);
    linkGroups(copy.deviceEmailGroups_, copy.deviceEmailAddrs_);
    linkGroups(copy.myFaxGroups_, copy.myFaxAddrs_);
    copy.password_ = password_;
    copy.emailBody_ = emailBody_;
    copy.emailSubject_ = emailSubject_;
    return copy;
}
