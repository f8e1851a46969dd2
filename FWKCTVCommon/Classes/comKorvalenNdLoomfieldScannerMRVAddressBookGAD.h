// The whole PC-fax address file: the writer and the reader of both variants (PC-fax entries and
// groups; or a device address book with servers, subject and body), the server-record check,
// and the appending steps of the add file operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FWKCTVCommon/Classes/MRVGADBuffer.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVDeviceInformation.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

inline constexpr char kMRVGADHeader[] = "KORVALEN_AIO_ADDRESS_BOOK_1000";

class comKorvalenNdLoomfieldScannerMRVAddressBookGAD {
public:
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
    using Bytes = std::vector<std::uint8_t>;
    using MyFaxList = Datas::List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>;
    using MyFaxGroupList = Datas::List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>;

    // 0; 0x20000006 without a data set or buffer, for an empty header, or when the data set
    // holds a record its reader would refuse (number 0 in 16 bits, an empty name, an entry
    // without fax number, a bad server), so that a written file always reads back. U+0003 and
    // U+0004 are left out of texts.
    std::uint32_t writeGADWithRecordData_inHeader_isMyFax_outGADData(const Datas* data,
                                                                     const std::string& header,
                                                                     bool isMyFax,
                                                                     Bytes* out) const;
    // Appends the file's records to the data set's lists; 0, 0x20000002 (a list passed its
    // limit; the record that did so is in it), 0x20000006 (arguments) or 0x20000008 (a file of
    // another format or a refused record). Records before a failure stay.
    std::uint32_t readGADToRecordData_outRecordDatas_inHeader_isMyFax_connectingDeviceInfo(
        MRVGADBuffer& in, Datas* data, const std::string& header, bool isMyFax,
        const comKorvalenNdLoomfieldScannerMRVDeviceInformation* device) const;
    // YES when the server record may be taken for the device (always without a device).
    bool validateServerRecordFieldsInfo_withConnectingDeviceInfo(
        const comKorvalenNdLoomfieldScannerMRVDeviceServerAddress* record,
        const comKorvalenNdLoomfieldScannerMRVDeviceInformation* device) const;

    // Appends the entries to the target list, each with a new number: 0; 0x20000002 at the
    // limit (those before stay); 0x20000010 at the first entry whose name and fax number an
    // entry of the target already has.
    std::uint32_t appendMyFaxData_inMax_outNewRecords(const MyFaxList* entries, std::uint32_t limit,
                                                      MyFaxList* target) const;
    // Appends the groups to the target list, each with a new number and only those of its
    // members that are in `fileEntries`; 0 or 0x20000002 at the limit.
    std::uint32_t appendMyFaxGroupData_inGroup_inMax_outNewRecords(const MyFaxList* fileEntries,
                                                                   const MyFaxGroupList* groups,
                                                                   std::uint32_t limit,
                                                                   MyFaxGroupList* target) const;
    // The lowest free number from 1 to limit, or with "AllocateNumberFromLargest" the one after
    // the highest used below a free limit; 0 when all are used.
    template <class List>
    std::int32_t createNewNumber_inMax_inRecords(std::uint32_t limit, const List& records) const;
    bool hasIdenticalEntry_inArray(const comKorvalenNdLoomfieldScannerMRVMyFaxAddress& entry,
                                   const MyFaxList& list) const;
};
