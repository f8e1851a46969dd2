/*
 * Answers questions about the records of the data set being edited. A lookup gets the pool of a
 * record class from the current data set and walks it in order, returning the first match as the
 * pool's own record, not a copy. Numbering and capacity read the same pools, while the change
 * state joins the deletion flags with the records' change counts. Replacing the current data set
 * therefore changes what these methods answer, so results should not be kept across such a switch.
 */
#include "Contavel/AddBookClass/comKorvalenNdLoomfieldScannerMRVDataController.h"

#include <algorithm>

#include "platform/defaults/UserDefaults.h"

using Controller = comKorvalenNdLoomfieldScannerMRVDataController;

namespace {

// Pointers are converted to the base record pointer as they are inserted, so address and group
// lists can go into one result.
template <class List>
void appendAll(std::vector<Controller::Pointer>& out, const List& list) {
    out.insert(out.end(), list.begin(), list.end());
}

// Null entries count as unchanged, and an empty list gives false.
template <class List>
bool anyChanged(const List& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const auto& record) { return record && record->changeCount() != 0; });
}

}  // namespace

Controller::comKorvalenNdLoomfieldScannerMRVDataController()
    : currentData_(std::make_shared<Datas>()) {}

void Controller::setCurrentData(std::shared_ptr<Datas> data) {
    // currentData_ is dereferenced without a check throughout the class, so it must never become
    // null; the constructor's empty data set starts that rule.
    if (data) currentData_ = std::move(data);
}

// Fetched anew at each call, so it follows setCurrentData. Records appended through the returned
// pool reach the current data set, which the adding of pasted records relies on.
MRVRecordPool Controller::recordPoolOfClass(const MRVRecordKind& kind) {
    return MRVRecordPool::ofClass(*currentData_, kind);
}

// The vector is the caller's own: the pool can gain or lose records while it is being walked.
std::vector<Controller::Pointer> Controller::recordEnumeratorOfClass(const MRVRecordKind& kind) {
    return recordPoolOfClass(kind).records();
}

// A mask of 18 (2 + 16) gives fax addresses, fax groups, PC-fax groups and then PC-fax addresses.
// PC-fax groups come before their addresses, the reverse of the device lists. A mask with none of
// the bits gives an empty list.
std::vector<Controller::Pointer> Controller::recordsOfTypes(int mask) {
    std::vector<Pointer> out;
    Datas& data = *currentData_;
    if (mask & kMRVAddressTypeContact) appendAll(out, data.deviceContactAddrs());
    if (mask & kMRVAddressTypeFax) {
        appendAll(out, data.deviceFaxAddrs());
        appendAll(out, data.deviceFaxGroups());
    }
    if (mask & kMRVAddressTypeEmail) {
        appendAll(out, data.deviceEmailAddrs());
        appendAll(out, data.deviceEmailGroups());
    }
    if (mask & kMRVAddressTypeServer) appendAll(out, data.deviceServerAddrs());
    if (mask & kMRVAddressTypeMyFax) {
        appendAll(out, data.myFaxGroups());
        appendAll(out, data.myFaxAddrs());
    }
    return out;
}

// The match is called only with existing records, so the predicates need no null check. If several
// records match, the first in pool order wins.
template <class Match>
Controller::Pointer Controller::firstInPool(const MRVRecordKind& kind, Match&& match) {
    const MRVRecordPool pool = recordPoolOfClass(kind);
    for (std::size_t i = 0; i < pool.size(); ++i) {
        Pointer record = pool.at(i);
        if (record && match(*record)) return record;
    }
    return nullptr;
}

Controller::Pointer Controller::recordOfClass_number(const MRVRecordKind& kind,
                                                     std::int32_t number) {
    return firstInPool(kind, [number](const Record& r) { return r.number() == number; });
}

Controller::Pointer Controller::recordOfClass_number_excludes(const MRVRecordKind& kind,
                                                              std::int32_t number,
                                                              const Record* excluded) {
    Pointer found = recordOfClass_number(kind, number);
    return found.get() == excluded ? nullptr : found;
}

Controller::Pointer Controller::recordOfClass_name(const MRVRecordKind& kind, const Text& name) {
    // Two absent texts compare equal, so without this check the search would return the first
    // nameless record. The lookups with more texts check theirs for the same reason.
    if (!name) return nullptr;
    return firstInPool(kind, [&name](const Record& r) { return r.name() == name; });
}

// The excluded record is recognised by address, so a record being edited is not reported as its
// own duplicate, while another one with the same contents is. A null excluded leaves none out.
Controller::Pointer Controller::recordOfClass_name_faxNumber_excludes(const MRVRecordKind& kind,
                                                                      const Text& name,
                                                                      const Text& faxNumber,
                                                                      const Record* excluded) {
    if (!name || !faxNumber) return nullptr;
    return firstInPool(kind, [&](const Record& r) {
        return &r != excluded && r.name() == name && r.faxNumber() == faxNumber;
    });
}

Controller::Pointer Controller::recordOfClass_name_mailAddress_excludes(const MRVRecordKind& kind,
                                                                        const Text& name,
                                                                        const Text& mailAddress,
                                                                        const Record* excluded) {
    if (!name || !mailAddress) return nullptr;
    return firstInPool(kind, [&](const Record& r) {
        return &r != excluded && r.name() == name && r.mailAddress() == mailAddress;
    });
}

