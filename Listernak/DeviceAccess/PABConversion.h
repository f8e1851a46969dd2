// Conversion between the library's fixed-size records and the device's block records, one
// overload pair per kind. Names, numbers, addresses and server fields travel as one byte per
// unit (its low 8 bits); the e-mail subject and body as UTF-8, never cut inside a character.
#pragma once

#include <cstdint>

#include "Listernak/DeviceAccess/PABInfo.h"
#include "Listernak/Listernak.h"

namespace PAB {

// The device kind of each record type.
template <class Record>
struct KindOf;
template <>
struct KindOf<tag_LSTK_EMAIL> {
    static constexpr InfoID kID = kEMail;
    using Info = EMailInfo;
};
template <>
struct KindOf<tag_LSTK_EMAIL_GROUP> {
    static constexpr InfoID kID = kEMailGroup;
    using Info = EMailGroupInfo;
};
template <>
struct KindOf<tag_LSTK_SERVERADDRESS> {
    static constexpr InfoID kID = kServerAddress;
    using Info = ServerAddressInfo;
};
template <>
struct KindOf<tag_LSTK_FAX> {
    static constexpr InfoID kID = kFaxNumber;
    using Info = FaxNumberInfo;
};
template <>
struct KindOf<tag_LSTK_FAX_GROUP> {
    static constexpr InfoID kID = kFaxGroup;
    using Info = FaxGroupInfo;
};
template <>
struct KindOf<tag_LSTK_EMAIL_SUBJECT> {
    static constexpr InfoID kID = kEMailSubject;
    using Info = EMailSubjectInfo;
};
template <>
struct KindOf<tag_LSTK_EMAIL_BODY> {
    static constexpr InfoID kID = kEMailBody;
    using Info = EMailBodyInfo;
};

// A record of the kind, all bytes not carried by the device entry zero.
tag_LSTK_EMAIL FromPAB(const EMailInfo& info);
tag_LSTK_EMAIL_GROUP FromPAB(const EMailGroupInfo& info);
tag_LSTK_SERVERADDRESS FromPAB(const ServerAddressInfo& info);
tag_LSTK_FAX FromPAB(const FaxNumberInfo& info);
tag_LSTK_FAX_GROUP FromPAB(const FaxGroupInfo& info);
tag_LSTK_EMAIL_SUBJECT FromPAB(const EMailSubjectInfo& info);
tag_LSTK_EMAIL_BODY FromPAB(const EMailBodyInfo& info);

// A new device record owned by the caller. A group sends at most as many ids as its member
// array holds, whatever its count says.
EMailInfo* NewPAB(const tag_LSTK_EMAIL& record);
EMailGroupInfo* NewPAB(const tag_LSTK_EMAIL_GROUP& record);
ServerAddressInfo* NewPAB(const tag_LSTK_SERVERADDRESS& record);
FaxNumberInfo* NewPAB(const tag_LSTK_FAX& record);
FaxGroupInfo* NewPAB(const tag_LSTK_FAX_GROUP& record);
EMailSubjectInfo* NewPAB(const tag_LSTK_EMAIL_SUBJECT& record);
EMailBodyInfo* NewPAB(const tag_LSTK_EMAIL_BODY& record);

template <class Record>
int GetId(const Record& record) {
    return record.id;
}

}  // namespace PAB
