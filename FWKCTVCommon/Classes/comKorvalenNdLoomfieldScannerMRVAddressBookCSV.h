// Comma-separated files of device fax, e-mail and contact records and of PC-fax records: UTF-8,
// no header row, fixed columns per kind, CR LF row ends (LF for contacts). Imports only append
// to the given array; the limit counts the records this call adds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"

class comKorvalenNdLoomfieldScannerMRVAddressBookCSV {
public:
    using Text = std::optional<std::string>;
    template <class T>
    using List = std::vector<std::shared_ptr<T>>;
    using Fax = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress;
    using Email = comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress;
    using MyFax = comKorvalenNdLoomfieldScannerMRVMyFaxAddress;
    using Contact = comKorvalenNdLoomfieldScannerMRVDeviceContactAddress;

    // 0; 0x20000006 without a path or an array; 0x20000102 when the file cannot be written
    // (the old file is left as it was).
    std::uint32_t fax_Export_withRecord(const Text& path, const List<Fax>* records) const;
    std::uint32_t email_Export_withRecord(const Text& path, const List<Email>* records) const;
    std::uint32_t pcFax_Export_withRecord(const Text& path, const List<MyFax>* records) const;
    std::uint32_t contact_Export_withRecord(const Text& path, const List<Contact>* records) const;

    // 0 (also when rows were dropped or the limit stopped the reading: then *tooMany is 1);
    // 0x20000006 for missing arguments; 0x20000102 when the file cannot be read or is not UTF-8.
    std::uint32_t fax_Import_outNumb_withLimit_tooManyRecord_outRecord(const Text& path,
                                                                       std::uint32_t* outCount,
                                                                       std::uint32_t limit,
                                                                       std::uint8_t* tooMany,
                                                                       List<Fax>* out) const;
    std::uint32_t email_Import_outNumb_withLimit_tooManyRecord_outRecord(const Text& path,
                                                                         std::uint32_t* outCount,
                                                                         std::uint32_t limit,
                                                                         std::uint8_t* tooMany,
                                                                         List<Email>* out) const;
    std::uint32_t pcFax_Import_outNumb_withLimit_tooManyRecord_outRecord(const Text& path,
                                                                         std::uint32_t* outCount,
                                                                         std::uint32_t limit,
                                                                         std::uint8_t* tooMany,
                                                                         List<MyFax>* out) const;
    std::uint32_t contact_Import_outNumb_withLimit_tooManyRecord_outRecord(
        const Text& path, std::uint32_t* outCount, std::uint32_t limit, std::uint8_t* tooMany,
        List<Contact>* out) const;

    // The fields of one row without its row end: "" is a literal quote, other quotes switch
    // quoted mode and are dropped, a comma outside quoted mode ends a field.
    static std::vector<std::string> columOfRowRecord(std::string_view row);
    // The text with every double quote doubled.
    static std::string encoderStringCSVField(std::string_view text);
    // Cut to a byte limit (whole composed characters); "" for none or empty input.
    static std::string validString_validLen(const Text& text, std::uint64_t byteLimit);
    // Cut to a limit in UTF-16 units by dropping composed characters from the end.
    static std::string validStringWithLen_validLen(const Text& text, std::uint64_t unitLimit);
    static bool isAcceptableFaxAddress(const Text& text);
    static bool isAcceptableEMailAddress(const Text& text);
};
