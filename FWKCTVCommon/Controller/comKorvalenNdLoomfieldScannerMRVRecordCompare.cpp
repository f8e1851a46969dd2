/*
 * Answers whether two record lists hold the same data, whatever order the records stand in. The
 * list methods hand listsEqual a lambda that judges one pair; it checks the counts, sorts both
 * sides by number and stops at the first pair that differs. Each lambda starts with number and
 * name and then adds what its record type needs, with sameMembers covering the groups. Nothing
 * here keeps state or changes a record. Argument order matters where timestamps are compared,
 * because dateCompare_withDate treats its two sides differently.
 */
#include "FWKCTVCommon/Controller/comKorvalenNdLoomfieldScannerMRVRecordCompare.h"

#include <algorithm>

#include "Common/MRVSecureWipe.h"
#include "FWKCTVCommon/Classes/Utilities/comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine.h"
#include "platform/text/Text.h"

using Compare = comKorvalenNdLoomfieldScannerMRVRecordCompare;
using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

// Sorts raw pointers, so the list keeps its own order and no record is copied. The pointers are
// borrowed: the list must outlive the result.
template <class T>
std::vector<const T*> sortedByNumber(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<const T*> sorted;
    sorted.reserve(list.size());
    for (const auto& record : list) sorted.push_back(record.get());
    // Stable, so records that share a number keep their list order and are later paired by
    // position.
    std::stable_sort(sorted.begin(), sorted.end(), [](const T* a, const T* b) {
        // Null entries go last and rank as equal among themselves, which gives the sort a
        // consistent order and keeps number() off a null pointer.
        if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
        return a->number() < b->number();
    });
    return sorted;
}

// Same count, then pairwise after sorting by number; a missing record differs.
template <class T, class Equal>
bool listsEqual(const std::vector<std::shared_ptr<T>>& a, const std::vector<std::shared_ptr<T>>& b,
                Equal equal) {
    // The loop below indexes right by the size of left, so the counts must match first. Two empty
    // lists come out equal.
    if (a.size() != b.size()) return false;
    const auto left = sortedByNumber(a);
    const auto right = sortedByNumber(b);
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Null on both sides also counts as different, so a list with an empty slot does not even
        // equal itself.
        if (left[i] == nullptr || right[i] == nullptr || !equal(*left[i], *right[i])) return false;
    }
    return true;
}

// Sorting only lines up positions, so the numbers still have to be compared: lists numbered 1, 2
// and 1, 3 pair 2 with 3, and the difference shows here.
bool sameNumberAndName(const Compare& c, const Record& a, const Record& b) {
    return c.integerCompare_withInt(a.number(), b.number()) &&
           c.stringCompare_withString(a.name(), b.name());
}

// Member count, then the member numbers pairwise in number order.
bool sameMembers(const comKorvalenNdLoomfieldScannerMRVGroupRecord& a,
                 const comKorvalenNdLoomfieldScannerMRVGroupRecord& b) {
    const auto left = a.sortedMembersByNumber();
    const auto right = b.sortedMembersByNumber();
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Only the numbers count: a member that was renamed but kept its number leaves the groups
        // equal.
        if (!left[i] || !right[i] || left[i]->number() != right[i]->number()) return false;
    }
    return true;
}

// Hands the caller a plain-text copy, or an empty string when the conversion yields no text.
std::string decryptedPassword(const Record& record) {
    return comKorvalenNdLoomfieldScannerMRVAddressUtilitiesDefine::stringWithEncryptedData(
               record.password())
        .value_or(std::string());
}

}  // namespace

bool Compare::stringCompare_withString(const std::optional<std::string>& a,
                                       const std::optional<std::string>& b) const {
    // The views borrow the text of a and b, so comparing needs no copy, and a missing text becomes
    // a view of length zero.
    const std::string_view left = a ? std::string_view(*a) : std::string_view();
    const std::string_view right = b ? std::string_view(*b) : std::string_view();
    return left == right;
}

