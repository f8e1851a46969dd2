/*
 * Looks for the first reason a device would refuse a book and returns it as a message. Each of the
 * five device lists passes through refusedKind, which tests the record count, then each number's
 * range and uniqueness; group member counts are tested last, once all the lists have passed. The
 * first finding ends the check, so a book with several problems reports only one.
 */
#include "FWKCTVCommon/Controller/MRVDeviceBookCheck.h"

#include <set>

#include "FWKCTVCommon/Controller/MRVGroupCapacity.h"

namespace {

template <class Record>
std::optional<std::string> refusedKind(const std::vector<std::shared_ptr<Record>>& list,
                                       std::uint32_t limit, const char* kind) {
    // The count includes null entries, which the loop below skips. A list exactly at the limit
    // passes: with a limit of 200, 200 records pass and 201 are refused.
    if (list.size() > limit) {
        return std::to_string(list.size()) + " " + kind + " records; the device holds " +
               std::to_string(limit);
    }
    // The range comes from the record class and not from the limit, so a number above the limit is
    // accepted as long as it is within the range.
    const std::int32_t max = Record::classKind().maxNumber();
    std::set<std::int32_t> seen;
    for (const auto& record : list) {
        if (!record) continue;
        const std::int32_t number = record->number();
        if (number < 1 || number > max) {
            return std::string(kind) + " record with number " + std::to_string(number) +
                   "; the device numbers them 1 to " + std::to_string(max);
        }
        // insert reports false for a number already in the set, so numbers 1, 2, 2 are refused at
        // the third record.
        if (!seen.insert(number).second) {
            return std::string("two ") + kind + " records with number " + std::to_string(number);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> mrvDeviceRefusesBook(
    const comKorvalenNdLoomfieldScannerMRVRecordDatas& data) {
    if (auto r = refusedKind(data.deviceFaxAddrs(), data.faxLimit(), "fax")) return r;
    if (auto r = refusedKind(data.deviceFaxGroups(), data.faxGroupLimit(), "fax group")) return r;
    if (auto r = refusedKind(data.deviceEmailAddrs(), data.emailLimit(), "e-mail")) return r;
    if (auto r = refusedKind(data.deviceEmailGroups(), data.emailGroupLimit(), "e-mail group"))
        return r;
    if (auto r = refusedKind(data.deviceServerAddrs(), data.serverAddressLimit(), "server"))
        return r;
    return mrvOverfullDeviceGroup(data);
}
