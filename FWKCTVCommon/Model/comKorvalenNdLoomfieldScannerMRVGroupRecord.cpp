/*
 * Manages who belongs to a group and how that survives copying and archiving. Membership exists
 * twice: as a set of shared records and as a list of their numbers. Edits of the whole set go
 * through setMembers, which registers undo, swaps the set, notifies the records and then rebuilds
 * the numbers; single-record edits skip that last step. A copy takes only the numbers, and
 * linkMembersFromPool later finds the matching records in a pool. Archives hold both forms.
 */
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVGroupRecord.h"

#include <algorithm>
#include <limits>

#include "FWKCTVCommon/Model/MRVDetailText.h"
#include "FWKCTVCommon/Model/MRVLocalized.h"
#include "FWKCTVCommon/Model/MRVRecordArchiveFields.h"
#include "platform/text/StringFormat.h"

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
using Group = comKorvalenNdLoomfieldScannerMRVGroupRecord;

namespace {

std::shared_ptr<Record> makeGroup() { return std::make_shared<Group>(); }

const MRVRecordKind kGroupKind({"comKorvalenNdLoomfieldScannerMRVGroupRecord", -1, 0, 0, true,
                                nullptr, nullptr, false, nullptr, nullptr, &makeGroup});

Group::GroupList sortedMembers(const MRVRecordSet& members,
                               MRVComparisonResult (Record::*compare)(const Record&) const) {
    Group::GroupList sorted(members.begin(), members.end());
    // Only a strictly ascending result counts as less, as std::stable_sort requires, so records
    // that compare equal keep the set's order.
    std::stable_sort(sorted.begin(), sorted.end(), [compare](const auto& a, const auto& b) {
        return ((*a).*compare)(*b) == MRVComparisonResult::OrderedAscending;
    });
    return sorted;
}

}  // namespace

Group::comKorvalenNdLoomfieldScannerMRVGroupRecord(MRVRecordStart start)
    : comKorvalenNdLoomfieldScannerMRVAddressRecord(start) {}

std::shared_ptr<Group> Group::create() { return std::make_shared<Group>(); }

const MRVRecordKind& Group::classKind() { return kGroupKind; }

std::string Group::numberLabel() const { return mrvLocalizedString("IDS_COLUMN_GROUP_ID"); }
std::string Group::nameLabel() const { return mrvLocalizedString("IDS_COLUMN_GROUPNAME"); }

Group::GroupList Group::sortedMembersByNumber() const {
    return sortedMembers(members_, &Record::compareByNumber);
}

Group::GroupList Group::sortedMembersByName() const {
    return sortedMembers(members_, &Record::compareByName);
}

Group::Text Group::information() const {
    return platform::text::formatString("(%lu)", {members_.size()});
}

// The same records in another order count as no change. Undo calls this method again with the old
// set, so it notifies and rebuilds the numbers in the same way. Going from {a, b} to {b, c} tells
// a in the first loop and c in the second, and b hears nothing.
void Group::setMembers(const MRVRecordSet& members) {
    if (members.sameRecords(members_)) return;
    const MRVRecordSet old = members_;
    registerUndoCall(&Group::setMembers, old);
    members_ = members;
    didChange();
    if (delegate() != nullptr) {
        for (const Pointer& record : old) {
            if (!members_.contains(record.get())) record->didChangeMembership();
        }
        for (const Pointer& record : members_) {
            if (!old.contains(record.get())) record->didChangeMembership();
        }
    }
    detachIdsFromMembers();
}

// A copy carries only the number list, so after a single add detachIdsFromMembers must run before
// copying if the new record is to be linked there.
void Group::addMembersObject(const Pointer& record) {
    if (!record || members_.contains(record.get())) return;
    registerUndoCall(&Group::removeMembersObject, record);
    members_.insert(record);
    didChange();
    if (delegate() != nullptr) record->didChangeMembership();
}

void Group::removeMembersObject(const Pointer& record) {
    if (!record || !members_.contains(record.get())) return;
    // The set may hold the last reference: keep the record alive for the undo step.
    const Pointer keep = record;
    registerUndoCall(&Group::addMembersObject, keep);
    // From here on only keep is used, because record may refer to the very element that erase
    // destroys.
    members_.erase(keep.get());
    didChange();
    if (delegate() != nullptr) keep->didChangeMembership();
}

