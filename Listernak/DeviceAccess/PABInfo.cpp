/*
 * Turns address-book records into objects and back into their fixed byte layouts, and dumps them
 * as indented label lines. A record is decoded by the constructor that takes a data pointer or
 * built from values by the other one, and Pack writes the fields in the order in which the decoder
 * expects them. The decoders get no length, so the caller must have checked that the bytes are
 * there, including the ids that a group's count announces. Where the layout depends on the
 * version, the record keeps the version flag so that Pack writes the matching form.
 */
#include "Listernak/DeviceAccess/PABInfo.h"

#include <iomanip>
#include <utility>

namespace PAB {

// Takes an int, so a type byte from the device that is not in the enum can be passed and shows as
// Unknown.
const char* GetTtitle(int serverType) {
    switch (serverType) {
        case kServerFTP:
            return "FTP";
        case kServerSMB:
            return "SMB";
        default:
            return "Unknown";
    }
}

IDList::IDList(const std::uint8_t* data, std::size_t offset, std::size_t count) {
    reserve(count);
    // Ids are two bytes apart: with an offset of 38, the third one is read at 38 + 2 * 2 = 42. The
    // caller answers for offset + 2 * count bytes being readable.
    for (std::size_t i = 0; i < count; ++i) push_back(Scaler<std::uint16_t>(data, offset + 2 * i));
}

// Writes the ids without a count; the group's own Pack puts that in front. Returns the position
// after the last id, or out itself for an empty list.
std::uint8_t* Pack(std::uint8_t* out, const IDList& ids) {
    for (std::uint16_t id : ids) out = Pack(out, id);
    return out;
}

void Info::list::insert(Info* info) {
    // Ownership is taken before the list grows: if push_back fails for lack of memory, the record
    // is still freed.
    std::unique_ptr<Info> owned(info);
    items_.push_back(std::move(owned));
}

namespace {

// "IDs", eight numbers of width 6 a line.
void PrintIDs(Formatter& formatter, const IDList& ids) {
    formatter.StartLine("IDs");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The break comes before an id and not after it, so eight ids give one line without an
        // empty one behind it, and nine put the last on a second line.
        if (i != 0 && i % 8 == 0) formatter.Stream() << '\n' << std::string(18, ' ');
        formatter.Stream() << std::setw(6) << ids[i];
    }
    formatter.Stream() << '\n';
}

}  // namespace

EMailInfo::EMailInfo(const std::uint8_t* data)
    : ID(Scaler<std::uint16_t>(data, 0)), Name(data + 2), Address(data + 36) {}

EMailInfo::EMailInfo(std::uint16_t id, std::string_view name, std::string_view address)
    : ID(id), Name(name), Address(address) {}

// Runs from the inside out: the id first, then the name, then the address. Each step returns the
// position where the next one writes.
void EMailInfo::Pack(std::uint8_t* out) const { Address.Pack(Name.Pack(PAB::Pack(out, ID))); }

void EMailInfo::Print(Formatter& formatter) const {
    formatter.Title("EMail");
    formatter.UpIndent();
    formatter.PrintLineManip("ID", ID);
    formatter.PrintLineManip("Name", Name.Text());
    formatter.PrintLineManip("Address", Address.Text());
    formatter.DownIndent();
}

EMailGroupInfo::EMailGroupInfo(const std::uint8_t* data)
    : GroupID(Scaler<std::uint16_t>(data, 0)),
      GroupEntry(Scaler<std::uint16_t>(data, kCountOffset)),
      GroupName(data + 4),
      IDs(data, kFixedSize, GroupEntry) {}

EMailGroupInfo::EMailGroupInfo(std::uint16_t groupID, std::string_view groupName, IDList ids)
    : GroupID(groupID),
      GroupEntry(static_cast<std::uint16_t>(ids.size())),
      GroupName(groupName),
      IDs(std::move(ids)) {}

void EMailGroupInfo::Pack(std::uint8_t* out) const {
    out = PAB::Pack(out, GroupID);
    // Takes the count from the list and not from GroupEntry, so the number written fits the ids
    // that follow even if one of the two was changed after construction.
    out = PAB::Pack(out, static_cast<std::uint16_t>(IDs.size()));
    PAB::Pack(GroupName.Pack(out), IDs);
}