// The three texts must match the same record; agreement spread over several records does not
// count.
Controller::Pointer Controller::recordOfClass_name_mailAddress_faxNumber_excludes(
    const MRVRecordKind& kind, const Text& name, const Text& mailAddress, const Text& faxNumber,
    const Record* excluded) {
    if (!name || !mailAddress || !faxNumber) return nullptr;
    return firstInPool(kind, [&](const Record& r) {
        return &r != excluded && r.name() == name && r.mailAddress() == mailAddress &&
               r.faxNumber() == faxNumber;
    });
}

Controller::Pointer Controller::recordOfClass_name_server_excludes(const MRVRecordKind& kind,
                                                                   const Text& name,
                                                                   const Text& server,
                                                                   const Record* excluded) {
    if (!name || !server) return nullptr;
    return firstInPool(kind, [&](const Record& r) {
        return &r != excluded && r.name() == name && r.server() == server;
    });
}

// Keeps two cases apart: no record gives no set, while a record whose class has no group class
// gives an empty one.
std::optional<MRVRecordSet> Controller::membershipOfAddress(const Pointer& record) {
    if (!record) return std::nullopt;
    MRVRecordSet groups;
    const MRVRecordKind* groupClass = record->groupClass();
    if (groupClass == nullptr) return groups;
    const MRVRecordPool pool = recordPoolOfClass(*groupClass);
    for (std::size_t i = 0; i < pool.size(); ++i) {
        auto group =
            std::dynamic_pointer_cast<comKorvalenNdLoomfieldScannerMRVGroupRecord>(pool.at(i));
        if (group && group->members().contains(record.get())) groups.insert(group);
    }
    return groups;
}

std::optional<MRVRecordSet> Controller::getMembershipOfAddress(const Pointer& record) {
    return membershipOfAddress(record);
}

// Translates foreign records, such as group members from a pasted archive, into records of the
// current pools. A record numbered 7 maps to the pool's number 7 only if isEqualToRecord agrees;
// otherwise it is left out, so the result can be smaller than the input.
MRVRecordSet Controller::equalRecordsInSet(const MRVRecordSet& records) {
    MRVRecordSet equal;
    for (const Pointer& record : records) {
        if (!record) continue;
        Pointer own = recordOfClass_number(record->kind(), record->number());
        if (own && own->isEqualToRecord(record.get())) equal.insert(own);
    }
    return equal;
}

// Marks the numbers in use, then picks one by the user's preference. With a maximum of 10 and 1, 2
// and 5 in use, it returns 3, or 6 when numbering from the largest. The number is not reserved: a
// second call gives the same one until a record holding it is in the pool.
std::int32_t Controller::allocateNewNumber(const Record& record) {
    const std::int32_t max = record.maxNumber();
    if (max < 1) return 0;
    // One slot more than the maximum, so a number is its own index; slot 0 stays unused.
    std::vector<bool> used(static_cast<std::size_t>(max) + 1, false);
    const MRVRecordPool pool = recordPoolOfClass(record.kind());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        const Pointer r = pool.at(i);
        // Numbers outside 1..max neither block nor free a number.
        if (r && r->number() >= 1 && r->number() <= max)
            used[static_cast<std::size_t>(r->number())] = true;
    }
    const bool fromLargest = platform::defaults::UserDefaults::standardUserDefaults().boolForKey(
        "AllocateNumberFromLargest");
    // Only possible while the maximum itself is free. Going down, the first used number is the
    // largest, so the one above it is free. If the maximum is taken or the pool is empty, the
    // search for the lowest gap below decides.
    if (fromLargest && !used[static_cast<std::size_t>(max)]) {
        for (std::int32_t n = max - 1; n >= 1; --n) {
            if (used[static_cast<std::size_t>(n)]) return n + 1;
        }
    }
    for (std::int32_t n = 1; n <= max; ++n) {
        if (!used[static_cast<std::size_t>(n)]) return n;
    }
    return 0;
}

bool Controller::canAddRecords_ofClass(const std::vector<Pointer>* records,
                                       const MRVRecordKind& kind) {
    if (records == nullptr) return false;
    // The limit is a property of a record, so one is made just to read it. A kind that makes none
    // gets limit 0 and takes no records.
    const Pointer sample = kind.make();
    const std::int64_t max = sample ? sample->maxNumber() : 0;
    std::int64_t count = static_cast<std::int64_t>(recordPoolOfClass(kind).size());
    // With a limit of 100 and 99 in the pool, the first matching record makes 100 and passes, the
    // second makes 101 and fails. The limit is tested only when a record counts, so an empty list
    // is accepted even by a full pool.
    for (const Pointer& record : *records) {
        // A subclass does not count: only records of exactly this class.
        if (record && &record->kind() == &kind && ++count > max) return false;
    }
    return true;
}

bool Controller::isDeviceDataChanged() const {
    const Datas& data = *currentData_;
    // The flag is needed because a deleted record is no longer in the lists and cannot show a
    // change count.
    return isDeviceDataDeleted_ || anyChanged(data.deviceFaxAddrs()) ||
           anyChanged(data.deviceEmailAddrs()) || anyChanged(data.deviceFaxGroups()) ||
           anyChanged(data.deviceEmailGroups()) || anyChanged(data.deviceServerAddrs());
}

// Kept apart from the device state, with its own deletion flag, so the two sets of data can be
// changed independently.
bool Controller::isMyFaxDataChanged() const {
    const Datas& data = *currentData_;
    return isMyFaxDataDeleted_ || anyChanged(data.myFaxAddrs()) || anyChanged(data.myFaxGroups());
}