void Group::addMembers(const MRVRecordSet& records) {
    MRVRecordSet joined = members_;
    for (const Pointer& record : records) joined.insert(record);
    setMembers(joined);
}

void Group::removeMembers(const MRVRecordSet& records) {
    MRVRecordSet kept;
    for (const Pointer& record : members_) {
        if (!records.contains(record.get())) kept.insert(record);
    }
    setMembers(kept);
}

bool Group::validateMembers_error(const MRVRecordSet* proposed, MRVRecordError* error) const {
    if (proposed == nullptr) return false;
    if (proposed->size() <= maxMembers()) return true;
    // The wording depends on the current size, not the proposed one: with a limit of 2 and 3
    // proposed, a group of 2 gets the SINGLE text and a group of 1 the MULTI text.
    const bool full = members_.size() >= maxMembers();
    const char* part1 = full ? "IDS_ERRMSG_ADD_SINGLE (part 1)" : "IDS_ERRMSG_ADD_MULTI (part 1)";
    const char* part2 = full ? "IDS_ERRMSG_ADD_SINGLE (part 2)" : "IDS_ERRMSG_ADD_MULTI (part 2)";
    return failValidation(error, mrvLocalizedString(part1), mrvLocalizedString(part2));
}

void Group::detachIdsFromMembers() {
    memIDList_.clear();
    // Numbers that have no linked record disappear here: {5, 77} with only record 5 as member
    // becomes {5}.
    for (const Pointer& record : members_) memIDList_.push_back(record->number());
}

void Group::copyGroupFieldsTo(Group& copy) const {
    copyBaseFieldsTo(copy);
    copy.memIDList_ = memIDList_;
}

Group::Pointer Group::copyWithZone() const {
    // kind() is virtual, so a group class that inherits this method is copied as its own class;
    // the unchecked cast relies on that kind's maker building a group.
    auto copy = std::static_pointer_cast<Group>(kind().make());
    copyGroupFieldsTo(*copy);
    return copy;
}

void Group::encodeWithCoder(platform::archive::KeyedArchiver& coder) const {
    Record::encodeWithCoder(coder);
    platform::archive::ArchivableList members(members_.begin(), members_.end());
    coder.encodeSet_forKey(members, "Members");
    coder.encodeIntegers_forKey(std::vector<std::int64_t>(memIDList_.begin(), memIDList_.end()),
                                "MemIDList");
}

bool Group::decodeGroupFields(platform::archive::KeyedUnarchiver& coder) {
    if (!decodeBaseFields(coder)) return false;
    if (coder.containsValueForKey("Members")) {
        const auto members = coder.decodeSetForKey("Members");
        if (!members || members->size() > kMaxArchivedMembers) return false;
        const MRVRecordKind* memberKind = memberClass();
        for (const auto& object : *members) {
            auto record = std::dynamic_pointer_cast<Record>(object);
            // The kind must be the very object memberClass returns. Without a member class any
            // member fails the decode, but an empty set passes.
            if (!record || memberKind == nullptr || &record->kind() != memberKind) return false;
            members_.insert(std::move(record));
        }
    }
    if (coder.containsValueForKey("MemIDList")) {
        const auto numbers = coder.decodeIntegersForKey("MemIDList");
        if (!numbers || numbers->size() > kMaxArchivedMembers) return false;
        for (std::int64_t n : *numbers) {
            // A number such as 2147483648 does not fit 32 bits and rejects the whole group instead
            // of wrapping to another number.
            if (n < std::numeric_limits<std::int32_t>::min() ||
                n > std::numeric_limits<std::int32_t>::max()) {
                return false;
            }
            memIDList_.push_back(static_cast<std::int32_t>(n));
        }
    }
    return true;
}

void Group::writeDeviceGroupDetail(platform::text::StyledText* text) const {
    writeDetailText(text, [&](MRVDetailText& detail) {
        std::vector<std::string> entries;
        for (const Pointer& member : sortedMembersByName()) {
            // With number string "7", name "Ann" and information "0312" the entry is "7. Ann
            // (0312)".
            entries.push_back(member->numberString() + ". " + member->name().value_or("") + " (" +
                              member->information().value_or("") + ")");
        }
        detail.listLines(mrvLocalizedString("IDS_DETAIL_PARTICIATEMEMBER"), entries);
    });
}
