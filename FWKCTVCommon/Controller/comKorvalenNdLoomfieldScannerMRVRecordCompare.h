// Field-by-field comparison of records and record lists, as the change check before a write
// needs it. Every operation answers true for equal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"
#include "platform/text/Date.h"

class comKorvalenNdLoomfieldScannerMRVRecordCompare {
public:
    template <class T>
    using List = comKorvalenNdLoomfieldScannerMRVRecordDatas::List<T>;

    // A missing text equals the empty text; otherwise exact, case-sensitive.
    bool stringCompare_withString(const std::optional<std::string>& a,
                                  const std::optional<std::string>& b) const;
    bool integerCompare_withInt(std::int32_t a, std::int32_t b) const { return a == b; }
    bool boolCompare_withBool(std::uint8_t a, std::uint8_t b) const { return a == b; }
    // A missing first date equals any second one.
    bool dateCompare_withDate(const std::optional<platform::text::Date>& a,
                              const std::optional<platform::text::Date>& b) const;

    // Lists are equal with the same count and, sorted by number, equal pairs.
    bool faxCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>& a,
        const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>& b) const;
    bool emailCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>& a,
        const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>& b) const;
    bool faxGroupCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>& a,
        const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>& b) const;
    bool emailGroupCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>& a,
        const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>& b) const;
    bool serverCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>& a,
        const List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>& b) const;
    bool contactCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>& a,
        const List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>& b) const;
    bool myFaxCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>& a,
        const List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>& b) const;
    bool myFaxGroupCompare_withRecords(
        const List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>& a,
        const List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>& b) const;
};

// UTF-8 bytes as text; none for empty data or bytes that are not UTF-8.
std::optional<std::string> StringFromUTF8Data(std::span<const std::uint8_t> data);
