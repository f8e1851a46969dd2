// The record set behind the LSTKDATA handle: nine limits and nine record arrays, one per kind,
// and the Add rule every reader that honours limits appends through.
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "Listernak/Listernak.h"

namespace Lstk {

// The kinds in the order of the limits and arrays.
enum RecordKind : int {
    kMyFax,
    kMyFaxGroup,
    kFax,
    kFaxGroup,
    kEMail,
    kEMailGroup,
    kServerAddress,
    kEMailSubject,
    kEMailBody,
    kRecordKindCount
};

template <class Record>
struct RecordTraits;
#define LSTK_RECORD_TRAITS(Record, recordKind, defaultLimit)        \
    template <>                                                     \
    struct RecordTraits<Record> {                                   \
        static constexpr RecordKind kKind = recordKind;             \
        static constexpr std::int32_t kDefaultLimit = defaultLimit; \
    }
LSTK_RECORD_TRAITS(tag_LSTK_MYFAX, kMyFax, 500);
LSTK_RECORD_TRAITS(tag_LSTK_MYFAX_GROUP, kMyFaxGroup, 500);
LSTK_RECORD_TRAITS(tag_LSTK_FAX, kFax, 200);
LSTK_RECORD_TRAITS(tag_LSTK_FAX_GROUP, kFaxGroup, 6);
LSTK_RECORD_TRAITS(tag_LSTK_EMAIL, kEMail, 100);
LSTK_RECORD_TRAITS(tag_LSTK_EMAIL_GROUP, kEMailGroup, 10);
LSTK_RECORD_TRAITS(tag_LSTK_SERVERADDRESS, kServerAddress, 32);
LSTK_RECORD_TRAITS(tag_LSTK_EMAIL_SUBJECT, kEMailSubject, 1);
LSTK_RECORD_TRAITS(tag_LSTK_EMAIL_BODY, kEMailBody, 1);
#undef LSTK_RECORD_TRAITS

// The Add rule: appends as many of the count records as the limit leaves room for (none when
// the room is zero or negative), unchecked and in order; LSTKERR_LIMIT_OVER when any were left
// out. Out of memory throws std::bad_alloc; the records appended before it stay.
template <class Record>
std::uint32_t AddRecords(std::vector<Record>& array, std::int32_t limit, std::int32_t count,
                         const Record* records) {
    const std::int64_t held = static_cast<std::int64_t>(array.size());
    const std::int64_t taken = std::min<std::int64_t>(std::int64_t{limit} - held, count);
    for (std::int64_t i = 0; i < taken; ++i) array.push_back(records[i]);
    return std::int64_t{limit} < held + count ? LSTKERR_LIMIT_OVER : LSTKERR_NOERR;
}

}  // namespace Lstk

struct LSTKDATA {
    std::int32_t limits[Lstk::kRecordKindCount] = {
        Lstk::RecordTraits<tag_LSTK_MYFAX>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_MYFAX_GROUP>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_FAX>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_FAX_GROUP>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_EMAIL>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_EMAIL_GROUP>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_SERVERADDRESS>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_EMAIL_SUBJECT>::kDefaultLimit,
        Lstk::RecordTraits<tag_LSTK_EMAIL_BODY>::kDefaultLimit,
    };
    std::tuple<std::vector<tag_LSTK_MYFAX>, std::vector<tag_LSTK_MYFAX_GROUP>,
               std::vector<tag_LSTK_FAX>, std::vector<tag_LSTK_FAX_GROUP>,
               std::vector<tag_LSTK_EMAIL>, std::vector<tag_LSTK_EMAIL_GROUP>,
               std::vector<tag_LSTK_SERVERADDRESS>, std::vector<tag_LSTK_EMAIL_SUBJECT>,
               std::vector<tag_LSTK_EMAIL_BODY>>
        arrays;

    template <class Record>
    std::vector<Record>& Records() {
        return std::get<Lstk::RecordTraits<Record>::kKind>(arrays);
    }
    template <class Record>
    const std::vector<Record>& Records() const {
        return std::get<Lstk::RecordTraits<Record>::kKind>(arrays);
    }
    template <class Record>
    std::int32_t& Limit() {
        return limits[Lstk::RecordTraits<Record>::kKind];
    }
    // Appends under this kind's limit (the Add rule).
    template <class Record>
    std::uint32_t Add(std::int32_t count, const Record* records) {
        return Lstk::AddRecords(Records<Record>(), Limit<Record>(), count, records);
    }
};
