// The records of an address-book block, one class per kind, each packing and decoding its
// big-endian wire form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "Listernak/DeviceAccess/PABBytes.h"
#include "Listernak/DeviceAccess/PABFormatter.h"
#include "Listernak/DeviceAccess/PABHeaders.h"

namespace PAB {

enum ServerType : std::uint8_t { kServerFTP = 0, kServerSMB = 1 };
// "FTP", "SMB", "Unknown" for any other type.
const char* GetTtitle(int serverType);

// Ordered 16-bit entry numbers.
class IDList : public std::vector<std::uint16_t> {
public:
    IDList() = default;
    IDList(std::initializer_list<std::uint16_t> ids) : std::vector<std::uint16_t>(ids) {}
    // count big-endian numbers at data + offset.
    IDList(const std::uint8_t* data, std::size_t offset, std::size_t count);
};
// The number of ids is not part of what is passed here, so a group record has to carry its own
// count field for a reader to know where the list ends.
std::uint8_t* Pack(std::uint8_t* out, const IDList& ids);

// Base of the record classes. GetInfoID has to be distinct per class, because AppendRecords
// compares it and then downcasts with static_cast, with no further check. GetPackedSize has to
// equal the bytes Pack writes, because RequestHeader2::Pack moves its cursor by that size after
// each record.
class Info {
public:
    // Kinds of the two records that are not entries.
    static constexpr int kBookInfoID = 1000;
    // Both numbers lie above 255, so they cannot equal an 8-bit wire kind. Request::insert(Info*)
    // narrows the number to 8 bits, so a DeleteInfo has to be filed through the overload that also
    // takes the kind.
    static constexpr int kDeleteInfoID = 1001;

    // Owns its records.
    class list {
    public:
        // Takes ownership; the record is deleted when the append itself fails.
        void insert(Info* info);
        std::size_t size() const { return items_.size(); }
        Info* operator[](std::size_t index) const { return items_[index].get(); }

    private:
        // Each record is its own heap object, so growth of the vector leaves its address
        // unchanged. Requests hold plain pointers to these records, so the list has to live until
        // packing is done.
        std::vector<std::unique_ptr<Info>> items_;
    };

    // The list deletes records through Info pointers, which needs a virtual destructor.
    virtual ~Info() = default;
    virtual int GetInfoID() const = 0;
    virtual std::size_t GetPackedSize() const = 0;
    // The qualified name is required: inside the class, plain CalcCheckSum would find this member
    // instead of the namespace function.
    virtual std::uint32_t CalcCheckSum() const { return PAB::CalcCheckSum(*this); }
    // Gets no buffer length, so the caller has to provide GetPackedSize() bytes at out.
    // Request::Pack checks the whole size before the first record is written.
    virtual void Pack(std::uint8_t* out) const = 0;
    // Writes nothing unless overridden. A derived class that declares only the Formatter overload
    // hides this one for calls made on the derived type.
    virtual void Print(std::ostream&) const {}
    virtual void Print(Formatter& formatter) const = 0;
};

class EMailInfo final : public Info {
public:
    // ID takes 2 bytes and a String<N> takes N + 2, so the sum is 2 + 34 + 66 = 102.
    static constexpr std::size_t kPackedSize = 102;
    // Reads a full record without knowing how many bytes follow. The iterators call RecordSizeAt
    // first for that reason, and other callers need an equal check.
    explicit EMailInfo(const std::uint8_t* data);
    EMailInfo(std::uint16_t id, std::string_view name, std::string_view address);
    int GetInfoID() const override { return kEMail; }
    std::size_t GetPackedSize() const override { return kPackedSize; }
    void Pack(std::uint8_t* out) const override;
    void Print(Formatter& formatter) const override;