bool Compare::dateCompare_withDate(const std::optional<platform::text::Date>& a,
                                   const std::optional<platform::text::Date>& b) const {
    // Only the first side is excused: none against 5 is equal, 5 against none is not. Swapping the
    // arguments can therefore change the answer.
    if (!a) return true;
    return b && *a == *b;
}

bool Compare::faxCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>& a,
    const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress>& b) const {
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        return sameNumberAndName(*this, x, y) && boolCompare_withBool(x.getFlag(), y.getFlag()) &&
               stringCompare_withString(x.faxNumber(), y.faxNumber());
    });
}

bool Compare::emailCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>& a,
    const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailAddress>& b) const {
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        return sameNumberAndName(*this, x, y) &&
               stringCompare_withString(x.mailAddress(), y.mailAddress());
    });
}

bool Compare::faxGroupCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>& a,
    const List<comKorvalenNdLoomfieldScannerMRVDeviceFaxGroup>& b) const {
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        return sameNumberAndName(*this, x, y) && sameMembers(x, y);
    });
}

bool Compare::emailGroupCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>& a,
    const List<comKorvalenNdLoomfieldScannerMRVDeviceEmailGroup>& b) const {
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        return sameNumberAndName(*this, x, y) && sameMembers(x, y);
    });
}

bool Compare::serverCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>& a,
    const List<comKorvalenNdLoomfieldScannerMRVDeviceServerAddress>& b) const {
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        if (!sameNumberAndName(*this, x, y) || !stringCompare_withString(x.server(), y.server()) ||
            !integerCompare_withInt(x.serverType(), y.serverType()) ||
            !integerCompare_withInt(x.port(), y.port()) ||
            !stringCompare_withString(x.user(), y.user())) {
            return false;
        }
        // Reached only when all the other fields match, so a differing port, for example, is
        // settled without decrypting anything.
        std::string left = decryptedPassword(x);
        std::string right = decryptedPassword(y);
        const bool equal = stringCompare_withString(left, right);
        mfp::secureWipe(left.data(), left.size());
        mfp::secureWipe(right.data(), right.size());
        return equal;
    });
}

bool Compare::contactCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>& a,
    const List<comKorvalenNdLoomfieldScannerMRVDeviceContactAddress>& b) const {
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        return sameNumberAndName(*this, x, y) &&
               stringCompare_withString(x.indexKey(), y.indexKey()) &&
               boolCompare_withBool(x.isFavorite(), y.isFavorite()) &&
               stringCompare_withString(x.faxNumber(), y.faxNumber()) &&
               stringCompare_withString(x.mailAddress(), y.mailAddress());
    });
}

bool Compare::myFaxCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>& a,
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxAddress>& b) const {
    // Records from a go in as the first side, so an unstamped record in a matches a stamped one in
    // b, but not the other way round.
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        return sameNumberAndName(*this, x, y) &&
               stringCompare_withString(x.faxNumber(), y.faxNumber()) &&
               stringCompare_withString(x.company(), y.company()) &&
               stringCompare_withString(x.memo(), y.memo()) &&
               dateCompare_withDate(x.timestamp(), y.timestamp());
    });
}

bool Compare::myFaxGroupCompare_withRecords(
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>& a,
    const List<comKorvalenNdLoomfieldScannerMRVMyFaxGroup>& b) const {
    return listsEqual(a, b, [this](const auto& x, const auto& y) {
        // The member counts come first, so groups of different size are settled before any members
        // are sorted.
        return sameNumberAndName(*this, x, y) && x.members().size() == y.members().size() &&
               dateCompare_withDate(x.timestamp(), y.timestamp()) && sameMembers(x, y);
    });
}

std::optional<std::string> StringFromUTF8Data(std::span<const std::uint8_t> data) {
    if (data.empty()) return std::nullopt;
    std::string text(data.begin(), data.end());
    // The data is taken whole or not at all: one bad sequence rejects it, and no valid beginning
    // is returned.
    if (!platform::text::isValidUtf8(text)) return std::nullopt;
    return text;
}
