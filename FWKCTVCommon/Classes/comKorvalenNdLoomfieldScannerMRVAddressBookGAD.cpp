// The writer of both variants and the appending steps of the add file operation.
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVAddressBookGAD.h"

#include <unordered_set>

#include "FWKCTVCommon/Classes/MRVUTF16LE.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVAddressBookPAB.h"
#include "FWKCTVCommon/Classes/comKorvalenNdLoomfieldScannerMRVGADParser.h"
#include "Logger/Logger.h"
#include "platform/defaults/UserDefaults.h"

using GAD = comKorvalenNdLoomfieldScannerMRVAddressBookGAD;
using Parser = comKorvalenNdLoomfieldScannerMRVGADParser;

namespace {

// Both appending methods also return this for a null source or target list, so the value alone
// does not tell a full list from a missing argument.
constexpr std::uint32_t kLimitReached = 0x20000002;
constexpr std::uint32_t kDuplicate = 0x20000010;

// Encodes every record of the list; false at the first one the reader would refuse.
template <class T, class Encode>
bool encodeAll(const std::vector<std::shared_ptr<T>>& list, Encode encode, const char* kindName,
               std::vector<std::uint8_t>& out) {
    // Null records are skipped without an error. Records encoded before a refused one stay in the
    // buffer.
    for (const auto& record : list) {
        if (record && !encode(record.get(), &out)) {
            MRV_LOG_ERRORF("%s record %d cannot be read back (number, name or address)", kindName,
                           static_cast<int>(record->number()));
            return false;
        }
    }
    return true;
}

// The groups as written: a member that is no entry of the file (by number, as the reader
// resolves it) would make the reader refuse the whole file, so it is left out.
std::vector<std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>> groupsOfEntries(
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& data) {
    // Numbers are compared in 16 bits on both sides, so a member numbered 65541 matches an entry
    // numbered 5.
    std::unordered_set<std::uint16_t> entries;
    for (const auto& entry : data.myFaxAddrs()) {
        if (entry) entries.insert(static_cast<std::uint16_t>(entry->number()));
    }
    std::vector<std::shared_ptr<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>> groups;
    for (const auto& group : data.myFaxGroups()) {
        if (!group) continue;
        MRVRecordSet kept;
        for (const auto& member : group->members()) {
            if (member && entries.count(static_cast<std::uint16_t>(member->number())) != 0)
                kept.insert(member);
        }
        // Equal sizes mean that nothing was dropped, so the data set's own group is used without a
        // copy. A null member is not kept and therefore leads to the copy below.
        if (kept.size() == group->members().size()) {
            groups.push_back(group);
            continue;
        }
        MRV_LOG_ERRORF("GAD_GRP record %d: members that are no entries are left out",
                       static_cast<int>(group->number()));
        // The reduced member set goes into a copy, because the group is shared with the data set
        // and must still have all its members after the writing.
        auto copy = std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(
            group->copyWithZone());
        copy->setMembers(kept);
        groups.push_back(std::move(copy));
    }
    return groups;
}

bool encodeMyFax(const comKorvalenNdLoomfieldScannerMRVRecordDatas& data,
                 std::vector<std::uint8_t>& out) {
    // Entries have to come before groups, since the reader links members only to entries it has
    // already read. The && stops at the first refused record.
    return encodeAll(data.myFaxAddrs(), Parser::parseMyFaxRecord_outData, "GAD_IND", out) &&
           encodeAll(groupsOfEntries(data), Parser::parseMyFaxGroupRecord_outData, "GAD_GRP", out);
}

bool encodeDeviceData(const comKorvalenNdLoomfieldScannerMRVRecordDatas& data,
                      std::vector<std::uint8_t>& out) {
    // Each kind of entry precedes its groups for the same linking reason. Unlike the PC-fax
    // groups, these groups are passed on unfiltered.
    return encodeAll(data.deviceFaxAddrs(), Parser::parseFaxRecord_outData, "GAD_FAX_IND", out) &&
           encodeAll(data.deviceFaxGroups(), Parser::parseFaxGroupRecord_outData, "GAD_FAX_GRP",
                     out) &&
           encodeAll(data.deviceEmailAddrs(), Parser::parseEmailRecord_outData, "GAD_EMAIL_IND",
                     out) &&
           encodeAll(data.deviceEmailGroups(), Parser::parseEmailGroupRecord_outData,
                     "GAD_EMAIL_GRP", out) &&
           encodeAll(data.deviceServerAddrs(), Parser::parseServerRecord_outData, "GAD_SVR_ADRS",
                     out) &&
           Parser::parseEmailSubject_outData(data.emailSubject(), &out) &&
           Parser::parseEmailBody_outData(data.emailBody(), &out);
}

}  // namespace

