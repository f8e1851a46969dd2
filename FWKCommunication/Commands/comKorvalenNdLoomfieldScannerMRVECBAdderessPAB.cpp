// The address-book commands of the command builder: header 1, header 2 sections and record
// data behind a 4-byte big-endian length, encrypted as one body.
#include <cstring>
#include <limits>

#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/Commands/MRVBigEndianWriter.h"
#include "FWKCommunication/Commands/MRVCommandFraming.h"
#include "FWKCommunication/Commands/MRVCommandOpcodes.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVECBAdderess.h"
#include "FWKCommunication/Commands/comKorvalenNdLoomfieldScannerMRVPABHeader.h"
#include "Logger/Logger.h"

using Builder = comKorvalenNdLoomfieldScannerMRVECBAdderess;

namespace {

// Largest plain body that the cipher call (int length) and the block header take, padding
// included.
constexpr std::size_t kMaxPlainBody = std::numeric_limits<int>::max() - 7;

using Bytes = std::vector<std::uint8_t>;

// Builds the 14-byte header 1: section count, version, security check and password. When
// isUseH1Encd is set, the four password bytes are also scrambled within the header, in addition to
// the Blowfish encryption of the whole body.
comKorvalenNdLoomfieldScannerMRVPABHeader1 makeHeader1(std::uint16_t sections, std::uint8_t version,
                                                       std::uint8_t securityCheck,
                                                       std::uint32_t password,
                                                       const _MRVDeviceInfor& info) {
    comKorvalenNdLoomfieldScannerMRVPABHeader1 h1;
    h1.numberHeader2(sections);
    h1.version(version);
    h1.securityCheck(securityCheck);
    h1.password(password);
    h1.setNeedEncodePassword(info.isUseH1Encd != 0);
    return h1;
}

// Yields six bytes: type, id, then start number and record count, both big-endian. Type 1, id 3,
// start 1 and count 20 give 01 03 00 01 00 14. Type and id are both single bytes, so the compiler
// will not notice if they are swapped.
Bytes header2(std::uint8_t infoType, std::uint8_t infoID, std::uint16_t startNo,
              std::uint16_t number) {
    comKorvalenNdLoomfieldScannerMRVPABHeader2 h2;
    h2.infoType(infoType);
    h2.infoID(infoID);
    h2.startNo(startNo);
    h2.number(number);
    return h2.get();
}

// The plain body: L big-endian, then the parts. L counts `counted` bytes. Sized once, so that
// no reallocation leaves a copy of the password behind.
Bytes plainBody(std::uint32_t counted, std::initializer_list<const Bytes*> parts) {
    // The first 4 bytes are L itself, which `counted` leaves out. The caller passes `counted`
    // separately because it need not equal the sum of the parts.
    std::size_t size = 4;
    for (const Bytes* part : parts) size += part->size();
    Bytes body(size, 0);
    mrv_commands::putBig32(body.data(), counted);
    std::size_t at = 4;
    for (const Bytes* part : parts) {
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes; PabDownload without data comes through here.
        if (!part->empty()) std::memcpy(body.data() + at, part->data(), part->size());
        at += part->size();
    }
    return body;
}

// Header 1 with the device password; wiped when the command is built.
struct Header1Bytes {
    // The wipe runs in the destructor, so it happens on whichever path the function is left.
    // Callers can still declare the object const, since constness no longer applies during
    // destruction.
    Bytes bytes;
    ~Header1Bytes() { mfp::secureWipe(bytes); }
};

// Last step of the address-book commands. It wipes `plain` in the caller's own buffer on success
// and on failure, so the caller must not use those bytes afterwards.
std::optional<Builder::Block> encryptAndFrame(const Builder& builder, std::uint8_t clientID,
                                              std::uint8_t opcode, Bytes& plain) {
    // The limit, 2147483640, is a multiple of 8, so rounding an accepted size up to whole cipher
    // blocks cannot pass the int maximum. The callers test only their data; this test also counts
    // the headers and the 4 bytes of L.
    if (plain.size() > kMaxPlainBody) {
        mfp::secureWipe(plain);
        MRV_LOG_ERROR("address-book data too long for one command");
        return std::nullopt;
    }
    auto encrypted = builder.arrayEcbEncrypt_withLen(plain.data(), static_cast<int>(plain.size()));
    // The plain body carries the device password.
    mfp::secureWipe(plain);
    if (!encrypted || encrypted->empty()) {
        MRV_LOG_ERROR("encPscBody is invalid length");
        return std::nullopt;
    }
    return mrv_commands::frameBlock(clientID, opcode, true, *encrypted);
}

}  // namespace

// Sends no records, only the request: L is 14 + 6 = 20, the plain body 24 bytes and the finished
// block 32.
std::optional<Builder::Block> Builder::makeCommand_GetPAB_withParam(
    std::uint8_t clientID, const _MRVCommandGetPABParam& param) const {
    const Bytes h2 = header2(param.infoType, param.infoID, param.startNo, param.number);
    const Header1Bytes h1{
        makeHeader1(1, 1, param.securityCheck, param.password, deviceInfor_).get()};
    Bytes plain =
        plainBody(static_cast<std::uint32_t>(h1.bytes.size() + h2.size()), {&h1.bytes, &h2});
    MRV_LOG_TRACE("GetPAB data before encrypt:");
    return encryptAndFrame(*this, clientID, kMRVOpGetPAB, plain);
}

