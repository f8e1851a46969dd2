// The record set is carried over into the address-book library's data set, whose listing
// `abook` prints, so that both tools print one format.
#include "tools/lstk/LstkListing.h"

#include <algorithm>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"
#include "Listernak/DeviceAccess/UniCharText.h"
#include "tools/abook/AbookListing.h"

namespace lstk_tool {

namespace {

// Converts a fixed-size text field to UTF-8. A field filled to its last unit has no terminator, so
// it is copied into an array one longer and ended there. N is deduced from the array itself, so a
// plain pointer does not compile.
template <std::size_t N>
std::string Text(const UniChar (&field)[N]) {
    UniChar terminated[N + 1];
    std::copy(field, field + N, terminated);
    terminated[N] = 0;
    // Four bytes per unit plus one for the terminator is ample, since UTF-8 needs at most three
    // per UTF-16 unit; a field of 32 units gives 129.
    return Lstk::UTF8FromUniChar(terminated, 4 * N + 1);
}

// Builds either kind of group: the caller names Group, and Record follows from the argument. The
// two record types only need the same field names.
template <class Group, class Record>
std::shared_ptr<Group> GroupOf(const Record& record) {
    auto group = Group::create();
    group->setNumber(record.id);
    group->setName(Text(record.name));
    // The stored count is capped at the array's size, so a record claiming 120 members in an array
    // of 100 would yield 100 and no read past the end.
    const std::size_t count =
        std::min<std::size_t>(record.memberCount, std::size(record.memberIds));
    for (std::size_t i = 0; i < count; ++i) group->memIDList().push_back(record.memberIds[i]);
    return group;
}

}  // namespace

// Copies each kind of record into the library's lists in its stored order and leaves data
// unchanged. A kind without records leaves its list empty.
std::string ListingOf(const LSTKDATA& data) {
    comKorvalenNdLoomfieldScannerMRVRecordDatas datas;
    for (const auto& r : data.Records<tag_LSTK_EMAIL>()) {
        auto email = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress::create();
        email->setNumber(r.id);
        email->setName(Text(r.name));
        email->setMailAddress(Text(r.address));
        datas.deviceEmailAddrs().push_back(email);
    }
    for (const auto& r : data.Records<tag_LSTK_EMAIL_GROUP>())
        datas.deviceEmailGroups().push_back(
            GroupOf<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>(r));
    for (const auto& r : data.Records<tag_LSTK_SERVERADDRESS>()) {
        auto server = comKorvalenNdLoomfieldScannerMRVDeviceServerAddress::create();
        server->setNumber(r.id);
        server->setName(Text(r.name));
        // Type and port are handed over as the numbers they are; only the text fields go through
        // Text().
        server->setServerType(r.type);
        server->setServer(Text(r.address));
        server->setServerPort(r.port);
        server->setUser(Text(r.loginName));
        server->setPath(Text(r.pathName));
        server->setShare(Text(r.shareName));
        datas.deviceServerAddrs().push_back(server);
    }
    for (const auto& r : data.Records<tag_LSTK_FAX>()) {
        auto fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
        fax->setNumber(r.id);
        fax->setName(Text(r.name));
        fax->setFaxNumber(Text(r.faxNumber));
        fax->setFlag(r.flag);
        datas.deviceFaxAddrs().push_back(fax);
    }
    for (const auto& r : data.Records<tag_LSTK_FAX_GROUP>())
        datas.deviceFaxGroups().push_back(
            GroupOf<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>(r));
    // Subject and body are single values in the target, so just the first record counts. The check
    // must come before [0], and without a record the value stays unset.
    if (!data.Records<tag_LSTK_EMAIL_SUBJECT>().empty())
        datas.setEmailSubject(Text(data.Records<tag_LSTK_EMAIL_SUBJECT>()[0].subject));
    if (!data.Records<tag_LSTK_EMAIL_BODY>().empty())
        datas.setEmailBody(Text(data.Records<tag_LSTK_EMAIL_BODY>()[0].body));
    // Differs from this function only in the case of its first letter; it takes the library's data
    // set, so this is no recursion.
    return listingOf(datas);
}

}  // namespace lstk_tool
