/*
 * Reads, writes and dumps the two kinds of header in an address-book block. Header 1 comes in two
 * lengths, chosen by its version byte, and decoding, GetPackedSize and Pack must agree on that
 * choice. Pack writes the checksum members as they stand, so they have to be set before it is
 * called. The output buffer must have room for the packed size, as no length is passed.
 */
#include "Listernak/DeviceAccess/PABHeaders.h"

#include "Common/MRVSecureWipe.h"
#include "Listernak/DeviceAccess/PABBytes.h"

namespace PAB {

const char* GetTitle(int infoID) {
    // Indexed by InfoID, so the order must follow that enum and the bound below must match the
    // table's size.
    static constexpr const char* kTitles[] = {"EMAIL",      "EMAIL_GROUP",  "SERVER_ADDRESS",
                                              "FAX_NUMBER", "FAX_GROUP",    "EMAIL_SUBJECT",
                                              "EMAIL_BODY", "PASSWORD_LOCK"};
    return infoID >= 0 && infoID < 8 ? kTitles[infoID] : "Unknown";
}

Header1::Header1(PAB::SecurityCheck securityCheck, std::uint16_t password)
    : SecurityCheck(securityCheck), Password(password) {}

Header1::Header1(const std::uint8_t* data, std::size_t length) {
    // The first test makes sure that data[2], the version, may be read at all. Twelve bytes are
    // then enough for version 0, which needs 10, but too few for any other version, which needs
    // 14.
    if (length < kPackedSizeVersion0 || (data[2] != 0 && length < kPackedSize)) {
        throw MalformedBlock("PAB::Header1 : short block.");
    }
    Sum = Scaler<std::uint16_t>(data, 0);
    Version = data[2];
    CheckSum = data[3];
    SecurityCheck = Scaler<std::uint16_t>(data, 4);
    Password = Scaler<std::uint32_t>(data, 6);
    CheckSumData = Version != 0 ? Scaler<std::uint32_t>(data, 10) : 0;
}

// The password is cleared when a header goes; each copy of a header clears its own.
Header1::~Header1() { mfp::secureWipe(&Password, sizeof Password); }

std::size_t Header1::GetPackedSize() const {
    return Version != 0 ? kPackedSize : kPackedSizeVersion0;
}

void Header1::Pack(std::uint8_t* out) const {
    out = PAB::Pack(out, Sum);
    out = PAB::Pack(out, Version);
    out = PAB::Pack(out, CheckSum);
    out = PAB::Pack(out, SecurityCheck);
    out = PAB::Pack(out, Password);
    // Follows the same condition as GetPackedSize, so a version 0 header stays within 10 bytes.
    if (Version != 0) PAB::Pack(out, CheckSumData);
}

void Header1::Print(Formatter& formatter) const {
    formatter.Title("Header1");
    formatter.UpIndent();
    formatter.PrintLineManip("Sum", Sum);
    // Widened to unsigned because a stream prints an 8-bit integer as a character.
    formatter.PrintLineManip("Version", unsigned{Version});
    formatter.PrintLineManip("CheckSum", unsigned{CheckSum});
    formatter.PrintLineManip("SecurityCheck", SecurityCheck);
    formatter.PrintLineManip("Password", kMaskedValue);
    formatter.PrintLineManip("CheckSumData", CheckSumData);
    formatter.DownIndent();
}

Header2::Header2(std::uint8_t infoType, std::uint8_t infoID, std::uint16_t startNo,
                 std::uint16_t number)
    : InfoType(infoType), InfoID(infoID), StartNo(startNo), Number(number) {}

Header2::Header2(const std::uint8_t* data, std::uint8_t versionFlag)
    : InfoType(data[0]),
      InfoID(data[1]),
      StartNo(Scaler<std::uint16_t>(data, 2)),
      Number(Scaler<std::uint16_t>(data, 4)),
      VersionFlag(versionFlag) {}

void Header2::Pack(std::uint8_t* out) const {
    out = PAB::Pack(out, InfoType);
    out = PAB::Pack(out, InfoID);
    out = PAB::Pack(out, StartNo);
    PAB::Pack(out, Number);
}

std::uint32_t Header2::CalcCheckSum() const { return PAB::CalcCheckSum(*this); }

// Relies on both enums starting at 0 without gaps and on these two being their last values; a new
// value added behind them must be taken up here.
bool Header2::IsKnown() const { return InfoType <= kInfoDelete && InfoID <= kPasswordLock; }

void Header2::Print(Formatter& formatter) const {
    formatter.Title("Header2");
    formatter.UpIndent();
    formatter.PrintLineManip("InfoType", unsigned{InfoType});
    formatter.PrintLineManip("InfoID", GetTitle(InfoID));
    formatter.PrintLineManip("StartNo", StartNo);
    formatter.PrintLineManip("Number", Number);
    formatter.DownIndent();
}

}  // namespace PAB
