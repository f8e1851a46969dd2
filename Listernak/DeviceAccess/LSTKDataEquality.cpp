/*
 * Compares arrays of device records field by field. The exported template walks two vectors of
 * equal size in step and gives each pair to the RecordEqual overload for its type, which joins its
 * field checks with && so that the first difference ends the work. Text fields are compared by
 * units first and reach Core Foundation only when the units differ, while group members are sorted
 * in local copies. No state is kept between calls.
 */
#include "Listernak/DeviceAccess/LSTKDataEquality.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "Listernak/Common/MacUtilities/CFWrappers.h"

namespace Lstk {
namespace {

constexpr const char* kThrowSourceName = "DeviceAccess/LSTKDataEquality";

// The units before the terminator, never past the array.
template <std::size_t N>
CFIndex TextLength(const UniChar (&text)[N]) {
    // Without a terminator std::find gives text + N, so the length is N.
    return std::find(text, text + N, UniChar{0}) - text;
}

// A new string of the units (caller owns).
CFStringRef NewString(const UniChar* units, CFIndex length) {
    const CFStringRef string = CFStringCreateWithCharacters(nullptr, units, length);
    // Thrown before any owner holds the string, which is fine as there is nothing to release.
    if (string == nullptr) THROW_ERROR_CODE(-108);
    return string;
}

template <std::size_t N>
bool UnitsEqual(const UniChar (&a)[N], const UniChar (&b)[N]) {
    const CFIndex length = TextLength(a);
    // The length test comes first: "An" against "Ann" fails as 2 against 3 instead of matching as
    // a prefix. Units behind the terminators play no part.
    return length == TextLength(b) && std::equal(a, a + length, b);
}

template <std::size_t N>
bool TextEqual(const UniChar (&a)[N], const UniChar (&b)[N]) {
    // The same units compare equal under any collation.
    if (UnitsEqual(a, b)) return true;
    const CFIndex lengthA = TextLength(a);
    const CFIndex lengthB = TextLength(b);
    // Each string gets its owner at once, so a throw while making the second one unwinds through
    // the first.
    const MacUtilities::AutoCFString x(NewString(a, lengthA));
    const MacUtilities::AutoCFString y(NewString(b, lengthB));
    return CFStringCompare(x, y, kCFCompareLocalized) == kCFCompareEqualTo;
}

// A caller may hand in a count above the capacity: at most the capacity is read.
template <std::size_t N>
bool MembersEqual(std::uint16_t countA, const std::uint16_t (&a)[N], std::uint16_t countB,
                  const std::uint16_t (&b)[N]) {
    // The counts are compared as given, before the cut to the capacity. With N = 30, counts of 80
    // and 30 are unequal even if all 30 ids agree.
    if (countA != countB) return false;
    const std::size_t count = std::min<std::size_t>(countA, N);
    // Left uninitialized: only the first count elements are written, sorted and read.
    std::array<std::uint16_t, N> x;
    std::array<std::uint16_t, N> y;
    std::copy_n(a, count, x.begin());
    std::copy_n(b, count, y.begin());
    // Sorting copies keeps the records' own order intact. {3, 1, 3} and {3, 3, 1} both become {1,
    // 3, 3}, but {1, 1, 3} still differs, so repeats matter.
    std::sort(x.begin(), x.begin() + count);
    std::sort(y.begin(), y.begin() + count);
    return std::equal(x.begin(), x.begin() + count, y.begin());
}

bool RecordEqual(const tag_LSTK_MYFAX& a, const tag_LSTK_MYFAX& b) {
    // The id stands first, so records with different ids never cost a string creation.
    return a.id == b.id && TextEqual(a.name, b.name) && TextEqual(a.faxNumber, b.faxNumber) &&
           TextEqual(a.company, b.company) && TextEqual(a.note, b.note) &&
           a.timestamp == b.timestamp && TextEqual(a.reserved, b.reserved);
}

bool RecordEqual(const tag_LSTK_MYFAX_GROUP& a, const tag_LSTK_MYFAX_GROUP& b) {
    return a.id == b.id && TextEqual(a.name, b.name) &&
           MembersEqual(a.memberCount, a.memberIds, b.memberCount, b.memberIds) &&
           a.timestamp == b.timestamp;
}

bool RecordEqual(const tag_LSTK_FAX& a, const tag_LSTK_FAX& b) {
    return a.id == b.id && TextEqual(a.name, b.name) && TextEqual(a.faxNumber, b.faxNumber);
}

bool RecordEqual(const tag_LSTK_FAX_GROUP& a, const tag_LSTK_FAX_GROUP& b) {
    return a.id == b.id && TextEqual(a.name, b.name) &&
           MembersEqual(a.memberCount, a.memberIds, b.memberCount, b.memberIds);
}

bool RecordEqual(const tag_LSTK_EMAIL& a, const tag_LSTK_EMAIL& b) {
    return a.id == b.id && TextEqual(a.name, b.name) && TextEqual(a.address, b.address);
}

bool RecordEqual(const tag_LSTK_EMAIL_GROUP& a, const tag_LSTK_EMAIL_GROUP& b) {
    return a.id == b.id && TextEqual(a.name, b.name) &&
           MembersEqual(a.memberCount, a.memberIds, b.memberCount, b.memberIds);
}

// The password is compared unit by unit, so that no copy of it goes into a runtime string.
bool RecordEqual(const tag_LSTK_SERVERADDRESS& a, const tag_LSTK_SERVERADDRESS& b) {
    return a.id == b.id && TextEqual(a.name, b.name) && TextEqual(a.address, b.address) &&
           a.type == b.type && a.port == b.port && TextEqual(a.loginName, b.loginName) &&
           UnitsEqual(a.password, b.password) && TextEqual(a.pathName, b.pathName) &&
           TextEqual(a.shareName, b.shareName);
}

}  // namespace

template <class Record>
bool IsEqual(const std::vector<Record>& a, const std::vector<Record>& b) {
    // The sizes must be compared first, because this form of std::equal reads as many elements
    // from b as a holds.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const Record& x, const Record& y) { return RecordEqual(x, y); });
}

// The template body is visible only in this file, so callers link against these instantiations.
// Another record type needs a line here and a RecordEqual overload declared above the template.
template bool IsEqual(const std::vector<tag_LSTK_MYFAX>&, const std::vector<tag_LSTK_MYFAX>&);
template bool IsEqual(const std::vector<tag_LSTK_MYFAX_GROUP>&,
                      const std::vector<tag_LSTK_MYFAX_GROUP>&);
template bool IsEqual(const std::vector<tag_LSTK_FAX>&, const std::vector<tag_LSTK_FAX>&);
template bool IsEqual(const std::vector<tag_LSTK_FAX_GROUP>&,
                      const std::vector<tag_LSTK_FAX_GROUP>&);
template bool IsEqual(const std::vector<tag_LSTK_EMAIL>&, const std::vector<tag_LSTK_EMAIL>&);
template bool IsEqual(const std::vector<tag_LSTK_EMAIL_GROUP>&,
                      const std::vector<tag_LSTK_EMAIL_GROUP>&);
template bool IsEqual(const std::vector<tag_LSTK_SERVERADDRESS>&,
                      const std::vector<tag_LSTK_SERVERADDRESS>&);

// The ids are not looked at, so entries with different ids can match.
bool SameNameAndFaxNumber(const tag_LSTK_MYFAX& a, const tag_LSTK_MYFAX& b) {
    return TextEqual(a.name, b.name) && TextEqual(a.faxNumber, b.faxNumber);
}

}  // namespace Lstk
