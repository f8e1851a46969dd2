#include "Listernak/DeviceAccess/MyFaxMerge.h"

#include <optional>
#include <set>

#include "Listernak/DeviceAccess/LSTKDataEquality.h"

namespace Lstk {
namespace {

template <class Record>
std::optional<Record> WithId(const std::vector<Record>& records, std::uint16_t id) {
    for (const Record& record : records) {
        if (record.id == id) return record;
    }
    return std::nullopt;
}

// Equal by the modification check's rules; two missing records are equal.
template <class Record>
bool Same(const std::optional<Record>& a, const std::optional<Record>& b) {
    if (!a || !b) return !a && !b;
    return IsEqual(std::vector<Record>{*a}, std::vector<Record>{*b});
}

// Per id, in the current file's order and then the caller's new ones: the side that changed
// it since the read; the caller's version when both did.
template <class Record>
std::vector<Record> MergeRecords(const LSTKDATA& old, const LSTKDATA& mine, const LSTKDATA& current,
                                 bool& conflict) {
    std::vector<Record> merged;
    std::set<std::uint16_t> seen;
    for (const LSTKDATA* side : {&current, &mine}) {
        for (const Record& record : side->Records<Record>()) {
            if (!seen.insert(record.id).second) continue;
            const auto o = WithId(old.Records<Record>(), record.id);
            const auto m = WithId(mine.Records<Record>(), record.id);
            const auto c = WithId(current.Records<Record>(), record.id);
            const bool mineChanged = !Same(o, m), theirsChanged = !Same(o, c);
            if (mineChanged && theirsChanged && !Same(m, c)) conflict = true;
            if (const auto& taken = mineChanged ? m : c) merged.push_back(*taken);
        }
    }
    return merged;
}

}  // namespace

MyFaxMerge MergeMyFax(const LSTKDATA& old, const LSTKDATA& mine, const LSTKDATA& current) {
    MyFaxMerge result;
    result.merged.Records<tag_LSTK_MYFAX>() =
        MergeRecords<tag_LSTK_MYFAX>(old, mine, current, result.conflict);
    result.merged.Records<tag_LSTK_MYFAX_GROUP>() =
        MergeRecords<tag_LSTK_MYFAX_GROUP>(old, mine, current, result.conflict);
    return result;
}

}  // namespace Lstk
