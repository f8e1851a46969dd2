/*
 * Implements the address book's file access, the stored form of server passwords and the
 * conversion of fixed-width text. The two password functions are a pair: both take their key from
 * the same zeroed device record, and text encrypted by one is readable by the other only while
 * that holds. The class keeps no state between calls.
 */
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "Common/MRVAtomicFileWrite.h"
#include "Common/MRVSecureWipe.h"
#include "FWKCommunication/MRVDeviceInfor.h"
#include "FWKCommunication/comKorvalenNdLoomfieldScannerMRVBlowfishWrapper.h"
#include "platform/text/Text.h"

namespace fs = std::filesystem;
using Utilities = comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine;

namespace {

// All fields zero: the default command key.
_MRVDeviceInfor defaultKeyRecord() {
    _MRVDeviceInfor record;
    std::memset(&record, 0, sizeof record);
    return record;
}

}  // namespace

bool Utilities::isFileExist(const std::optional<std::string>& path) const {
    if (!path || path->empty()) return false;
    std::error_code error;
    // Follows links, so a link to a folder counts as a folder and a dangling link as missing. The
    // error_code form reports failures without throwing.
    const auto status = fs::status(*path, error);
    return !error && fs::exists(status) && !fs::is_directory(status);
}

void Utilities::createFolderIfNotExist(const std::optional<std::string>& path) const {
    if (isFileExist(path) || !path) return;
    const fs::path parent = fs::path(*path).parent_path();
    std::error_code error;
    // A bare name such as "book.pxd" has an empty parent path, meaning the current folder, so
    // there is nothing to create.
    if (parent.empty() || fs::exists(parent, error)) return;
    fs::create_directories(parent, error);
}

bool Utilities::writeToFileWithData_withData(const std::string& path,
                                             const std::vector<std::uint8_t>& data,
                                             bool ownerOnly) const {
    return mfp::writeFileAtomically(path, data,
                                    ownerOnly ? mfp::FileAccess::OwnerOnly : mfp::FileAccess::Keep);
}

std::optional<std::vector<std::uint8_t>> Utilities::dataWithContentsOfFile(
    const std::string& path) const {
    if (path.empty()) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> content;
    struct stat info {};
    // Asks the open descriptor, not the path, so the check and the reads concern the same file
    // even if the path is replaced meanwhile. A folder can be opened read-only too and is turned
    // away here.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        std::uint8_t chunk[65536];
        ssize_t n = 0;
        // An interrupted read is tried again; the loop ends at end of file or on a real error. The
        // size reserved above is only a hint, so a file that has grown is still read to its end.
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        }
        // Zero means end of file. After a read error n is negative and the result stays none, so a
        // partial file is never returned as whole.
        if (n == 0) content = std::move(bytes);
    }
    ::close(fd);
    return content;
}

std::optional<std::vector<std::uint8_t>> Utilities::encryptedData(
    const std::optional<std::string>& password) {
    if (!password) return std::nullopt;
    if (password->empty()) return std::vector<std::uint8_t>();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(password->data());
    return comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::ecbEncrypt_with_deviceInfo(
        {bytes, password->size()}, defaultKeyRecord());
}

std::optional<std::string> Utilities::stringWithEncryptedData(
    const std::optional<std::vector<std::uint8_t>>& data) {
    if (!data) return std::nullopt;
    auto plain =
        comKorvalenNdLoomfieldScannerMRVBlowfishWrapper::ecbDecrypt_validDataLength_with_deviceInfo(
            *data, data->size(), defaultKeyRecord());
    if (!plain) return std::string();
    std::optional<std::string> text;
    const std::string_view view(reinterpret_cast<const char*>(plain->data()), plain->size());
    if (platform::text::isValidUtf8(view)) text = std::string(view);
    // Clears the decrypted buffer before it is freed. The returned text is a separate copy and
    // remains the caller's to protect.
    mfp::secureWipe(*plain);
    return text;
}

std::optional<std::string> Utilities::stringWithUTF8Character_withLen(const std::uint8_t* bytes,
                                                                      std::size_t length) {
    if (bytes == nullptr) return std::nullopt;
    const void* zero = std::memchr(bytes, 0, length);
    // A field filled to its full width has no zero, and then all length bytes are the text.
    const std::size_t used =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes)
                        : length;
    std::string text(reinterpret_cast<const char*>(bytes), used);
    if (!platform::text::isValidUtf8(text)) return std::nullopt;
    return text;
}

void Utilities::ASCIIFromUniChar_inSrc_withSize(std::uint8_t* destination, const char16_t* source,
                                                std::int32_t size) {
    if (destination == nullptr) return;
    std::int32_t copied = 0;
    // One place is kept for the closing zero: size 3 copies at most two units. A null source
    // copies none and gives an empty string.
    while (source != nullptr && copied < size - 1 && source[copied] != 0) {
        // Units above 0xFF lose their high byte: 0x0142 becomes 0x42, the letter B.
        destination[copied] = static_cast<std::uint8_t>(source[copied] & 0xFF);
        ++copied;
    }
    destination[copied] = 0;
}