    std::uint16_t ID = 0;
    String<32> Name;
    String<64> Address;
};

class EMailGroupInfo final : public Info {
public:
    static constexpr std::size_t kFixedSize = 38;
    // The member count comes straight after GroupID and before the name, unlike in FaxGroupInfo,
    // where it follows the name.
    static constexpr std::size_t kCountOffset = 2;
    explicit EMailGroupInfo(const std::uint8_t* data);
    EMailGroupInfo(std::uint16_t groupID, std::string_view groupName, IDList ids);
    int GetInfoID() const override { return kEMailGroup; }
    // Two members give 38 + 4 = 42 bytes. The writer sizes the record from IDs while a reader
    // sizes it from the count on the wire, so GroupEntry and IDs.size() have to agree or the next
    // record is looked for in the wrong place.
    std::size_t GetPackedSize() const override { return kFixedSize + 2 * IDs.size(); }
    void Pack(std::uint8_t* out) const override;
    void Print(Formatter& formatter) const override;

    std::uint16_t GroupID = 0;
    std::uint16_t GroupEntry = 0;
    String<32> GroupName;
    IDList IDs;
};

class ServerAddressInfo final : public Info {
public:
    // Fixed whatever the lengths of the texts; a short name does not shorten the record.
    static constexpr std::size_t kPackedSize = 370;
    explicit ServerAddressInfo(const std::uint8_t* data);
    ServerAddressInfo(std::uint16_t id, ServerType type, std::string_view name,
                      std::string_view address, std::uint16_t portNumber,
                      std::string_view loginName, std::string_view passwd,
                      std::string_view pathName, std::string_view shareName);
    int GetInfoID() const override { return kServerAddress; }
    std::size_t GetPackedSize() const override { return kPackedSize; }
    void Pack(std::uint8_t* out) const override;
    void Print(Formatter& formatter) const override;

    std::uint16_t ID = 0;
    // A plain byte rather than ServerType, so it can hold a value outside the enum, for which
    // GetTtitle answers "Unknown".
    std::uint8_t Type = kServerFTP;
    String<32> Name;
    String<64> Address;
    std::uint16_t PortNumber = 0;
    // The full 97 characters are usable; the cross-check test packs that many and reads them back.
    String<97, 1> LoginName;
    String<32> Passwd;
    String<96> PathName;
    String<32> ShareName;
};

class FaxNumberInfo final : public Info {
public:
    static constexpr std::size_t kPackedSize = 90;
    // The version 0 form is 2 + 34 + 52 = 88 bytes; the current form adds the two bytes Flag and
    // Reserve.
    static constexpr std::size_t kPackedSizeVersion0 = 88;
    // The record bytes do not say which form they have, so the version has to come from the header
    // 2 above them.
    FaxNumberInfo(const std::uint8_t* data, std::uint8_t versionFlag);
    FaxNumberInfo(std::uint16_t id, std::string_view name, std::string_view number,
                  std::uint8_t flag);
    int GetInfoID() const override { return kFaxNumber; }
    std::size_t GetPackedSize() const override {
        return VersionFlag != 0 ? kPackedSize : kPackedSizeVersion0;
    }
    void Pack(std::uint8_t* out) const override;
    void Print(Formatter& formatter) const override;

    std::uint16_t ID = 0;
    String<32> Name;
    String<50> Number;
    std::uint8_t Flag = 0;
    std::uint8_t Reserve = 0;
    // Selects the packed form. It has to match the version of the block the record is filed in,
    // since a reader picks 88 or 90 bytes from the header alone.
    std::uint8_t VersionFlag = 1;
};

class FaxGroupInfo final : public Info {
public:
    static constexpr std::size_t kFixedSize = 38;
    // The count is the last fixed field: 2 bytes of GroupID and 34 of GroupName come before it,
    // and the member numbers start at 38.
    static constexpr std::size_t kCountOffset = 36;
    explicit FaxGroupInfo(const std::uint8_t* data);
    FaxGroupInfo(std::uint16_t groupID, std::string_view groupName, IDList ids);
    int GetInfoID() const override { return kFaxGroup; }
    // Three members give 38 + 6 = 44 bytes. As in EMailGroupInfo, the count written has to match
    // IDs.
    std::size_t GetPackedSize() const override { return kFixedSize + 2 * IDs.size(); }
    void Pack(std::uint8_t* out) const override;
    void Print(Formatter& formatter) const override;

