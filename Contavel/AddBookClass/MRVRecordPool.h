// The pool of one record class: the live list of the data set that holds the records of that
// class, seen as records of the base class. A pool of no class keeps nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVRecordDatas.h"

class MRVRecordPool {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
    using Pointer = MRVAddressRecordPointer;
    template <class T>
    using List = std::vector<std::shared_ptr<T>>;

    // The pool of a class outside the data set: empty, and what is added to it is lost.
    MRVRecordPool() = default;
    template <class T>
    explicit MRVRecordPool(List<T>& list) : list_(&list) {}

    // The pool of the record class in the data set.
    static MRVRecordPool ofClass(comKorvalenNdLoomfieldScannerMRVRecordDatas& data,
                                 const MRVRecordKind& kind);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    Pointer at(std::size_t index) const;
    std::vector<Pointer> records() const;
    // False (nothing kept) for a record of another class and in the pool of no class.
    bool append(const Pointer& record);
    // False when the record is not in the pool.
    bool remove(const Record* record);

private:
    using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
    std::variant<std::monostate, List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>*,
                 List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>*,
                 List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>*,
                 List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>*,
                 List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>*,
                 List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>*,
                 List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>*,
                 List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>*>
        list_;
};
