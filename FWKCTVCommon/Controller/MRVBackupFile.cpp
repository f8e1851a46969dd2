/*
 * Builds and takes apart the wrapper of a backup file: an escape sequence and PJL lines, a 64-byte
 * binary header, the encrypted body and the escape sequence again. The parser walks that layout in
 * order and stops at the first mismatch with kMRVBackupFormatError; 0 means success. No encryption
 * happens here: the body goes in and comes out encrypted, and mrvReadBackupBody needs it
 * deciphered between the two steps.
 */
#include "FWKCTVCommon/Controller/MRVBackupFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVGADParser.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVUtility.h"
#include "Logger/Logger.h"

using Parser = comKorvalenNdLoomfieldScannerMRVGADParser;
using Utility = comKorvalenNdLoomfieldScannerMRVUtility;

namespace {

// The percent sign ends the hex escape, so this is ESC and eight characters, 9 bytes in all.
constexpr std::string_view kUEL = "\x1b%-12345X";
constexpr std::string_view kEnterDownload = "@PJL ENTER LANGUAGE=DOWNLOAD\r\n";
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kBodyIndexSize = 48;
constexpr std::uint32_t kDeviceId = 0x00100007;
constexpr std::uint32_t kBinaryFormat = 2;

// Offsets into the header. The two texts have 16 bytes each and the numbers are 4-byte big-endian.
// Bytes 36 to 43 and 52 to 55 have no field and are written as zeros.
enum HeaderField : std::size_t {
    kProduct = 0,
    kTimeStamp = 16,
    kDeviceIdAt = 32,
    kBinarySizeAt = 44,
    kBodyChecksumAt = 48,
    kBinaryFormatAt = 56,
    kHeaderChecksumAt = 60,
};

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void putBig32(std::uint32_t value, std::uint8_t* at) {
    // Highest byte first: 0x00100007 becomes 00 10 00 07.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void putText(const std::string& text, std::uint8_t* at) {
    // A shorter text relies on the header being zeroed beforehand. One of 16 or more characters
    // fills the field with no closing zero, which is why checkHeader measures the product with
    // strnlen.
    std::memcpy(at, text.data(), std::min<std::size_t>(text.size(), 16));
}

// The header comes by value, so only the copy loses its checksum field. Writer and reader both
// count that field as zero, since the sum cannot include itself.
std::uint32_t headerChecksum(std::array<std::uint8_t, kHeaderSize> header) {
    putBig32(0, header.data() + kHeaderChecksumAt);
    return Utility::checksum4(header);
}

std::uint32_t formatError(const char* line) {
    MRV_LOG_ERROR(line);
    return kMRVBackupFormatError;
}

// Debug lines of the signature check carry no function name.
void debugLine(const std::string& text) {
    ::writeLogBody(kLogCategoryLowLevel, kLogLevelDebug, LogBodyTag::Plain, "", __LINE__, text);
}

// An empty optional counts as no match, so callers need no separate test of the read.
bool isUEL(const std::optional<std::span<const std::uint8_t>>& bytes) {
    return bytes && std::ranges::equal(*bytes, bytesOf(kUEL));
}

// Steps 9 to 11: the header's checksum, fixed fields and product.
std::uint32_t checkHeader(const std::array<std::uint8_t, kHeaderSize>& header,
                          const std::string& expectedSignature) {
    // Comes before the field checks, so a damaged header is reported as a checksum failure and not
    // as a wrong field.
    if (headerChecksum(header) != Utility::GetBigLong(header.data() + kHeaderChecksumAt))
        return formatError("the format is not matching: binHeader checksum fail");
    const std::uint32_t deviceId = Utility::GetBigLong(header.data() + kDeviceIdAt);
    const std::uint32_t binarySize = Utility::GetBigLong(header.data() + kBinarySizeAt);
    const std::uint32_t binaryFormat = Utility::GetBigLong(header.data() + kBinaryFormatAt);
    const std::string product(reinterpret_cast<const char*>(header.data()),
                              strnlen(reinterpret_cast<const char*>(header.data()), 16));
    // The body must at least hold the 48-byte index that mrvReadBackupBody skips.
    if (deviceId != kDeviceId || binarySize < kBodyIndexSize || binaryFormat != kBinaryFormat) {
        MRV_LOG_ERROR("the format is not matching");
        MRV_LOG_ERRORF("binHeader.product = %s", product.c_str());
        MRV_LOG_ERRORF("binHeader.deviceid = 0x%x", deviceId);
        MRV_LOG_ERRORF("binHeader.binarysize = 0x%x", binarySize);
        MRV_LOG_ERRORF("binHeader.binaryformat = 0x%x", binaryFormat);
        return kMRVBackupFormatError;
    }
    // Another product only leaves debug lines; the file is still accepted.
    if (product != expectedSignature) {
        debugLine("WARNING: input backup signature:" + product);
        debugLine("         expect backup signature:" + expectedSignature);
    }
    return 0;
}

}  // namespace

