// The two headers of an address-book block: header 1 opens the block, each header 2 opens one
// run of records of one kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "Listernak/DeviceAccess/PABFormatter.h"

namespace PAB {

enum SecurityCheck : std::uint16_t { kSecurityNone = 0, kSecurityAdmin = 1, kSecurityFax = 2 };

enum InfoType : std::uint8_t { kInfoBook = 0, kInfoEntries = 1, kInfoDelete = 2 };

enum InfoID : std::uint8_t {
    kEMail = 0,
    kEMailGroup = 1,
    kServerAddress = 2,
    kFaxNumber = 3,
    kFaxGroup = 4,
    kEMailSubject = 5,
    kEMailBody = 6,
    kPasswordLock = 7,
};

// "EMAIL" ... "PASSWORD_LOCK", "Unknown" for any other kind.
const char* GetTitle(int infoID);

class Header1 {
public:
    static constexpr std::size_t kPackedSize = 14;
    static constexpr std::size_t kPackedSizeVersion0 = 10;

    // Version 1, no checksum, no header 2 yet.
    Header1(PAB::SecurityCheck securityCheck, std::uint16_t password);
    // Decodes the first bytes of a received block; MalformedBlock when they are fewer than the
    // header's size.
    Header1(const std::uint8_t* data, std::size_t length);
    ~Header1();
    Header1(const Header1&) = default;
    Header1& operator=(const Header1&) = default;

    std::size_t GetPackedSize() const;
    // The header's bytes, the checksum fields as they stand.
    void Pack(std::uint8_t* out) const;
    void Print(std::ostream&) const {}
    void Print(Formatter& formatter) const;

    std::uint16_t Sum = 0;
    std::uint8_t Version = 1;
    std::uint8_t CheckSum = 0;
    std::uint16_t SecurityCheck = kSecurityNone;
    std::uint32_t Password = 0;
    std::uint32_t CheckSumData = 0;
};

class Header2 {
public:
    static constexpr std::size_t kPackedSize = 6;

    // Built by the library: version flag 1.
    Header2(std::uint8_t infoType, std::uint8_t infoID, std::uint16_t startNo,
            std::uint16_t number);
    // Decodes 6 bytes read under a header 1 of the given version.
    Header2(const std::uint8_t* data, std::uint8_t versionFlag);

    std::size_t GetPackedSize() const { return kPackedSize; }
    void Pack(std::uint8_t* out) const;
    std::uint32_t CalcCheckSum() const;
    void Print(std::ostream&) const {}
    void Print(Formatter& formatter) const;
    // Type and kind are both in the tables, so the records behind the header can be read.
    bool IsKnown() const;

    std::uint8_t InfoType = kInfoBook;
    std::uint8_t InfoID = kEMail;
    std::uint16_t StartNo = 0;
    std::uint16_t Number = 0;
    std::uint8_t VersionFlag = 1;
};

}  // namespace PAB