std::optional<Builder::Block> Builder::makeCommand_SetPAB_withParam(
    std::uint8_t clientID, const _MRVCommandSetPABParam& param) const {
    // Tested before anything is copied. It also keeps the sum below within 32 bits, so the cast of
    // `counted` loses nothing.
    if (param.data.size() > kMaxPlainBody) {
        MRV_LOG_ERROR("address-book data too long for one command");
        return std::nullopt;
    }
    const Bytes h2 = header2(param.infoType, param.infoID, 0, param.number);
    const Header1Bytes h1{
        makeHeader1(1, 1, param.securityCheck, param.password, deviceInfor_).get()};
    const std::size_t counted = h1.bytes.size() + h2.size() + param.data.size();
    // With 10 bytes of records L is 14 + 6 + 10 = 30. The plain body is then 34 bytes and is
    // padded to 40, so L is what marks where the records end.
    Bytes plain = plainBody(static_cast<std::uint32_t>(counted), {&h1.bytes, &h2, &param.data});
    MRV_LOG_TRACE("SetPAB data before encrypt:");
    return encryptAndFrame(*this, clientID, kMRVOpSetPAB, plain);
}

// Puts two sections into one SetPAB command, the deletion first and then the new records. Both use
// the same info id but have their own type and count.
std::optional<Builder::Block> Builder::makeCommand_DelAndSetPAB_withParam(
    std::uint8_t clientID, const _MRVCommandDelAndSetPABParam& param) const {
    // Written as a subtraction because adding the two sizes could wrap around. The first test has
    // to come first, as it keeps the subtraction from going below zero.
    if (param.deleteData.size() > kMaxPlainBody ||
        param.setData.size() > kMaxPlainBody - param.deleteData.size()) {
        MRV_LOG_ERROR("address-book data too long for one command");
        return std::nullopt;
    }
    const Bytes del = header2(param.deleteInfoType, param.infoID, 0, param.deleteNumber);
    const Bytes set = header2(param.setInfoType, param.infoID, 0, param.setNumber);
    // The 2 is the number of header 2 sections that follow and must match the parts listed below.
    const Header1Bytes h1{
        makeHeader1(2, 1, param.securityCheck, param.password, deviceInfor_).get()};
    const std::size_t counted =
        h1.bytes.size() + del.size() + param.deleteData.size() + set.size() + param.setData.size();
    Bytes plain = plainBody(static_cast<std::uint32_t>(counted),
                            {&h1.bytes, &del, &param.deleteData, &set, &param.setData});
    MRV_LOG_TRACE("SetPAB data before encrypt:");
    return encryptAndFrame(*this, clientID, kMRVOpSetPAB, plain);
}

// Adds no header 2 of its own: the section count goes into header 1 as the caller gave it, so it
// has to agree with what param.data holds. The version is cut to its low byte, 0x103 becoming 3.
std::optional<Builder::Block> Builder::makeCommand_PabDownload_withParam(
    std::uint8_t /*clientID*/, const _MRVCommandPABDOWNLOADParam& param) const {
    if (param.data.size() > kMaxPlainBody) {
        MRV_LOG_ERROR("address-book data too long for one command");
        return std::nullopt;
    }
    const Header1Bytes h1{makeHeader1(param.numberOfHeader2,
                                      static_cast<std::uint8_t>(param.version), param.securityCheck,
                                      param.password, deviceInfor_)
                              .get()};
    // L counts header 1 only, also when data follows.
    Bytes plain = plainBody(static_cast<std::uint32_t>(h1.bytes.size()), {&h1.bytes, &param.data});
    return encryptAndFrame(*this, 0, kMRVOpPabDownload, plain);
}

std::optional<Builder::Block> Builder::makeCommand_PabUpload_withParam(
    std::uint8_t /*clientID*/, const _MRVCommandPABUPLOADParam& param) const {
    if (param.data.size() > kMaxPlainBody) {
        MRV_LOG_ERROR("address-book data too long for one command");
        return std::nullopt;
    }
    const Header1Bytes h1{makeHeader1(param.numberOfHeader2,
                                      static_cast<std::uint8_t>(param.version), param.securityCheck,
                                      param.password, deviceInfor_)
                              .get()};
    // Unlike PabDownload, L includes the data here: 100 bytes of data give 14 + 100 = 114.
    Bytes plain = plainBody(static_cast<std::uint32_t>(h1.bytes.size() + param.data.size()),
                            {&h1.bytes, &param.data});
    return encryptAndFrame(*this, 0, kMRVOpPabUpload, plain);
}

std::vector<std::uint8_t> Builder::pab_MakePabHeader2Data_infoType_numberOfRecord(
    std::uint8_t infoID, std::uint8_t infoType, std::uint16_t numberOfRecord) {
    // The public method takes the id before the type, while header2 wants the type first, so the
    // arguments cross over here: id 3, type 1 and count 0x0102 give 01 03 00 00 01 02.
    return header2(infoType, infoID, 0, numberOfRecord);
}