// The body's size is not checked here, but mrvParseBackupFile accepts only a multiple of 8 that is
// at least 48: a body of 56 bytes can be read back, one of 52 cannot.
std::vector<std::uint8_t> mrvBackupFileBytes(const std::string& signature,
                                             const std::string& timeStamp,
                                             std::span<const std::uint8_t> encryptedBody) {
    std::vector<std::uint8_t> file;
    const std::string wrapper = std::string(kUEL) + "@PJL\r\n@PJL COMMENT BUILD=" + timeStamp +
                                "\r\n@PJL COMMENT VERSION:BACKUP=" + timeStamp + "\r\n" +
                                std::string(kEnterDownload);
    file.reserve(wrapper.size() + kHeaderSize + encryptedBody.size() + kUEL.size());
    file.insert(file.end(), wrapper.begin(), wrapper.end());

    std::array<std::uint8_t, kHeaderSize> header{};
    putText(signature, header.data() + kProduct);
    putText(timeStamp, header.data() + kTimeStamp);
    putBig32(kDeviceId, header.data() + kDeviceIdAt);
    putBig32(static_cast<std::uint32_t>(encryptedBody.size()), header.data() + kBinarySizeAt);
    putBig32(Utility::checksum4(encryptedBody), header.data() + kBodyChecksumAt);
    putBig32(kBinaryFormat, header.data() + kBinaryFormatAt);
    // Has to be the last field written, because the sum covers the others.
    putBig32(headerChecksum(header), header.data() + kHeaderChecksumAt);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), encryptedBody.begin(), encryptedBody.end());
    file.insert(file.end(), kUEL.begin(), kUEL.end());
    return file;
}

std::uint32_t mrvParseBackupFile(std::span<const std::uint8_t> file,
                                 const std::string& expectedSignature, MRVBackupFileParts* parts) {
    MRVGADBuffer in(file);
    if (!isUEL(Parser::readData_withLength(in, kUEL.size())))
        return formatError("the format is not matching: fileHeader wrong");
    // The text before the tag must not be empty, but it is not compared with the lines that
    // mrvBackupFileBytes writes, so differing build or version comments do no harm.
    const auto pjl = Parser::readToTagDataAndSeekData_toTagData(in, bytesOf(kEnterDownload));
    if (!pjl || pjl->empty())
        return formatError("the format is not matching: @PJL ENTER LANGUAGE=DOWNLOAD not found");
    // A header left at zeros cannot pass checkHeader, because its device id would not match.
    std::array<std::uint8_t, kHeaderSize> header{};
    Parser::GADRead_ArrayFromData_withLen_outData(in, kHeaderSize, header.data());
    if (const std::uint32_t status = checkHeader(header, expectedSignature)) return status;
    const std::uint32_t binarySize = Utility::GetBigLong(header.data() + kBinarySizeAt);
    // The size comes from the file itself, so it is held against the bytes that remain before a
    // span of that length is made.
    if (in.size() < binarySize || binarySize % 8 != 0)
        return formatError("the format is not matching: bodyEncryptedData.length wrong");
    const std::span<const std::uint8_t> body(in.data(), binarySize);
    in.consume(binarySize);
    if (Utility::checksum4(body) != Utility::GetBigLong(header.data() + kBodyChecksumAt))
        return formatError("the format is not matching: bodyEncryptedData checksum fail");
    if (!isUEL(Parser::readData_withLength(in, kUEL.size())))
        return formatError("the format is not matching: fileFooter fail");
    // Set only once the footer has matched, so after an error the caller's parts are as they were.
    parts->encryptedBody = body;
    return 0;
}

std::uint32_t mrvReadBackupBody(std::span<const std::uint8_t> body,
                                comKorvalenNdLoomfieldScannerMRVRecordDatas* data) {
    // The length is not checked here: the body must hold at least 48 bytes, which checkHeader has
    // already required of the encrypted form.
    const std::uint32_t version = Utility::GetBigLong(body.data());
    const std::uint32_t blocks = Utility::GetBigLong(body.data() + 8);
    // A count of 8 passes and 9 does not; the log line gives the version in either case.
    if (version != 1 || blocks >= 9) {
        MRV_LOG_ERRORF("the format is not matching; fileHdr.FormatVer = %d",
                       static_cast<int>(version));
        return kMRVBackupFormatError;
    }
    const comKorvalenNdLoomfieldScannerMRVAddressBookPAB client;
    // The reader gets the body without its index, and each nonzero result becomes the one format
    // error.
    if (client.pab_Read_BackUpdata_WithPABCommandFormat_outRecordDatas(body.subspan(kBodyIndexSize),
                                                                       data) != 0)
        return formatError("call pab_Read_BackUpdata_WithPABCommandFormat fail");
    return 0;
}
