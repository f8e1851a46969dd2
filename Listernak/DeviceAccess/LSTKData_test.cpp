// The record-set functions through the C interface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Listernak/DeviceAccess/testing/LstkRecords.h"
#include "Listernak/Listernak.h"

namespace {

// Lets unique_ptr free the record set through the C interface, also when a failed ASSERT leaves a
// test early.
struct DataDeleter {
    void operator()(LSTKDATA* data) const { LSTKData_Delete(data); }
};
using Data = std::unique_ptr<LSTKDATA, DataDeleter>;

Data NewData() {
    // Checked with EXPECT because the ASSERT macros return without a value and so cannot be used
    // in a function that returns one.
    Data data(LSTKData_Create());
    EXPECT_NE(data, nullptr);
    return data;
}

// Records whose every byte, padding included, tells them apart.
template <class Record>
std::vector<Record> Patterned(std::size_t count, unsigned seed = 0) {
    std::vector<Record> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Access through unsigned char reaches the padding as well, which the memcmp checks rely
        // on.
        auto* bytes = reinterpret_cast<unsigned char*>(&records[i]);
        // With seed 0, byte 2 of record 1 is 31 + 14 = 45; seed 5 makes it 50. The mask keeps the
        // low 8 bits of larger sums.
        for (std::size_t b = 0; b < sizeof(Record); ++b) bytes[b] = (i * 31 + b * 7 + seed) & 0xFF;
    }
    return records;
}

// The C functions of one record kind, so that one template can test them all. Initializers must
// follow the member order: add, count, at, limit.
template <class Record>
struct KindFunctions {
    uint32_t (*add)(LSTKDATA*, int32_t, const Record*);
    int32_t (*count)(const LSTKDATA*);
    uint32_t (*at)(const LSTKDATA*, int32_t, Record*);
    uint32_t (*limit)(LSTKDATA*, int32_t);
};

// Adding one more than the default limit takes the limit and reports the cut; every record
// comes back byte for byte.
template <class Record>
void ExpectDefaultLimit(const KindFunctions<Record>& f, int32_t defaultLimit) {
    const Data data = NewData();
    const auto records = Patterned<Record>(static_cast<std::size_t>(defaultLimit) + 1);
    // For a limit of 500, 501 records are offered to an empty array: 500 are taken, and 500 < 501
    // yields the status for records left out.
    EXPECT_EQ(f.add(data.get(), defaultLimit + 1, records.data()), 0x20000002u);
    // ASSERT, because the loop below reads up to this count.
    ASSERT_EQ(f.count(data.get()), defaultLimit);
    for (int32_t i = 0; i < defaultLimit; ++i) {
        Record out{};
        ASSERT_EQ(f.at(data.get(), i, &out), 0u);
        EXPECT_EQ(std::memcmp(&out, &records[static_cast<std::size_t>(i)], sizeof out), 0) << i;
    }
    // Filled with a pattern instead of zeros, so that a failed read which cleared or overwrote the
    // output would be noticed.
    Record untouched = Patterned<Record>(1, 99)[0];
    const Record before = untouched;
    // An index equal to the count is the first one out of range; -1 covers the other side.
    EXPECT_EQ(f.at(data.get(), defaultLimit, &untouched), 0x20000005u);
    EXPECT_EQ(f.at(data.get(), -1, &untouched), 0x20000005u);
    EXPECT_EQ(std::memcmp(&untouched, &before, sizeof before), 0);
    // With a valid index and no output the call still succeeds, so it can serve to ask whether a
    // record exists.
    EXPECT_EQ(f.at(data.get(), 0, nullptr), 0u);
    // The NULL record set, whatever the other arguments.
    EXPECT_EQ(f.add(nullptr, 1, records.data()), 0x2000000au);
    // The index is bad as well, and on a real set would give 0x20000005. The missing set takes
    // precedence.
    EXPECT_EQ(f.at(nullptr, -1, &untouched), 0x2000000au);
    EXPECT_EQ(f.limit(nullptr, 5), 0x2000000au);
    // This function returns no status, so a missing set reads as an empty one.
    EXPECT_EQ(f.count(nullptr), 0);
}

// The numbers repeat the defaults in RecordTraits and must change with them. The count and limit
// functions have no record type in their signatures, so one of the wrong kind would compile here
// and show only when the test runs.
TEST(LSTKData, DefaultLimitsOfTheNineKinds) {
    ExpectDefaultLimit<tag_LSTK_MYFAX>({LSTKData_Add_MyFax, LSTKData_GetCount_MyFax,
                                        LSTKData_GetAt_MyFax, LSTKData_SetLimit_MyFax},
                                       500);
    ExpectDefaultLimit<tag_LSTK_MYFAX_GROUP>(
        {LSTKData_Add_MyFaxGroup, LSTKData_GetCount_MyFaxGroup, LSTKData_GetAt_MyFaxGroup,
         LSTKData_SetLimit_MyFaxGroup},
        500);
    ExpectDefaultLimit<tag_LSTK_FAX>(
        {LSTKData_Add_Fax, LSTKData_GetCount_Fax, LSTKData_GetAt_Fax, LSTKData_SetLimit_Fax}, 200);
    ExpectDefaultLimit<tag_LSTK_FAX_GROUP>({LSTKData_Add_FaxGroup, LSTKData_GetCount_FaxGroup,
                                            LSTKData_GetAt_FaxGroup, LSTKData_SetLimit_FaxGroup},
                                           6);
    ExpectDefaultLimit<tag_LSTK_EMAIL>({LSTKData_Add_EMail, LSTKData_GetCount_EMail,
                                        LSTKData_GetAt_EMail, LSTKData_SetLimit_EMail},
                                       100);
    ExpectDefaultLimit<tag_LSTK_EMAIL_GROUP>(
        {LSTKData_Add_EMailGroup, LSTKData_GetCount_EMailGroup, LSTKData_GetAt_EMailGroup,
         LSTKData_SetLimit_EMailGroup},
        10);
    ExpectDefaultLimit<tag_LSTK_SERVERADDRESS>(
        {LSTKData_Add_ServerAddress, LSTKData_GetCount_ServerAddress, LSTKData_GetAt_ServerAddress,
         LSTKData_SetLimit_ServerAddress},
        32);
    ExpectDefaultLimit<tag_LSTK_EMAIL_SUBJECT>(
        {LSTKData_Add_EMailSubject, LSTKData_GetCount_EMailSubject, LSTKData_GetAt_EMailSubject,
         LSTKData_SetLimit_EMailSubject},
        1);
    ExpectDefaultLimit<tag_LSTK_EMAIL_BODY>({LSTKData_Add_EMailBody, LSTKData_GetCount_EMailBody,
                                             LSTKData_GetAt_EMailBody, LSTKData_SetLimit_EMailBody},
                                            1);
}

