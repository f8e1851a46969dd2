/*
 * Copies address-book data field by field between fixed UniChar arrays and the info objects that
 * are packed for the device. FromPAB starts from a zeroed record and writes texts and member ids
 * into its arrays; NewPAB reads the arrays back and hands strings to an info constructor. Both
 * directions go through the small templates at the top, which deduce the array size from the
 * field's type, so a changed array size in a record needs no change here.
 */
#include "Listernak/DeviceAccess/PABConversion.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/UniCharText.h"

namespace PAB {

namespace {

// Subject and body: at most 50 and 200 bytes on the device.
constexpr std::size_t kSubjectBytes = 51;
// Both limits count a closing 0 besides the text: 48 ASCII letters and one two-byte character make
// 50 bytes and fit, while 49 letters and that character make 51 and lose the character.
constexpr std::size_t kBodyBytes = 201;

// A text that may hold a password; wiped when it goes.
struct WipedText {
    std::string text;
    // Wipes the string's current length, so the text must not be shortened before the struct goes.
    ~WipedText() { mfp::secureWipe(text.data(), text.size()); }
};

template <std::size_t N>
std::string ByteText(const UniChar (&field)[N]) {
    // N goes along as the bound because a full array may have no 0 at its end.
    return Lstk::ASCIIFromUniChar(field, N);
}

template <std::size_t N>
void SetByteText(UniChar (&field)[N], const std::string& text) {
    Lstk::UniCharFromASCII(field, text, N);
}

// The array's text up to its first 0, or all of it.
template <std::size_t N>
std::string UTF8Text(const UniChar (&field)[N], std::size_t bytes) {
    // UTF8FromUniChar gets a byte limit but no unit count, so the array's end has to be marked by
    // a 0. The extra unit gives a completely filled field that mark without losing its last unit.
    UniChar terminated[N + 1];
    std::copy(field, field + N, terminated);
    terminated[N] = 0;
    return Lstk::UTF8FromUniChar(terminated, bytes);
}

template <std::size_t Capacity>
IDList Members(const std::uint16_t (&ids)[Capacity], std::uint16_t count) {
    // The count comes from the record and may exceed the array: 250 with room for 200 reads 200
    // ids and stays inside the array.
    const std::size_t taken = std::min<std::size_t>(count, Capacity);
    IDList members;
    members.assign(ids, ids + taken);
    return members;
}

template <std::size_t Capacity>
std::uint16_t SetMembers(std::uint16_t (&ids)[Capacity], const IDList& members) {
    // Members past the capacity are dropped and the number stored is returned, so 12 members in a
    // ten-place array give a count of 10. Places after the last stored id are left as they were,
    // which is 0 in the records built below.
    const std::size_t taken = std::min(members.size(), Capacity);
    std::copy_n(members.begin(), taken, ids);
    return static_cast<std::uint16_t>(taken);
}

}  // namespace

tag_LSTK_EMAIL FromPAB(const EMailInfo& info) {
    tag_LSTK_EMAIL record{};
    record.id = info.ID;
    SetByteText(record.name, info.Name.Text());
    SetByteText(record.address, info.Address.Text());
    return record;
}

tag_LSTK_EMAIL_GROUP FromPAB(const EMailGroupInfo& info) {
    tag_LSTK_EMAIL_GROUP record{};
    record.id = info.GroupID;
    SetByteText(record.name, info.GroupName.Text());
    // The count is what SetMembers stored, not info.GroupEntry, so it stays within memberIds even
    // for a longer device group.
    record.memberCount = SetMembers(record.memberIds, info.IDs);
    return record;
}

tag_LSTK_SERVERADDRESS FromPAB(const ServerAddressInfo& info) {
    tag_LSTK_SERVERADDRESS record{};
    record.id = info.ID;
    record.type = info.Type;
    SetByteText(record.name, info.Name.Text());
    SetByteText(record.address, info.Address.Text());
    record.port = info.PortNumber;
    SetByteText(record.loginName, info.LoginName.Text());
    // Held under a name so that this string is wiped on return; the record handed back still
    // contains the password.
    const WipedText password{info.Passwd.Text()};
    SetByteText(record.password, password.text);
    SetByteText(record.pathName, info.PathName.Text());
    SetByteText(record.shareName, info.ShareName.Text());
    return record;
}

tag_LSTK_FAX FromPAB(const FaxNumberInfo& info) {
    tag_LSTK_FAX record{};
    record.id = info.ID;
    SetByteText(record.name, info.Name.Text());
    SetByteText(record.faxNumber, info.Number.Text());
    // A version flag of 0 means the device entry has no flag byte, so the record shows 0.
    record.flag = info.VersionFlag != 0 ? info.Flag : 0;
    return record;
}

tag_LSTK_FAX_GROUP FromPAB(const FaxGroupInfo& info) {
    tag_LSTK_FAX_GROUP record{};
    record.id = info.GroupID;
    SetByteText(record.name, info.GroupName.Text());
    record.memberCount = SetMembers(record.memberIds, info.IDs);
    return record;
}

tag_LSTK_EMAIL_SUBJECT FromPAB(const EMailSubjectInfo& info) {
    tag_LSTK_EMAIL_SUBJECT record{};
    // A device text that ends inside a character, such as 49 letters followed by a lone 0xC3,
    // comes out as the 49 letters.
    Lstk::UniCharFromUTF8(record.subject, info.Subject.Text(), kSubjectBytes);
    return record;
}

tag_LSTK_EMAIL_BODY FromPAB(const EMailBodyInfo& info) {
    tag_LSTK_EMAIL_BODY record{};
    Lstk::UniCharFromUTF8(record.body, info.Body.Text(), kBodyBytes);
    return record;
}

EMailInfo* NewPAB(const tag_LSTK_EMAIL& record) {
    return new EMailInfo(record.id, ByteText(record.name), ByteText(record.address));
}

EMailGroupInfo* NewPAB(const tag_LSTK_EMAIL_GROUP& record) {
    return new EMailGroupInfo(record.id, ByteText(record.name),
                              Members(record.memberIds, record.memberCount));
}

ServerAddressInfo* NewPAB(const tag_LSTK_SERVERADDRESS& record) {
    // The local string outlives the constructor call that reads it and is wiped afterwards, also
    // when that call throws.
    const WipedText password{ByteText(record.password)};
    return new ServerAddressInfo(record.id, static_cast<ServerType>(record.type),
                                 ByteText(record.name), ByteText(record.address), record.port,
                                 ByteText(record.loginName), password.text,
                                 ByteText(record.pathName), ByteText(record.shareName));
}

FaxNumberInfo* NewPAB(const tag_LSTK_FAX& record) {
    return new FaxNumberInfo(record.id, ByteText(record.name), ByteText(record.faxNumber),
                             record.flag);
}

FaxGroupInfo* NewPAB(const tag_LSTK_FAX_GROUP& record) {
    return new FaxGroupInfo(record.id, ByteText(record.name),
                            Members(record.memberIds, record.memberCount));
}

EMailSubjectInfo* NewPAB(const tag_LSTK_EMAIL_SUBJECT& record) {
    // The same limit as in FromPAB, so a subject read from the device is not shortened on its way
    // back.
    return new EMailSubjectInfo(UTF8Text(record.subject, kSubjectBytes));
}

EMailBodyInfo* NewPAB(const tag_LSTK_EMAIL_BODY& record) {
    return new EMailBodyInfo(UTF8Text(record.body, kBodyBytes));
}

}  // namespace PAB