// The bytes are appended to the buffer, which is not cleared first. After a refused record it
// still holds the header and the records before it, so a caller must check the status before using
// the bytes.
std::uint32_t GAD::writeGADWithRecordData_inHeader_isMyFax_outGADData(const Datas* data,
                                                                      const std::string& header,
                                                                      bool isMyFax,
                                                                      Bytes* out) const {
    MRV_LOG_TRACE("Begin");
    if (data == nullptr || out == nullptr || header.empty()) return kMRVPABBadArgument;
    mrvAppendUTF16LEWithoutSeparators(header, *out);
    Parser::GADWrite_Tag_outData(GAD_END, *out);
    const bool written = isMyFax ? encodeMyFax(*data, *out) : encodeDeviceData(*data, *out);
    if (!written) return kMRVPABBadArgument;
    MRV_LOG_TRACE("End");
    return 0;
}

// Only name and fax number count; two entries that differ in number, company or memo are still
// identical.
bool GAD::hasIdenticalEntry_inArray(const comKorvalenNdLoomfieldScannerMRVMyFaxAddress& entry,
                                    const MyFaxList& list) const {
    for (const auto& other : list) {
        if (other && other->name() == entry.name() && other->faxNumber() == entry.faxNumber())
            return true;
    }
    return false;
}

template <class List>
std::int32_t GAD::createNewNumber_inMax_inRecords(std::uint32_t limit, const List& records) const {
    if (limit == 0) return 0;
    // One slot more than the limit lets a number be its own index; slot 0 stays unused.
    std::vector<bool> used(static_cast<std::size_t>(limit) + 1, false);
    for (const auto& record : records) {
        // The 64-bit type keeps a negative number negative in the comparison with the unsigned
        // limit. Null records and numbers outside 1 to limit reserve nothing.
        const std::int64_t n = record ? record->number() : 0;
        if (n >= 1 && n <= limit) used[static_cast<std::size_t>(n)] = true;
    }
    const bool fromLargest = platform::defaults::UserDefaults::standardUserDefaults().boolForKey(
        "AllocateNumberFromLargest");
    // With limit 10 and 3 and 7 in use this gives 8, where the default gives 1. If 10 itself is in
    // use, or no number is, the search for the lowest free number below decides.
    if (fromLargest && !used[limit]) {
        for (std::uint32_t n = limit - 1; n >= 1; --n) {
            if (used[n]) return static_cast<std::int32_t>(n + 1);
        }
    }
    for (std::uint32_t n = 1; n <= limit; ++n) {
        if (!used[n]) return static_cast<std::int32_t>(n);
    }
    // The appending methods do not get here: they call only while the list is shorter than the
    // limit, which leaves at least one number free.
    return 0;
}

std::uint32_t GAD::appendMyFaxData_inMax_outNewRecords(const MyFaxList* entries,
                                                       std::uint32_t limit,
                                                       MyFaxList* target) const {
    if (entries == nullptr || target == nullptr) return kLimitReached;
    for (const auto& entry : *entries) {
        if (!entry) continue;
        // Checked before the duplicate test, so a full list reports the limit even for an entry it
        // already holds.
        if (target->size() >= limit) return kLimitReached;
        // The target grows during the loop, so the second of two identical entries in the source
        // list is refused too.
        if (hasIdenticalEntry_inArray(*entry, *target)) return kDuplicate;
        // The entry is shared, not copied, so the caller's object changes its number as well.
        entry->setNumber(createNewNumber_inMax_inRecords(limit, *target));
        target->push_back(entry);
    }
    return 0;
}

// Call this after appendMyFaxData_inMax_outNewRecords for the same entries: the member numbers
// stored here are the ones that step assigns. The passed groups themselves are renumbered and lose
// members.
std::uint32_t GAD::appendMyFaxGroupData_inGroup_inMax_outNewRecords(const MyFaxList* fileEntries,
                                                                    const MyFaxGroupList* groups,
                                                                    std::uint32_t limit,
                                                                    MyFaxGroupList* target) const {
    if (groups == nullptr || target == nullptr) return kLimitReached;
    // Members are matched by object and not by number, because appending gives entries new
    // numbers. Without file entries the set is empty and each group loses all its members.
    std::unordered_set<const comKorvalenNdLoomfieldScannerMRVAddressRecord*> inFile;
    if (fileEntries != nullptr) {
        for (const auto& entry : *fileEntries) inFile.insert(entry.get());
    }
    for (const auto& group : *groups) {
        if (!group) continue;
        if (target->size() >= limit) return kLimitReached;
        group->setNumber(createNewNumber_inMax_inRecords(limit, *target));
        // A member that did not reach the file would be written under a number that names
        // another entry of the file, or none.
        MRVRecordSet kept;
        for (const auto& member : group->members()) {
            if (inFile.count(member.get()) != 0) kept.insert(member);
        }
        group->members() = kept;
        // The number list is rebuilt from the kept members, so that it agrees with the member set
        // and carries their new numbers.
        group->memIDList().clear();
        for (const auto& member : kept) group->memIDList().push_back(member->number());
        target->push_back(group);
    }
    return 0;
}

// The template's body is in this source file, so other files can link only against the list types
// instantiated here. A further list type needs its own line.
template std::int32_t GAD::createNewNumber_inMax_inRecords(std::uint32_t, const MyFaxList&) const;
template std::int32_t GAD::createNewNumber_inMax_inRecords(std::uint32_t,
                                                           const MyFaxGroupList&) const;