TEST(LSTKData, TheAddRule) {
    const auto fax = Patterned<tag_LSTK_FAX>(10);
    // Row "one of three fits": 4 held under a limit of 5 leave room for min(1, 3) = 1, and 5 < 4 +
    // 3 reports the cut. With 10 held and the limit lowered to 5, even zero records report it, as
    // 5 < 10 + 0, and the held ones stay. A negative count or missing records give another status
    // and add nothing.
    const struct {
        const char* name;
        int32_t held;   // records added first, under the default limit
        int32_t limit;  // then set (0 keeps the default of 200)
        int32_t count;  // then added
        const tag_LSTK_FAX* records;
        uint32_t status;
        int32_t countAfter;
    } cases[] = {
        {"room for all", 3, 0, 2, fax.data(), 0, 5},
        {"exactly full", 0, 4, 4, fax.data(), 0, 4},
        {"one of three fits", 4, 5, 3, fax.data(), 0x20000002, 5},
        {"nothing into a full array", 5, 5, 0, nullptr, 0, 5},
        {"lowered below the held: zero records", 10, 5, 0, nullptr, 0x20000002, 10},
        {"lowered below the held: one record", 10, 5, 1, fax.data(), 0x20000002, 10},
        {"negative limit", 0, -1, 2, fax.data(), 0x20000002, 0},
        {"negative count", 2, 0, -1, fax.data(), 0x20000006, 2},
        {"no records for a count", 2, 0, 1, nullptr, 0x20000006, 2},
    };
    for (const auto& c : cases) {
        const Data data = NewData();
        // The held counts stay far below the default limit of 200, so this step must succeed in
        // each row.
        ASSERT_EQ(LSTKData_Add_Fax(data.get(), c.held, fax.data()), 0u) << c.name;
        if (c.limit != 0) {
            EXPECT_EQ(LSTKData_SetLimit_Fax(data.get(), c.limit), 0u);
        }
        EXPECT_EQ(LSTKData_Add_Fax(data.get(), c.count, c.records), c.status) << c.name;
        EXPECT_EQ(LSTKData_GetCount_Fax(data.get()), c.countAfter) << c.name;
        // Appended records follow the held ones in their order.
        for (int32_t i = c.held; i < c.countAfter; ++i) {
            // Reached only in rows that append something; where the final count equals the held
            // one, the loop is empty.
            tag_LSTK_FAX out{};
            ASSERT_EQ(LSTKData_GetAt_Fax(data.get(), i, &out), 0u);
            // The second Add starts again at the first source record: with 4 held, index 4 must
            // equal fax[0].
            EXPECT_EQ(std::memcmp(&out, &fax[static_cast<std::size_t>(i - c.held)], sizeof out), 0)
                << c.name;
        }
    }
}

TEST(LSTKData, AlmostFullPCFaxEntriesAndSubjects) {
    const Data data = NewData();
    const auto entries = Patterned<tag_LSTK_MYFAX>(499);
    ASSERT_EQ(LSTKData_Add_MyFax(data.get(), 499, entries.data()), 0u);
    // Another seed, so that the first of these differs from the first held entry. One place is
    // left, so it lands at index 499 and the other two are dropped: 500 < 499 + 3.
    const auto more = Patterned<tag_LSTK_MYFAX>(3, 5);
    EXPECT_EQ(LSTKData_Add_MyFax(data.get(), 3, more.data()), 0x20000002u);
    EXPECT_EQ(LSTKData_GetCount_MyFax(data.get()), 500);
    tag_LSTK_MYFAX last{};
    ASSERT_EQ(LSTKData_GetAt_MyFax(data.get(), 499, &last), 0u);
    EXPECT_EQ(std::memcmp(&last, &more[0], sizeof last), 0);

    // No record is held yet, so index 0 is out of range even without an output. After the Add
    // below, the same call succeeds.
    EXPECT_EQ(LSTKData_GetAt_EMailSubject(data.get(), 0, nullptr), 0x20000005u);
    tag_LSTK_EMAIL_SUBJECT subject{};
    lstktest::SetText(subject.subject, u"Scan from RK730");
    ASSERT_EQ(LSTKData_Add_EMailSubject(data.get(), 1, &subject), 0u);
    EXPECT_EQ(LSTKData_GetAt_EMailSubject(data.get(), 0, nullptr), 0u);
    // Deleting no set must simply return; there is no result to check.
    LSTKData_Delete(nullptr);
}

}  // namespace
