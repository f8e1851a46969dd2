// The address-book client of one device: a session of the scan job engine marked for
// address-book use, the address-book commands sent through it, device results mapped to
// address-book statuses, records packed and unpacked, groups linked to their members, the
// bulk image and the backup body. One thread at a time; no state between commands.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"
#include "FWKCommunication/MRVDeviceInfor.h"

// Reads, writes and backs up the address book of one device. Record-level operations pack records
// into bytes, or unpack them, around the entry commands, which put the bytes in a command
// parameter, run it on the session and translate the result with mapError. Bulk and backup calls
// handle a whole data set, and the backup ones need no session. An information ID selects the kind
// throughout: 0 e-mail addresses, 1 e-mail groups, 2 servers, 3 fax addresses, 4 fax groups, 5
// subject, 6 body. The session and the device description are the state the calls share.
class comKorvalenNdLoomfieldScannerMRVScanExecute;

// Address-book statuses the client answers.
inline constexpr std::uint32_t kMRVPABSuccess = 0;
// Besides mapped device results, this answers data that cannot be followed: a reply shorter than
// its headers, or a backup section that is cut off or of an unknown type.
inline constexpr std::uint32_t kMRVPABGeneralError = 0x20000001;
inline constexpr std::uint32_t kMRVPABPasswordError = 0x20000003;
// Given before anything is sent: for a missing session, a null argument that is required, or an
// information ID outside 0 to 6 in the calls that check it.
inline constexpr std::uint32_t kMRVPABBadArgument = 0x20000006;
// Bulk download answers this when the reply holds nothing after its four length bytes.
inline constexpr std::uint32_t kMRVPABNoContent = 0x2000000c;
inline constexpr std::uint32_t kMRVPABDeviceBusy = 0x2000000e;
inline constexpr std::uint32_t kMRVPABAddressBookBusy = 0x2000000f;
inline constexpr std::uint32_t kMRVPABChecksumError = 0x20000011;
inline constexpr std::uint32_t kMRVPABDataInUse = 0x20000012;

class comKorvalenNdLoomfieldScannerMRVAddressBookPAB {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
    using RecordPointer = std::shared_ptr<Record>;
    using Records = std::vector<RecordPointer>;
    using Bytes = std::vector<std::uint8_t>;
    // What an entry read appends: a record, a subject or body text, or a lock number.
    struct Entry {
        // Shared with the data set or list it came from, so an entry built for packing does not
        // copy the record.
        RecordPointer record;
        // Optional, so that an absent text can be told from an empty one.
        std::optional<std::string> text;
        std::optional<std::int32_t> number;
    };
    using Entries = std::vector<Entry>;
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
    using FaxList = Datas::List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>;
    using EmailList = Datas::List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>;
    using ServerList = Datas::List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>;
    using FaxGroupList = Datas::List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>;
    using EmailGroupList = Datas::List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>;
    using SessionMaker = std::function<std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute>(
        const _MRVDeviceInfor&)>;

    // init: no session.
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB();
    // initWithDeviceInfo: the session is made on a copy marked isForAddressBook.
    explicit comKorvalenNdLoomfieldScannerMRVAddressBookPAB(const _MRVDeviceInfor& deviceInfo);
    // The same with another way of making the session (in-process transports).
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB(const _MRVDeviceInfor& deviceInfo,
                                                   const SessionMaker& maker);
    // Declared here and defined where the engine's type is complete, because std::unique_ptr
    // cannot delete an object of a type that is only forward declared.
    ~comKorvalenNdLoomfieldScannerMRVAddressBookPAB();
    // The session has one owner. Since copying is deleted and no move is declared, the client
    // cannot be moved either; hold it by pointer to hand it on.
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB(
        const comKorvalenNdLoomfieldScannerMRVAddressBookPAB&) = delete;
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB& operator=(
        const comKorvalenNdLoomfieldScannerMRVAddressBookPAB&) = delete;

