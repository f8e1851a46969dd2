/*
 * Compares the linked members of each device group with the capacity constant of that kind's
 * record parser and words the first excess as a message.
 */
#include "FWKCTVCommon/Controller/MRVGroupCapacity.h"

#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup.h"
#include "FWKCTVCommon/Classes/PABParser/comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup.h"

namespace {

template <class Group>
std::optional<std::string> firstOverfull(const std::vector<std::shared_ptr<Group>>& groups,
                                         std::size_t capacity, const char* kind) {
    for (const auto& group : groups) {
        // Null groups are passed over, and a group exactly at capacity fits: with a capacity of
        // 10, 10 members pass and 11 are reported.
        if (!group || group->members().size() <= capacity) continue;
        return std::string(kind) + " group \"" + group->name().value_or("") + "\" (number " +
               std::to_string(group->number()) + ") has " +
               std::to_string(group->members().size()) + " members; the device holds " +
               std::to_string(capacity);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> mrvOverfullDeviceGroup(
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& data) {
    // E-mail groups are examined only when no fax group is overfull, so the message names a single
    // group.
    if (auto fax =
            firstOverfull(data.deviceFaxGroups(),
                          comKorvalenNdLoomfieldScannerMRVPABParseFaxGroup::kCapacity, "fax"))
        return fax;
    return firstOverfull(data.deviceEmailGroups(),
                         comKorvalenNdLoomfieldScannerMRVPABParseEmailGroup::kCapacity, "e-mail");
}