    std::uint16_t GroupID = 0;
    String<32> GroupName;
    std::uint16_t GroupEntry = 0;
    IDList IDs;
};

class EMailSubjectInfo final : public Info {
public:
    // A bare String<50> of 52 bytes with no entry number, which is why this kind is not among the
    // numbered ones.
    static constexpr std::size_t kPackedSize = 52;
    explicit EMailSubjectInfo(const std::uint8_t* data) : Subject(data) {}
    explicit EMailSubjectInfo(std::string_view subject) : Subject(subject) {}
    int GetInfoID() const override { return kEMailSubject; }
    std::size_t GetPackedSize() const override { return kPackedSize; }
    void Pack(std::uint8_t* out) const override { Subject.Pack(out); }
    void Print(Formatter& formatter) const override;

    String<50> Subject;
};

class EMailBodyInfo final : public Info {
public:
    static constexpr std::size_t kPackedSize = 202;
    explicit EMailBodyInfo(const std::uint8_t* data) : Body(data) {}
    explicit EMailBodyInfo(std::string_view body) : Body(body) {}
    int GetInfoID() const override { return kEMailBody; }
    std::size_t GetPackedSize() const override { return kPackedSize; }
    void Pack(std::uint8_t* out) const override { Body.Pack(out); }
    void Print(Formatter& formatter) const override;

    String<200> Body;
};

class PasswordLockInfo final : public Info {
public:
    static constexpr std::size_t kPackedSize = 4;
    static constexpr std::size_t kPackedSizeVersion0 = 2;
    PasswordLockInfo(const std::uint8_t* data, std::uint8_t versionFlag);
    int GetInfoID() const override { return kPasswordLock; }
    // Follows the same version rule as FaxNumberInfo: 2 bytes for version 0, 4 otherwise.
    std::size_t GetPackedSize() const override {
        return VersionFlag != 0 ? kPackedSize : kPackedSizeVersion0;
    }
    void Pack(std::uint8_t* out) const override;
    void Print(Formatter& formatter) const override;

    std::uint8_t AdminLock = 0;
    std::uint8_t FaxLock = 0;
    std::uint8_t ScanLock = 0;
    std::uint8_t Reserve = 0;
    std::uint8_t VersionFlag = 1;
};

class BookInfo final : public Info {
public:
    static constexpr std::size_t kPackedSize = 4;
    explicit BookInfo(const std::uint8_t* data)
        : MaxEntry(Scaler<std::uint16_t>(data, 0)), CurrentEntry(Scaler<std::uint16_t>(data, 2)) {}
    int GetInfoID() const override { return kBookInfoID; }
    std::size_t GetPackedSize() const override { return kPackedSize; }
    void Pack(std::uint8_t* out) const override {
        // The inner call returns the position after MaxEntry, so CurrentEntry lands at offset 2,
        // where the constructor reads it. PAB:: is needed because the member Pack hides the
        // namespace functions.
        PAB::Pack(PAB::Pack(out, MaxEntry), CurrentEntry);
    }
    void Print(Formatter& formatter) const override;

    std::uint16_t MaxEntry = 0;
    std::uint16_t CurrentEntry = 0;
};

// Holds an entry number but not its kind. The kind stands in the header 2, so deletions of
// different kinds cannot share a block.
class DeleteInfo final : public Info {
public:
    static constexpr std::size_t kPackedSize = 2;
    explicit DeleteInfo(const std::uint8_t* data) : ID(Scaler<std::uint16_t>(data, 0)) {}
    explicit DeleteInfo(std::uint16_t id) : ID(id) {}
    int GetInfoID() const override { return kDeleteInfoID; }
    std::size_t GetPackedSize() const override { return kPackedSize; }
    void Pack(std::uint8_t* out) const override { PAB::Pack(out, ID); }
    void Print(Formatter& formatter) const override;

    std::uint16_t ID = 0;
};

}  // namespace PAB
