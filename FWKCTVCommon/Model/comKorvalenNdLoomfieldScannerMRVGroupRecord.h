// The base of the group kinds: the member records, edited with undo and membership
// notifications, and the member numbers as a device or file delivered them, from which the
// members are linked once every record of the data set exists.
#pragma once

#include <cstdint>
#include <vector>

#include "FWKCTVCommon/Model/MRVRecordSet.h"
#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

class MRVDetailText;

class comKorvalenNdLoomfieldScannerMRVGroupRecord
    : public comKorvalenNdLoomfieldScannerMRVAddressRecord {
public:
    explicit comKorvalenNdLoomfieldScannerMRVGroupRecord(
        MRVRecordStart start = MRVRecordStart::Init);

    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVGroupRecord> create();
    static const MRVRecordKind& classKind();
    const MRVRecordKind& kind() const override { return classKind(); }

    std::string numberLabel() const override;
    std::string nameLabel() const override;

    // The set itself: readers and the data set's copy link members into it directly; every
    // other change goes through the operations below.
    MRVRecordSet& members() { return members_; }
    const MRVRecordSet& members() const { return members_; }
    // The members; the device group kinds first drop those without an address.
    virtual const MRVRecordSet& validMembers() { return members_; }
    std::vector<std::int32_t>& memIDList() { return memIDList_; }
    const std::vector<std::int32_t>& memIDList() const { return memIDList_; }
    GroupList sortedMembersByNumber() const;
    GroupList sortedMembersByName() const;

    // "(count)".
    Text information() const override;

    // One undo step; tells each record that joined or left, then rebuilds the number list.
    void setMembers(const MRVRecordSet& members);
    // One record, one undo step; the number list is left as it is.
    void addMembersObject(const Pointer& record);
    void removeMembersObject(const Pointer& record);
    // Through setMembers.
    void addMembers(const MRVRecordSet& records);
    void removeMembers(const MRVRecordSet& records);
    // Whether a proposed member set fits the kind's limit; false without error for none.
    bool validateMembers_error(const MRVRecordSet* proposed, MRVRecordError* error) const;
    void detachIdsFromMembers();

    // Adds, for each member number in list order, the first record of `pool` with that number:
    // directly, without undo, notification or change of the number list.
    template <class Pool>
    void linkMembersFromPool(const Pool& pool) {
        for (std::int32_t number : memIDList_) {
            for (const auto& record : pool) {
                if (record && record->number() == number) {
                    members_.insert(record);
                    break;
                }
            }
        }
    }

    Pointer copyWithZone() const override;
    void encodeWithCoder(platform::archive::KeyedArchiver& coder) const override;

protected:
    // A group kind's decoder: a blank group of class G filled from the archive, or null.
    template <class G>
    static Pointer decodeGroupAs(platform::archive::KeyedUnarchiver& coder) {
        auto group = std::make_shared<G>(MRVRecordStart::Blank);
        if (!group->decodeGroupFields(coder)) return nullptr;
        return group;
    }
    // The base fields and both member forms; false for members of another kind, too many of
    // them, or fields that are not fit.
    bool decodeGroupFields(platform::archive::KeyedUnarchiver& coder);
    void copyGroupFieldsTo(comKorvalenNdLoomfieldScannerMRVGroupRecord& copy) const;
    // The device groups' detail: number and name, then the members sorted by name.
    void writeDeviceGroupDetail(platform::text::StyledText* text) const;

private:
    MRVRecordSet members_;
    std::vector<std::int32_t> memIDList_;
};

using MRVGroupRecordPointer = std::shared_ptr<comKorvalenNdLoomfieldScannerMRVGroupRecord>;
