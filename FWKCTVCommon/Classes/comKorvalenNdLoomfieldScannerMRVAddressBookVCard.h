// One person from a vCard 2.1 file, imported into a data set as device fax addresses, device
// e-mail addresses or PC-fax addresses: one record per fax number or e-mail address, all with
// the card's name. Only the first card is read; folded lines and encoded values are taken as
// they stand. Nothing in the system calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

// Card reader statuses.
inline constexpr std::uint32_t kMRVVCardRead = 0x10000000;
inline constexpr std::uint32_t kMRVVCardNotEnded = 0x10000001;
inline constexpr std::uint32_t kMRVVCardNoArgument = 0x10000003;
inline constexpr std::uint32_t kMRVVCardUnreadable = 0x10000004;
inline constexpr std::uint32_t kMRVVCardWrongEncoding = 0x10000005;
inline constexpr std::uint32_t kMRVVCardNoCard = 0x10000006;
inline constexpr std::uint32_t kMRVVCardWrongVersion = 0x10000008;
// Record step statuses.
inline constexpr std::uint32_t kMRVVCardAllTaken = 0x20000000;
inline constexpr std::uint32_t kMRVVCardSomeTaken = 0x20000001;
inline constexpr std::uint32_t kMRVVCardFaxCleaned = 0x20000002;
inline constexpr std::uint32_t kMRVVCardAbsentArgument = 0x20000005;
inline constexpr std::uint32_t kMRVVCardUnknownTarget = 0x20000006;
inline constexpr std::uint32_t kMRVVCardNoName = 0x20000007;
inline constexpr std::uint32_t kMRVVCardNoFax = 0x20000008;
inline constexpr std::uint32_t kMRVVCardNoEmail = 0x20000009;
inline constexpr std::uint32_t kMRVVCardNoRecord = 0x20000010;

enum class MRVTextEncoding { UTF8 };

class comKorvalenNdLoomfieldScannerMRVAddressBookVCard {
public:
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
    using Text = std::optional<std::string>;

    // Target 0 device fax, 1 device e-mail, 2 PC-fax. A card read that fails answers its own
    // status and leaves the data set and the count alone.
    std::uint32_t import_inImportTo_outRecordData_outImportedNumb(const std::string& path,
                                                                  std::uint32_t importTo,
                                                                  Datas* data,
                                                                  std::uint32_t* outCount);
    std::uint32_t analyseVcardFile_fileEncoding_tagEncoding(const Text& path,
                                                            MRVTextEncoding encoding,
                                                            const Text& tagEncoding);
    std::uint32_t addDataTo_type_importedNumber_tooManyRecord(Datas* data, std::int32_t type,
                                                              std::uint32_t* outCount,
                                                              std::uint8_t* tooMany);

    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>
    createFaxRecordWithName_faxNumber(const std::string& name, const std::string& faxNumber);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>
    createEmailRecordWithName_emailAddress(const std::string& name, const std::string& address);
    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>
    createMyFaxRecordWithName_faxNumber_company_memo(const std::string& name,
                                                     const std::string& faxNumber,
                                                     const std::string& company,
                                                     const std::string& memo);

    // 1 the CHARSET parameter names the expected encoding, -1 it names another, 0 none, -2 a
    // malformed one (or absent arguments).
    static int checkCharset_isEncoding(const Text& property, const Text& expected);
    // Both trimmed of white space, compared ignoring case.
    static bool string1_isEqualtoString2(std::string_view a, std::string_view b);
    // A semicolon-separated parameter that is exactly FAX (TEL;TYPE=FAX is not).
    static bool isIncludingFaxTag(std::string_view property);
    // Only the characters of "0123456789-*#:=", in order.
    static std::string getValidFaxNumberString(const Text& text);
    static bool isAcceptableFaxAddress(const Text& text);
    static bool isAcceptableEMailAddress(const Text& text);

    const std::vector<std::string>& arrayFaxNumber() const { return arrayFaxNumber_; }
    const std::vector<std::string>& arrayEMailAddress() const { return arrayEMailAddress_; }
    const Text& nstrName() const { return nstrName_; }
    const Text& nstrFName() const { return nstrFName_; }
    const Text& nstrOrg() const { return nstrOrg_; }
    const Text& nstrNote() const { return nstrNote_; }

private:
    // One property line inside a card; a status ends the reading.
    std::optional<std::uint32_t> takeProperty(std::string_view name, std::string_view property,
                                              std::string value);
    template <class Record, class Make>
    std::uint32_t addRecords(const std::vector<std::string>& values, std::uint32_t limit,
                             std::vector<std::shared_ptr<Record>>& list, bool cleansFax,
                             std::uint32_t* outCount, std::uint8_t* tooMany, Make make);

    std::vector<std::string> arrayFaxNumber_;
    std::vector<std::string> arrayEMailAddress_;
    Text nstrName_;
    Text nstrFName_;
    Text nstrOrg_;
    Text nstrNote_;
};
