// The editor document's records: one pool per record class in the data set being edited, the
// snapshots of what was last read from the device and the PC-fax file, and the answers to
// every record question of the document and its panels (lookups, numbering, capacity, change
// state, pasteboard types and what a pasted archive turns into). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Contavel/AddBookClass/MRVRecordPool.h"
#include "FWKCTVCommon/Model/MRVRecordSet.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

namespace platform::ui {
class Pasteboard;
}

// Address-type mask: the editor's lists, one bit per record kind (1 shifted left by `type`).
inline constexpr int kMRVAddressTypeContact = 1;
inline constexpr int kMRVAddressTypeFax = 2;
inline constexpr int kMRVAddressTypeEmail = 4;
inline constexpr int kMRVAddressTypeServer = 8;
inline constexpr int kMRVAddressTypeMyFax = 16;
inline constexpr int kMRVAddressTypeAllDevice = 15;

class comKorvalenNdLoomfieldScannerMRVDataController {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
    using Pointer = MRVAddressRecordPointer;
    using Text = Record::Text;
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;

    // An empty data set, no snapshots, all flags off.
    comKorvalenNdLoomfieldScannerMRVDataController();
    void initDataController() {}

    const std::shared_ptr<Datas>& pcLastReadData() const { return pcLastReadData_; }
    void setPcLastReadData(std::shared_ptr<Datas> data) { pcLastReadData_ = std::move(data); }
    const std::shared_ptr<Datas>& lastReadData() const { return lastReadData_; }
    void setLastReadData(std::shared_ptr<Datas> data) { lastReadData_ = std::move(data); }
    Datas& currentData() { return *currentData_; }
    const Datas& currentData() const { return *currentData_; }
    // A null data set is ignored: there always is one being edited.
    void setCurrentData(std::shared_ptr<Datas> data);
    bool isDeviceDataDeleted() const { return isDeviceDataDeleted_; }
    void setIsDeviceDataDeleted(bool deleted) { isDeviceDataDeleted_ = deleted; }
    bool isMyFaxDataDeleted() const { return isMyFaxDataDeleted_; }
    void setIsMyFaxDataDeleted(bool deleted) { isMyFaxDataDeleted_ = deleted; }
    bool isDeviceDataShowing() const { return isDeviceDataShowing_; }
    void setIsDeviceDataShowing(bool showing) { isDeviceDataShowing_ = showing; }
    std::vector<Pointer>& recordsInListView() { return recordsInListView_; }
    void setRecordsInListView(std::vector<Pointer> records) {
        recordsInListView_ = std::move(records);
    }
    const Pointer& recordInDetailView() const { return recordInDetailView_; }
    void setRecordInDetailView(Pointer record) { recordInDetailView_ = std::move(record); }

    // Pools and lookups. A class outside the data set has an empty, throw-away pool.
    MRVRecordPool recordPoolOfClass(const MRVRecordKind& kind);
    std::vector<Pointer> recordEnumeratorOfClass(const MRVRecordKind& kind);
    // Contacts; fax addresses, fax groups; e-mail addresses, groups; servers; PC-fax groups,
    // addresses: those of the mask's bits, in this order.
    std::vector<Pointer> recordsOfTypes(int mask);
    Pointer recordOfClass_number(const MRVRecordKind& kind, std::int32_t number);
    Pointer recordOfClass_number_excludes(const MRVRecordKind& kind, std::int32_t number,
                                          const Record* excluded);
    // Exact, case-sensitive names; none for no name.
    Pointer recordOfClass_name(const MRVRecordKind& kind, const Text& name);
    Pointer recordOfClass_name_faxNumber_excludes(const MRVRecordKind& kind, const Text& name,
                                                  const Text& faxNumber, const Record* excluded);
    Pointer recordOfClass_name_mailAddress_excludes(const MRVRecordKind& kind, const Text& name,
                                                    const Text& mailAddress,
                                                    const Record* excluded);
    Pointer recordOfClass_name_mailAddress_faxNumber_excludes(const MRVRecordKind& kind,
                                                              const Text& name,
                                                              const Text& mailAddress,
                                                              const Text& faxNumber,
                                                              const Record* excluded);
    Pointer recordOfClass_name_server_excludes(const MRVRecordKind& kind, const Text& name,
                                               const Text& server, const Record* excluded);
    // The groups of the record's group class that hold it; none for no record.
    std::optional<MRVRecordSet> membershipOfAddress(const Pointer& record);
    std::optional<MRVRecordSet> getMembershipOfAddress(const Pointer& record);
    // For each record, the pool record of its class and number that is equal to it.
    MRVRecordSet equalRecordsInSet(const MRVRecordSet& records);

    // Numbering and capacity: 1..maxNumber of the record's class, 0 when the pool is full.
    std::int32_t allocateNewNumber(const Record& record);
    // Whether the pool of the class takes the records of exactly that class; false for none.
    bool canAddRecords_ofClass(const std::vector<Pointer>* records, const MRVRecordKind& kind);
    // Appends each record to its pool, new numbers and PC-fax copy names on request.
    void getRecordsFromArray_renumber_rename(const std::vector<Pointer>& records, bool renumber,
                                             bool rename);

    bool isDeviceDataChanged() const;
    bool isMyFaxDataChanged() const;

    // Pasteboard. The types a list of the mask takes; none for 0.
    std::optional<std::vector<std::string>> pboardTypesForAddressTypes(int mask) const;
    bool getValidatePasteRecords(int mask) const;
    bool validatePasteRecordsPCFaxSelected() const;
    // The class the new-record command makes in a list of the mask (Shift: the group class).
    const MRVRecordKind* recClassData(int mask) const;
    // The records to add from a pasted (drop 0) or dropped archive; none for data that is not
    // an archive of a record list.
    std::optional<std::vector<Pointer>> pasteRecordsFromArchive_drop_andType(
        std::optional<std::span<const std::uint8_t>> data, int drop, int type);
    // Whether every group of the list holds no more members than its kind takes, as the
    // membership commands require.
    bool groupsWithinMemberLimits(const std::vector<Pointer>& records) const;

    // The pasteboard Paste reads (not owned; nullptr: the general one). For tests.
    void setPasteboardForTesting(platform::ui::Pasteboard* pasteboard) { pasteboard_ = pasteboard; }

private:
    template <class Match>
    Pointer firstInPool(const MRVRecordKind& kind, Match&& match);
    bool pasteboardOffers(int mask) const;
    std::string copyNameFor(const Record& record);

    std::shared_ptr<Datas> pcLastReadData_;
    std::shared_ptr<Datas> lastReadData_;
    std::shared_ptr<Datas> currentData_;
    bool isDeviceDataDeleted_ = false;
    bool isMyFaxDataDeleted_ = false;
    bool isDeviceDataShowing_ = false;
    std::vector<Pointer> recordsInListView_;
    Pointer recordInDetailView_;
    platform::ui::Pasteboard* pasteboard_ = nullptr;
};
