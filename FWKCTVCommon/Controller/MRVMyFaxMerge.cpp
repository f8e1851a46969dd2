#include "FWKCTVCommon/Controller/MRVMyFaxMerge.h"

#include <algorithm>
#include <set>

#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVRecordCompare.h"

using Datas = comKorvalenNdLoomfieldScannerMRVRecordDatas;
using Compare = comKorvalenNdLoomfieldScannerMRVRecordCompare;

namespace {

template <class Record>
using List = Datas::List<Record>;

template <class Record>
std::shared_ptr<Record> withNumber(const List<Record>& list, std::int32_t number) {
    const auto found = std::find_if(list.begin(), list.end(), [number](const auto& record) {
        return record && record->number() == number;
    });
    return found != list.end() ? *found : nullptr;
}

// Equal by the change check's field rules; two missing records are equal.
template <class Record, class Equal>
bool same(const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b, Equal equal) {
    if (!a || !b) return !a && !b;
    return equal(List<Record>{a}, List<Record>{b});
}

// The numbers of `current` in its order, then those only `mine` holds in its order.
template <class Record>
std::vector<std::int32_t> numbersOf(const List<Record>& current, const List<Record>& mine) {
    std::vector<std::int32_t> numbers;
    std::set<std::int32_t> seen;
    for (const auto* list : {&current, &mine}) {
        for (const auto& record : *list) {
            if (record && seen.insert(record->number()).second) numbers.push_back(record->number());
        }
    }
    return numbers;
}

// Per number: the side that changed it since the read; the user's version when both did.
template <class Record, class Equal>
List<Record> mergeList(const List<Record>& old, const List<Record>& mine,
                       const List<Record>& current, Equal equal, bool& conflict) {
    List<Record> merged;
    for (const std::int32_t number : numbersOf(current, mine)) {
        const auto o = withNumber(old, number), m = withNumber(mine, number),
                   c = withNumber(current, number);
        const bool mineChanged = !same(o, m, equal), theirsChanged = !same(o, c, equal);
        if (mineChanged && theirsChanged && !same(m, c, equal)) conflict = true;
        const auto& taken = mineChanged ? m : c;
        if (taken) merged.push_back(taken);
    }
    return merged;
}

// A copy of each group whose members are the merged entries of its members' numbers: the
// group may come from the other side than some of its entries.
List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup> relinked(
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>& groups,
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>& entries) {
    List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup> out;
    for (const auto& group : groups) {
        auto copy = std::static_pointer_cast<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>(
            group->copyWithZone());
        copy->memIDList().clear();
        for (const auto& member : group->members()) copy->memIDList().push_back(member->number());
        copy->linkMembersFromPool(entries);
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace

MRVMyFaxMerge mrvMergeMyFax(const Datas& old, const Datas& mine, const Datas& current) {
    const Compare compare;
    MRVMyFaxMerge result;
    result.merged.myFaxAddrs() = mergeList(
        old.myFaxAddrs(), mine.myFaxAddrs(), current.myFaxAddrs(),
        [&compare](const auto& a, const auto& b) { return compare.myFaxCompare_withRecords(a, b); },
        result.conflict);
    const auto groups = mergeList(
        old.myFaxGroups(), mine.myFaxGroups(), current.myFaxGroups(),
        [&compare](const auto& a, const auto& b) {
            return compare.myFaxGroupCompare_withRecords(a, b);
        },
        result.conflict);
    result.merged.myFaxGroups() = relinked(groups, result.merged.myFaxAddrs());
    return result;
}
