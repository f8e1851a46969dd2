/*
 * Turns lists of records into keyed archives and back. Both public readers go through unarchive,
 * which registers the record classes, decodes the root and then takes the objects over one by one.
 * They differ only in whether a single record may be the root. One object that is not a record
 * refuses the whole archive, so a caller gets the full list or none.
 */
#include "FWKCTVCommon/Model/MRVRecordArchive.h"

#include <mutex>

#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceContactAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceServerAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxAddress.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVMyFaxGroup.h"

namespace archive = platform::archive;
using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

template <class T>
void registerKind() {
    // Ties the class name stored in an archive to the function that builds such an object, so the
    // unarchiver can pick the right initWithCoder while decoding.
    archive::KeyedUnarchiver::registerClass(
        T::classKind().className(), [](archive::KeyedUnarchiver& coder) -> archive::ArchivablePtr {
            return T::initWithCoder(coder);
        });
}

void registerRecordClasses() {
    // Reading may start on several threads at once: call_once runs the registration a single time
    // and lets the other callers wait until it is complete.
    static std::once_flag once;
    std::call_once(once, [] {
        registerKind<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>();
        registerKind<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>();
        registerKind<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>();
        registerKind<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>();
        registerKind<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>();
        registerKind<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>();
        registerKind<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>();
        registerKind<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>();
    });
}

// Other programs of the process may register classes of their own: only records pass.
bool appendRecord(const archive::ArchivablePtr& object, std::vector<MRVAddressRecordPointer>& out) {
    // A null object fails the cast too and is refused; the output is left as it was.
    auto record = std::dynamic_pointer_cast<Record>(object);
    if (!record) return false;
    out.push_back(std::move(record));
    return true;
}

}  // namespace

std::vector<std::uint8_t> mrvArchiveRecords(const std::vector<MRVAddressRecordPointer>& records) {
    const archive::ArchivableList list(records.begin(), records.end());
    return archive::KeyedArchiver::archivedDataWithRootObject(list);
}

namespace {

std::optional<std::vector<MRVAddressRecordPointer>> unarchive(std::span<const std::uint8_t> data,
                                                              bool listOnly) {
    // Must come before decoding, which finds the classes by their registered names.
    registerRecordClasses();
    auto root = archive::KeyedUnarchiver::unarchiveObjectWithData(data);
    if (!root) return std::nullopt;
    std::vector<MRVAddressRecordPointer> records;
    if (const auto* object = std::get_if<archive::ArchivablePtr>(&*root)) {
        if (listOnly || !appendRecord(*object, records)) return std::nullopt;
        return records;
    }
    const auto& list = std::get<archive::ArchivableList>(*root);
    // Exactly 4096 records still pass, 4097 do not.
    if (list.size() > kMaxArchivedRecords) return std::nullopt;
    for (const auto& object : list) {
        // The records taken so far are dropped with the local list.
        if (!appendRecord(object, records)) return std::nullopt;
    }
    return records;
}

}  // namespace

std::optional<std::vector<MRVAddressRecordPointer>> mrvUnarchiveRecords(
    std::span<const std::uint8_t> data) {
    return unarchive(data, false);
}

std::optional<std::vector<MRVAddressRecordPointer>> mrvUnarchiveRecordList(
    std::span<const std::uint8_t> data) {
    return unarchive(data, true);
}
