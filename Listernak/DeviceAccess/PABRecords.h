// The per-kind device operations over whole arrays of the library's records, and the block
// writers and readers of the backup file. The kind on the wire follows from the record type.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "Listernak/DeviceAccess/PABAccessor.h"
#include "Listernak/DeviceAccess/PABConversion.h"
#include "Listernak/DeviceAccess/PABIterator.h"
#include "Listernak/DeviceAccess/PABRequest.h"

namespace PAB {

template <class Record>
inline constexpr bool kIsNumbered = KindOf<Record>::kID < kEMailSubject;

// Entry numbers and counts on the wire are 16-bit.
inline std::uint16_t WireCount(std::int64_t count) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(count, 0, 0xFFFF));
}

// Every record of the list that is of the kind, converted, in list order.
template <class Record>
void AppendRecords(const Info::list& list, std::vector<Record>& array) {
    using DeviceRecord = typename KindOf<Record>::Info;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->GetInfoID() != KindOf<Record>::kID) continue;
        array.push_back(FromPAB(static_cast<const DeviceRecord&>(*list[i])));
    }
}

template <class Record>
Info::list NewPABList(const std::vector<Record>& array) {
    Info::list list;
    for (const Record& record : array) list.insert(NewPAB(record));
    return list;
}

template <class Record>
IDList IdsOf(const std::vector<Record>& array) {
    IDList ids;
    for (const Record& record : array) ids.push_back(static_cast<std::uint16_t>(GetId(record)));
    return ids;
}

// The device's current number of entries of a numbered kind; 1 for the subject and body,
// which are not asked.
template <class Record>
int GetPABSpecInfo(Accessor& accessor, SecurityCheck securityCheck, std::uint16_t password,
                   const std::vector<Record>&, IdleProc idleProc, void* context) {
    if constexpr (!kIsNumbered<Record>) {
        return 1;
    } else {
        int maxEntry = 0;
        int currentEntry = 0;
        accessor.GetPABSpecInfo(idleProc, context, securityCheck, password, KindOf<Record>::kID,
                                maxEntry, currentEntry);
        return currentEntry;
    }
}

// The array emptied, then every record of the reply to "entries 1 to limit" appended.
template <class Record>
int GetPABDataEntry(Accessor& accessor, SecurityCheck securityCheck, std::uint16_t password,
                    std::vector<Record>& array, std::int32_t limit, IdleProc idleProc,
                    void* context) {
    array.clear();
    Info::list list;
    accessor.GetPABDataEntry(idleProc, context, securityCheck, password, KindOf<Record>::kID, 1,
                             WireCount(limit), list);
    AppendRecords(list, array);
    return static_cast<int>(array.size());
}

template <class Record>
int SetPABDataEntry(Accessor& accessor, SecurityCheck securityCheck, std::uint16_t password,
                    const std::vector<Record>& array, IdleProc idleProc, void* context) {
    if (array.empty()) return 0;
    accessor.SetPABDataEntry(idleProc, context, securityCheck, password, NewPABList(array));
    return static_cast<int>(array.size());
}

template <class Record>
int DeletePABDataEntry(Accessor& accessor, SecurityCheck securityCheck, std::uint16_t password,
                       const std::vector<Record>& array, IdleProc idleProc, void* context) {
    static_assert(kIsNumbered<Record>);
    if (array.empty()) return 0;
    accessor.DeletePABDataEntry(idleProc, context, securityCheck, password, KindOf<Record>::kID,
                                IdsOf(array));
    return static_cast<int>(array.size());
}

// The fax numbers replaced in one command: the first array's ids deleted, the second set.
inline int DeleteAndSetPABDataEntry(Accessor& accessor, SecurityCheck securityCheck,
                                    std::uint16_t password,
                                    const std::vector<tag_LSTK_FAX>& deleted,
                                    const std::vector<tag_LSTK_FAX>& set, IdleProc idleProc,
                                    void* context) {
    if (deleted.empty() && set.empty()) return 0;
    accessor.DeleteAndSetPABDataEntry(idleProc, context, securityCheck, password, kFaxNumber,
                                      IdsOf(deleted), NewPABList(set));
    return static_cast<int>(deleted.size() + set.size());
}

// Backup blocks of a numbered kind: every record set in `entries`, and every number from 1 to
// count that no record holds deleted in `deletion`. The list keeps the records alive.
template <class Record>
void PABWriteRecords(Request& deletion, Request& entries, Info::list& list, std::int32_t count,
                     const std::vector<Record>& array) {
    static_assert(kIsNumbered<Record>);
    constexpr std::uint8_t kind = KindOf<Record>::kID;
    deletion.insert(Header2(kInfoDelete, kind, 0, 0));
    entries.insert(Header2(kInfoEntries, kind, 0, 0));
    const std::uint16_t last = WireCount(count);
    std::vector<bool> used(std::size_t{last} + 1, false);
    for (const Record& record : array) {
        Info* info = NewPAB(record);
        list.insert(info);
        entries.insert(info);
        const int id = GetId(record);
        if (id >= 1 && id <= last) used[static_cast<std::size_t>(id)] = true;
    }
    for (std::uint16_t id = 1; id <= last && id != 0; ++id) {
        if (used[id]) continue;
        auto* free = new DeleteInfo(id);
        list.insert(free);
        deletion.insert(kind, free);
    }
}

// The subject or body block. A block of these kinds always carries one record whatever its
// count says, so an empty array is written as one empty text: a block without it could not be
// read back.
template <class Record>
void PABWriteRecords(Request& request, Info::list& list, const std::vector<Record>& array) {
    static_assert(!kIsNumbered<Record>);
    request.insert(Header2(kInfoEntries, KindOf<Record>::kID, 0, 0));
    const std::vector<Record> empty(1);
    for (const Record& record : array.empty() ? empty : array) {
        Info* info = NewPAB(record);
        list.insert(info);
        request.insert(info);
    }
}

// The array replaced by the records of the iterator's current block.
template <class Record>
void PABReadRecords(const Header2Iterator& header2, std::vector<Record>& array) {
    array.clear();
    Info::list list;
    for (InfoIterator info(header2); !info.IsEnd(); info.Next())
        list.insert(info.Release().release());
    AppendRecords(list, array);
}

}  // namespace PAB
