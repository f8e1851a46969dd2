/*
 * Both loads follow one path: a data set is created, the library fills it from a file or a device,
 * and the append functions copy individual entries first and groups after them into shared rows.
 * The rows hold their own strings and id lists, so they outlive the data set. A name or number
 * that cannot be converted ends the load and keeps the earlier rows. The device load must
 * initialise the library, set the destination and see the device online, in that order, before it
 * reads. The CF helpers at the end tie each string's release to a scope or to one call.
 */
#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookRecords.h"

#include <syslog.h>

#include <algorithm>
#include <vector>

#include "VRT-CocoaPDE/common/UtilityService.h"
#include "platform/cf/CFText.h"
#include "platform/syslog/SystemLog.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

namespace {

// Lengths in bytes, not characters, go with the UniChar fields: 66 bytes hold 33 UTF-16 units.
constexpr int kNameBytes = 66;
constexpr int kNumberBytes = 102;
constexpr int kCompanyBytes = 130;
constexpr int kNoteBytes = 510;
constexpr std::uint32_t kGeneralFailure = 0x20000001;
constexpr std::uint32_t kInvalidPassword = 0x20000003;
constexpr unsigned kNoProgressWindow = 0x800;
constexpr unsigned kDeviceReadFlags = 0x17;

void logLine(const std::string& text) { platform::systemLog().send(LOG_NOTICE, text); }

std::optional<std::string> text(const UniChar* field, int bytes) {
    return UtilityService::stringFromUnicodeBuf_ofLength(field, bytes);
}

// Frees the data set however the load ends.
struct DataSet {
    LSTKDATA* data = LSTKData_Create();
    ~DataSet() { LSTKData_Delete(data); }
};

// Capacity is the size of the record's own id array, so the limit follows the library's
// declaration. The entry's id stays unset, as do company and note.
template <class Group, std::size_t Capacity>
std::shared_ptr<AddressBookEntry> groupEntry(const Group& group, std::string name) {
    auto entry = std::make_shared<AddressBookEntry>();
    entry->name = std::move(name);
    entry->phoneNumber = kGroupPhoneNumber;
    entry->userIDList = groupMemberIds(group.memberCount, group.memberIds, Capacity);
    return entry;
}

// False when a record stopped the load (its line logged).
bool appendPCAddresses(const LSTKDATA* data, AddressRows& rows) {
    for (int i = 0; i < LSTKData_GetCount_MyFax(data); ++i) {
        LSTK_MYFAX record{};
        if (LSTKData_GetAt_MyFax(data, i, &record) != 0) return false;
        auto name = text(record.name, kNameBytes);
        // The comma operator logs first and then yields false, which stops the load at this
        // record.
        if (!name) return logLine("initPCAdressBookTab: Individual - Invalid name"), false;
        auto number = text(record.faxNumber, kNumberBytes);
        if (!number)
            return logLine("initPCAdressBookTab: Individual - Invalid Phone Number"), false;
        auto entry = std::make_shared<AddressBookEntry>();
        entry->id = record.id;
        entry->name = std::move(*name);
        entry->phoneNumber = std::move(*number);
        // Company and note are optional: text that cannot be converted becomes an empty string and
        // the row is still added.
        entry->company = text(record.company, kCompanyBytes).value_or("");
        entry->note = text(record.note, kNoteBytes).value_or("");
        rows.push_back(std::move(entry));
    }
    for (int i = 0; i < LSTKData_GetCount_MyFaxGroup(data); ++i) {
        LSTK_MYFAX_GROUP group{};
        if (LSTKData_GetAt_MyFaxGroup(data, i, &group) != 0) return false;
        auto name = text(group.name, kNameBytes);
        if (!name) return logLine("initPCAdressBookTab: Group - Invalid name"), false;
        rows.push_back(groupEntry<LSTK_MYFAX_GROUP, std::size(group.memberIds)>(group, *name));
    }
    return true;
}

// Company and note are left unset for device entries, and valueForKey then answers with empty
// text.
bool appendDeviceAddresses(const LSTKDATA* data, AddressRows& rows) {
    for (int i = 0; i < LSTKData_GetCount_Fax(data); ++i) {
        LSTK_FAX record{};
        if (LSTKData_GetAt_Fax(data, i, &record) != 0) return false;
        auto name = text(record.name, kNameBytes);
        if (!name) return logLine("initDeviceAddressTab: Individual - Invalid name"), false;
        auto number = text(record.faxNumber, kNumberBytes);
        if (!number)
            return logLine("initDeviceAddressTab: Individual - Invalid phone number"), false;
        auto entry = std::make_shared<AddressBookEntry>();
        entry->id = record.id;
        entry->name = std::move(*name);
        entry->phoneNumber = std::move(*number);
        rows.push_back(std::move(entry));
    }
    for (int i = 0; i < LSTKData_GetCount_FaxGroup(data); ++i) {
        LSTK_FAX_GROUP group{};
        if (LSTKData_GetAt_FaxGroup(data, i, &group) != 0) return false;
        auto name = text(group.name, kNameBytes);
        if (!name) return logLine("initDeviceAddressTab: Group - Invalid name"), false;
        rows.push_back(groupEntry<LSTK_FAX_GROUP, std::size(group.memberIds)>(group, *name));
    }
    return true;
}

}  // namespace