void EMailGroupInfo::Print(Formatter& formatter) const {
    formatter.Title("EMail Group");
    formatter.UpIndent();
    formatter.PrintLineManip("GroupID", GroupID);
    formatter.PrintLineManip("GroupEntry", GroupEntry);
    formatter.PrintLineManip("GroupName", GroupName.Text());
    PrintIDs(formatter, IDs);
    formatter.DownIndent();
}

ServerAddressInfo::ServerAddressInfo(const std::uint8_t* data)
    : ID(Scaler<std::uint16_t>(data, 0)),
      Type(data[2]),
      Name(data + 4),
      Address(data + 38),
      PortNumber(Scaler<std::uint16_t>(data, 104)),
      LoginName(data + 106),
      Passwd(data + 204),
      PathName(data + 238),
      ShareName(data + 336) {}

ServerAddressInfo::ServerAddressInfo(std::uint16_t id, ServerType type, std::string_view name,
                                     std::string_view address, std::uint16_t portNumber,
                                     std::string_view loginName, std::string_view passwd,
                                     std::string_view pathName, std::string_view shareName)
    : ID(id),
      Type(type),
      Name(name),
      Address(address),
      PortNumber(portNumber),
      LoginName(loginName),
      Passwd(passwd),
      PathName(pathName),
      ShareName(shareName) {}

void ServerAddressInfo::Pack(std::uint8_t* out) const {
    out = PAB::Pack(out, ID);
    out = PAB::Pack(out, Type);
    out = PAB::Pack(out, std::uint8_t{0});
    out = Address.Pack(Name.Pack(out));
    out = PAB::Pack(out, PortNumber);
    // The inner call runs first, so the login name comes before the password, as in the decoder;
    // the next line puts the path before the share in the same way.
    out = Passwd.Pack(LoginName.Pack(out));
    ShareName.Pack(PathName.Pack(out));
}

void ServerAddressInfo::Print(Formatter& formatter) const {
    formatter.Title("Server Address");
    formatter.UpIndent();
    formatter.PrintLineManip("ID", ID);
    formatter.PrintLineManip("Type", GetTtitle(Type));
    formatter.PrintLineManip("Name", Name.Text());
    formatter.PrintLineManip("Address", Address.Text());
    formatter.PrintLineManip("PortNumber", PortNumber);
    formatter.PrintLineManip("LoginName", LoginName.Text());
    // The mask has a fixed length, so the dump does not show how long the password is either.
    formatter.PrintLineManip("Passwd", kMaskedValue);
    formatter.PrintLineManip("PathName", PathName.Text());
    formatter.PrintLineManip("ShareName", ShareName.Text());
    formatter.DownIndent();
}

FaxNumberInfo::FaxNumberInfo(const std::uint8_t* data, std::uint8_t versionFlag)
    : ID(Scaler<std::uint16_t>(data, 0)),
      Name(data + 2),
      Number(data + 36),
      Flag(versionFlag != 0 ? data[88] : 0),
      Reserve(versionFlag != 0 ? data[89] : 0),
      VersionFlag(versionFlag) {}

FaxNumberInfo::FaxNumberInfo(std::uint16_t id, std::string_view name, std::string_view number,
                             std::uint8_t flag)
    : ID(id), Name(name), Number(number), Flag(flag) {}

void FaxNumberInfo::Pack(std::uint8_t* out) const {
    out = Number.Pack(Name.Pack(PAB::Pack(out, ID)));
    // The flag is written first and the reserve byte after it, at 88 and 89. The condition matches
    // the decoder's, so a version 0 entry keeps its shorter size.
    if (VersionFlag != 0) PAB::Pack(PAB::Pack(out, Flag), Reserve);
}