    // The reference is valid only as long as this client lives.
    const _MRVDeviceInfor& deviceInfo() const { return deviceInfo_; }
    void closeConnection();
    bool isDeviceOnLine();
    bool isDeviceGrabbedByOthers();
    // The commands pass the engine's result through here before looking at a reply, so callers
    // compare with the kMRVPAB values and never with raw device results.
    static std::uint32_t mapError(std::int32_t deviceResult);

    // Entry commands.
    std::uint32_t getPABSpecInfo_inPass_infoID_outMaxEntry_outCurrentEntry(
        std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
        std::uint32_t* outMaxEntry, std::uint32_t* outCurrentEntry);
    // Appends the entry bytes to outEntriesData without clearing it, so several ranges can be
    // collected in one buffer. Nothing is appended on failure.
    std::uint32_t getPABDataEntry_inPass_infoID_inStartNo_inNumber_outEntriesData(
        std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
        std::uint16_t startNo, std::uint16_t number, Bytes* outEntriesData);
    // `number` is the record count told to the device and must agree with what `entries` holds; it
    // is not checked against the bytes here.
    std::uint32_t setPABDataEntry_inPass_infoID_inNumber_inEntriesData(std::int32_t securityCheck,
                                                                       std::uint16_t password,
                                                                       std::int32_t infoID,
                                                                       std::uint16_t number,
                                                                       const Bytes* entries);
    // Both lists go out in one command. Neither pointer may be null: pass an empty buffer where
    // there is nothing to delete or to set.
    std::uint32_t
    deleteAndSetPABDataEntry_inPass_infoID_inDelNumber_inSetNumber_inDelEntriesData_inSetEntriesData(
        std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
        std::uint16_t deleteNumber, std::uint16_t setNumber, const Bytes* deleteEntries,
        const Bytes* setEntries);

    // Record-level operations.
    std::uint32_t pab_GetPABSpecInfo_inPassw_inInfoID_outCurrEntries(std::int32_t securityCheck,
                                                                     std::uint16_t password,
                                                                     std::int32_t infoID,
                                                                     std::uint32_t* outCurrent);
    // Reads from entry 1 up to `maximum`, which is sent as 16 bits and so must not exceed 65535.
    std::uint32_t pab_GetPABDataEntry_inPassw_inInfoID_inMax_outGetEntries_outRecords(
        std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
        std::uint32_t maximum, std::uint32_t* outGetEntries, Entries* outRecords);
    // Subject and body: the records are ignored, `texts` holds the one text (or none).
    std::uint32_t pab_SetPABDataEntry_inPassw_inInfoID_inRecords_outSetEntries(
        std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
        const Entries* records, std::uint32_t* outSetEntries);
    // Records to delete are named by their number alone. Subject and body have no number, so for
    // IDs 5 and 6 delRecords is ignored, though it still may not be null.
    std::uint32_t
    pab_DeleteAndSetPABDataEntry_inPassw_inInfoID_delRecords_setRecords_outDoneEntries(
        std::int32_t securityCheck, std::uint16_t password, std::int32_t infoID,
        const Records* delRecords, const Entries* setRecords, std::uint32_t* outDoneEntries);

    // Group linking: false for an absent array; true with nothing done for an empty one.
    static bool pab_AddFaxToGroup_inOutGroup(const FaxList* members, FaxGroupList* groups);
    static bool pab_AddEmailToGroup_inOutGroup(const EmailList* members, EmailGroupList* groups);
    static bool pab_AddContactToGroup_inOutGroup(const Records* members, Records* groups);

    std::optional<std::string> getProductNameByIquiry();
    // The password is 32 bits wide in the bulk commands and 16 bits in the entry commands.
    std::uint32_t pab_PabDownload_inPassw_outRecordDatas(std::int32_t securityCheck,
                                                         std::uint32_t password, Datas* outDatas);
    std::uint32_t pab_PabUpload_securityCheck_inPassw(const Datas* datas,
                                                      std::int32_t securityCheck,
                                                      std::uint32_t password);

