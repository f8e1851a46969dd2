/*
 * Turns a record into keyed values and back. Registration gives the unarchiver a factory that
 * reads each key into a new record, and encoding writes those same keys, so both sides must change
 * together. Absent or empty parts are mostly left out of the archive and come back as the
 * defaults.
 */
#include "platform/archive/testing/ArchiveTestRecord.h"

namespace platform::archive::testing {

void ArchiveTestRecord::registerClass() {
    KeyedUnarchiver::registerClass(kClassName, [](KeyedUnarchiver& coder) -> ArchivablePtr {
        auto record = std::make_shared<ArchiveTestRecord>();
        record->number = coder.decodeInt32ForKey("Number");
        record->name = coder.decodeStringForKey("Name");
        record->indexKey = coder.decodeStringForKey("Index Key");
        record->favorite = coder.decodeIntForKey("Favorite") != 0;
        record->picture = coder.decodeBytesForKey("Picture");
        record->timestamp = coder.decodeDateForKey("Time");
        if (coder.containsValueForKey("Members")) {
            auto members = coder.decodeSetForKey("Members");
            // A set that is present but cannot be decoded fails the whole record; a missing key
            // just leaves the members empty.
            if (!members) return nullptr;
            record->members = std::move(*members);
        }
        record->memIDList =
            coder.decodeIntegersForKey("MemIDList").value_or(std::vector<std::int64_t>{});
        record->company = coder.decodeObjectForKey("Company");
        return record;
    });
}

void ArchiveTestRecord::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeInt_forKey(number, "Number");
    coder.encodeObject_forKey(name, "Name");
    coder.encodeObject_forKey(indexKey, "Index Key");
    coder.encodeInt_forKey(favorite ? 1 : 0, "Favorite");
    if (picture) coder.encodeBytes_forKey(*picture, "Picture");
    if (timestamp) coder.encodeDate_forKey(*timestamp, "Time");
    // Skipping an empty list loses nothing, since the factory reads a missing key as empty.
    if (!members.empty()) coder.encodeSet_forKey(members, "Members");
    if (!memIDList.empty()) coder.encodeIntegers_forKey(memIDList, "MemIDList");
    coder.encodeObject_forKey(company.get(), "Company");
}

}  // namespace platform::archive::testing