void FaxNumberInfo::Print(Formatter& formatter) const {
    formatter.Title("Fax Number");
    formatter.UpIndent();
    formatter.PrintLineManip("ID", ID);
    formatter.PrintLineManip("Name", Name.Text());
    formatter.PrintLineManip("Address", Number.Text());
    formatter.PrintLineManip("Flag", unsigned{Flag});
    formatter.PrintLineManip("Reserve", unsigned{Reserve});
    formatter.DownIndent();
}

FaxGroupInfo::FaxGroupInfo(const std::uint8_t* data)
    : GroupID(Scaler<std::uint16_t>(data, 0)),
      GroupName(data + 2),
      GroupEntry(Scaler<std::uint16_t>(data, kCountOffset)),
      IDs(data, kFixedSize, GroupEntry) {}

FaxGroupInfo::FaxGroupInfo(std::uint16_t groupID, std::string_view groupName, IDList ids)
    : GroupID(groupID),
      GroupName(groupName),
      GroupEntry(static_cast<std::uint16_t>(ids.size())),
      IDs(std::move(ids)) {}

void FaxGroupInfo::Pack(std::uint8_t* out) const {
    // Id, name, count, ids: the count is again taken from the list itself.
    out = GroupName.Pack(PAB::Pack(out, GroupID));
    out = PAB::Pack(out, static_cast<std::uint16_t>(IDs.size()));
    PAB::Pack(out, IDs);
}

void FaxGroupInfo::Print(Formatter& formatter) const {
    formatter.Title("Fax Group");
    formatter.UpIndent();
    formatter.PrintLineManip("GroupID", GroupID);
    formatter.PrintLineManip("GroupName", GroupName.Text());
    formatter.PrintLineManip("GroupEntry", GroupEntry);
    PrintIDs(formatter, IDs);
    formatter.DownIndent();
}

void EMailSubjectInfo::Print(Formatter& formatter) const {
    formatter.Title("EMail Subject");
    formatter.UpIndent();
    formatter.PrintLineManip("Subject", Subject.Text());
    formatter.DownIndent();
}

void EMailBodyInfo::Print(Formatter& formatter) const {
    formatter.Title("EMail Body");
    formatter.UpIndent();
    formatter.PrintLineManip("Body", Body.Text());
    formatter.DownIndent();
}

PasswordLockInfo::PasswordLockInfo(const std::uint8_t* data, std::uint8_t versionFlag)
    : AdminLock(data[0]), VersionFlag(versionFlag) {
    // Version 0 has two bytes, the admin lock and the reserve byte; other versions have four. The
    // reserve byte thus moves from 1 to 3, and under version 0 the fax and scan locks keep their
    // class defaults.
    if (versionFlag != 0) {
        FaxLock = data[1];
        ScanLock = data[2];
        Reserve = data[3];
    } else {
        Reserve = data[1];
    }
}

void PasswordLockInfo::Pack(std::uint8_t* out) const {
    // Must choose by the same flag as the constructor: writing four bytes for a version 0 record
    // would run two bytes past its end.
    if (VersionFlag != 0) {
        out[0] = AdminLock;
        out[1] = FaxLock;
        out[2] = ScanLock;
        out[3] = Reserve;
    } else {
        out[0] = AdminLock;
        out[1] = Reserve;
    }
}

void PasswordLockInfo::Print(Formatter& formatter) const {
    formatter.Title("PasswordLock");
    formatter.UpIndent();
    formatter.PrintLineManip("AdminLock", unsigned{AdminLock});
    formatter.PrintLineManip("FaxLock", unsigned{FaxLock});
    formatter.PrintLineManip("ScanLock", unsigned{ScanLock});
    formatter.PrintLineManip("Reserve", unsigned{Reserve});
    formatter.DownIndent();
}

void BookInfo::Print(Formatter& formatter) const {
    formatter.Title("Book");
    formatter.UpIndent();
    formatter.PrintLineManip("MaxEntry", MaxEntry);
    formatter.PrintLineManip("CurrentEntry", CurrentEntry);
    formatter.DownIndent();
}

void DeleteInfo::Print(Formatter& formatter) const {
    formatter.Title("Delete");
    formatter.UpIndent();
    formatter.PrintLineManip("ID", ID);
    formatter.DownIndent();
}

}  // namespace PAB