    // Bulk image parsing.
    std::uint32_t pab_PabDownload_ParseToRecords_outRecordDatas(
        const std::optional<std::span<const std::uint8_t>>& image, Datas* outDatas);
    // This and the other record parsers are told how many records to read, as the count stands in
    // a header before the data. They are static and so work without a session.
    static std::uint32_t pab_DataToFaxRecord_inData_outRecords_parsedDataLength(
        std::uint16_t count, std::span<const std::uint8_t> data, FaxList* out,
        std::uint64_t* parsed);
    static std::uint32_t pab_DataToEmailRecord_inData_outRecords_parsedDataLength(
        std::uint16_t count, std::span<const std::uint8_t> data, EmailList* out,
        std::uint64_t* parsed);
    static std::uint32_t pab_DataToServerRecord_inData_outRecords_parsedDataLength(
        std::uint16_t count, std::span<const std::uint8_t> data, ServerList* out,
        std::uint64_t* parsed);
    static std::uint32_t pab_DataToFaxGroupRecord_inData_outRecords_parsedDataLength(
        std::uint16_t count, std::span<const std::uint8_t> data, FaxGroupList* out,
        std::uint64_t* parsed);
    static std::uint32_t pab_DataToEmailGroupRecord_inData_outRecords_parsedDataLength(
        std::uint16_t count, std::span<const std::uint8_t> data, EmailGroupList* out,
        std::uint64_t* parsed);
    // The text parsers take no count, since a section of this kind holds one text.
    static std::uint32_t pab_DataToEmailSubject_outSubject_parsedDataLength(
        std::span<const std::uint8_t> data, std::string* outSubject, std::uint64_t* parsed);
    static std::uint32_t pab_DataToEmailBody_outBody_parsedDataLength(
        std::span<const std::uint8_t> data, std::string* outBody, std::uint64_t* parsed);

    // Upload data and backup body.
    std::uint32_t pab_Create_PabUploadDataWith_inRecords_outPabData(std::int32_t infoID,
                                                                    const Entries* records,
                                                                    Bytes* outPabData) const;
    // Joins the blocks of the builders below behind an index of their sizes. Gives no value for a
    // null data set or when one block cannot be made.
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat(const Datas* datas) const;
    // The delete builders list the numbers that are free in the data set, so that replaying them
    // clears what the set builders do not fill.
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForEmail_Delete(
        const Datas& datas) const;
    // The set builders write records in ascending number order, whatever order the data set has.
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForEmail_Set(
        const Datas& datas) const;
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForFax_Delete(
        const Datas& datas) const;
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForFax_Set(
        const Datas& datas) const;
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForServer_Delete(
        const Datas& datas) const;
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForServer_Set(
        const Datas& datas) const;
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForEmailSubject_Set(
        const Datas& datas) const;
    std::optional<Bytes> pab_Gen_BackUpdata_WithPABCommandFormat_ForEmailBody_Set(
        const Datas& datas) const;
    // Returns a new list that shares the records and leaves the given one as it was. A null list
    // gives an empty result.
    template <class T>
    static std::vector<std::shared_ptr<T>> sortedArray_BaseOnID_FromRecordArray(
        const std::vector<std::shared_ptr<T>>* records) {
        std::vector<std::shared_ptr<T>> sorted;
        if (records == nullptr) return sorted;
        for (const auto& record : *records) {
            // Null records must go before the sort, because the comparison dereferences both
            // sides.
            if (record) sorted.push_back(record);
        }
        // Stable, so records with the same number keep their given order: numbers 3a, 1, 3b come
        // out as 1, 3a, 3b.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a->number() < b->number(); });
        return sorted;
    }
    // Takes the blocks without the 48-byte index that the backup writer puts in front; the caller
    // cuts that off first.
    std::uint32_t pab_Read_BackUpdata_WithPABCommandFormat_outRecordDatas(
        const std::optional<std::span<const std::uint8_t>>& body, Datas* outDatas) const;

private:
    // Null after the default constructor. The commands test it first and answer kMRVPABBadArgument
    // without it.
    std::unique_ptr<comKorvalenNdLoomfieldScannerMRVScanExecute> m_scanExecute;
    // Zeroed when no device is given. The backup builders read isUseH1Encd from it to decide
    // whether blocks are scrambled.
    _MRVDeviceInfor deviceInfo_{};
};
