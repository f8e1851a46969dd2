// File helpers, the server-password form kept inside records, and fixed-buffer text helpers.
//
// encryptedData is obfuscation, not protection: it is Blowfish under the default command key,
// which every copy of this software carries, so anyone with the archive or file can read the
// password back. It keeps the password out of plain sight on the pasteboard and in files; real
// secrets belong in the keychain. A plain password is never logged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine {
public:
    // Something that is not a folder exists at the path; NO for a missing or empty path.
    bool isFileExist(const std::optional<std::string>& path) const;
    // Creates the parent folder of a file path (with intermediate folders) when it is missing;
    // failures are ignored.
    void createFolderIfNotExist(const std::optional<std::string>& path) const;
    // Replaces the whole file atomically (see Common/MRVAtomicFileWrite.h): on NO the old file
    // is left as it was. Files that carry passwords are written owner-only.
    bool writeToFileWithData_withData(const std::string& path,
                                      const std::vector<std::uint8_t>& data,
                                      bool ownerOnly = false) const;
    // The whole content of a regular file (through links); none when it cannot be read.
    std::optional<std::vector<std::uint8_t>> dataWithContentsOfFile(const std::string& path) const;

    // The password's UTF-8 bytes zero-padded to whole 8-byte blocks and encrypted under the
    // default command key; empty data for an empty password, none for none.
    static std::optional<std::vector<std::uint8_t>> encryptedData(
        const std::optional<std::string>& password);
    // The decrypted bytes as UTF-8, padding zeros included ("abc" comes back as "abc" and five
    // U+0000); the empty text for data the cipher refuses (empty, not whole blocks); none for
    // none or bytes that are not UTF-8.
    static std::optional<std::string> stringWithEncryptedData(
        const std::optional<std::vector<std::uint8_t>>& data);

    // The bytes of a fixed-width field up to its first zero, as UTF-8; none when not UTF-8.
    static std::optional<std::string> stringWithUTF8Character_withLen(const std::uint8_t* bytes,
                                                                      std::size_t length);
    // The low byte of each UTF-16 unit up to a zero unit or size - 1 units, then a zero byte.
    static void ASCIIFromUniChar_inSrc_withSize(std::uint8_t* destination, const char16_t* source,
                                                std::int32_t size);
};