std::vector<std::uint16_t> groupMemberIds(std::uint16_t count, const std::uint16_t* ids,
                                          std::size_t capacity) {
    // The count comes from outside, so it is checked against the array: with a capacity of 100, a
    // count of 120 is logged and ids 0 to 99 are copied. Without the limit the copy would run past
    // the record. A count of 0 gives an empty list.
    if (count > capacity) {
        logLine("Group member count " + std::to_string(count) + " exceeds " +
                std::to_string(capacity) + "; only " + std::to_string(capacity) + " are read.");
    }
    return {ids, ids + std::min<std::size_t>(count, capacity)};
}

void readPCAddressFile(const std::string& path, AddressRows& rows) {
    DataSet set;
    if (set.data == nullptr) return;
    const CFText cfPath(path);
    if (LstkGADFile_Read(cfPath.get(), set.data) != 0) return;
    // The result is dropped because a stopped load keeps its rows and has already changed the list
    // in place.
    appendPCAddresses(set.data, rows);
}

std::uint32_t readDeviceAddressBook(const std::optional<std::string>& address,
                                    const std::optional<std::string>& password, AddressRows& rows) {
    if (const std::uint32_t status = Lstk_Initialize(); status != 0) return status;
    if (!address) {
        logLine("initDeviceAddressTab - Device type cannot be resolved.");
        return kGeneralFailure;
    }
    if (address->empty()) {
        LstkDevice_SetDestinationDevice(nullptr, 0, nullptr);
    } else {
        const CFText cfAddress(*address);
        LstkDevice_SetDestinationDevice(nullptr, 1, cfAddress.get());
    }
    // Asked before the password is looked at, so a device that is not online is reported with its
    // own status even when no password was given.
    if (const std::uint32_t status = LstkDevice_GetStatus(nullptr, kNoProgressWindow);
        status != LSTKSTATUS_ONLINE)
        return status;
    DataSet set;
    if (set.data == nullptr) return kGeneralFailure;
    // Only an absent password ends here; an empty one is still handed to the library.
    if (!password) return kInvalidPassword;
    const CFText cfPassword(*password);
    if (const std::uint32_t status =
            LstkDevice_ReadData(nullptr, set.data, kDeviceReadFlags, cfPassword.get());
        status != 0)
        return status;
    // A record that stops the copying does not change the result: the device was read, so 0 is
    // returned with the rows so far.
    appendDeviceAddresses(set.data, rows);
    return 0;
}

CFText::CFText(const std::string& text)
    : ref_(platform::cf::createString(std::string_view(text))) {}

CFText::~CFText() {
    // CFRelease must not be given NULL, which is what a failed creation leaves here.
    if (ref_ != nullptr) CFRelease(ref_);
}

std::optional<std::string> takeCFText(CFStringRef text) {
    if (text == nullptr) return std::nullopt;
    // The conversion has to come before the release, since this function gives up the reference it
    // was handed.
    std::optional<std::string> taken = platform::cf::toText(text);
    CFRelease(text);
    return taken;
}

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
