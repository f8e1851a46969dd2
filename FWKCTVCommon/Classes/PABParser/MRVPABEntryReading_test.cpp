/*
 * Feeds raw reply bytes to unpackEntries and checks status, counter and number of entries
 * together. The table covers whole records, padding, cut records and groups whose count does not
 * fit, and a separate test looks at the fields of a cut fax.
 */
#include "FWKCTVCommon/Classes/PABParser/MRVPABEntryReading.h"

#include <gtest/gtest.h>

#include "FWKCTVCommon/Classes/PABParser/testing/MRVPABFixtures.h"

namespace {

using namespace mrv_pab_testing;
using Bytes = std::vector<std::uint8_t>;

// Padding is appended once, after the last copy: two 90-byte faxes with a padding of 4 make 184
// bytes.
Bytes repeat(const Bytes& record, int times, std::size_t padding) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), record.begin(), record.end());
    out.resize(out.size() + padding, 0);
    return out;
}

struct EntryBytes {
    const char* what;
    std::int32_t infoID;
    Bytes data;
    std::uint32_t status;
    std::uint32_t count;
};

class EntryRead : public testing::TestWithParam<EntryBytes> {};

TEST_P(EntryRead, CountsTheRecordsTheBytesHold) {
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries out;
    std::uint32_t count = 0;
    EXPECT_EQ(mrv_pab::unpackEntries(GetParam().infoID, GetParam().data, out, count),
              GetParam().status)
        << GetParam().what;
    // The counter and the list both start empty here, so they must agree; the lock case expects 3
    // for a single record.
    EXPECT_EQ(count, GetParam().count) << GetParam().what;
    EXPECT_EQ(out.size(), GetParam().count) << GetParam().what;
}

// Byte 3 is the low byte of the member count. A count of 11 in 60 bytes has all its members but
// exceeds the capacity of 10, while a count of 3 in 42 bytes is 2 bytes short of the 44 it needs.
Bytes groupWithCount(std::uint8_t count, std::size_t size) {
    Bytes group = fixture("email_group3.bin");
    group[3] = count;
    group.resize(size, 0);
    return group;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, EntryRead,
    testing::Values(
        EntryBytes{"two faxes and padding", 3, repeat(fixture("fax_name40.bin"), 2, 4), 0, 2},
        EntryBytes{"one fax", 3, fixture("fax_name40.bin"), 0, 1},
        EntryBytes{"40 bytes of a fax", 3,
                   [] {
                       Bytes fax = fixture("fax_name40.bin");
                       fax.resize(40);
                       return fax;
                   }(),
                   0, 1},
        EntryBytes{"e-mail group and padding", 1, repeat(fixture("email_group3.bin"), 1, 4), 0, 1},
        EntryBytes{"group above capacity", 1, groupWithCount(11, 60), 0x20000001, 0},
        EntryBytes{"group past the bytes", 1, groupWithCount(3, 42), 0x20000001, 0},
        EntryBytes{"lock information", 7, fixture("lock.bin"), 0, 3},
        EntryBytes{"subject", 5, fixture("subject_zero_first.bin"), 0, 1},
        EntryBytes{"unknown info id", 8, Bytes(4, 0), 0x20000006, 0}));

// The first 36 bytes contain the complete 32-byte name field, so the name survives while the
// number behind it is lost.
TEST(EntryRead, PartialFaxReadsMissingBytesAsZero) {
    const Bytes record = fixture("fax_name40.bin");
    comKorvalenNdLoomfieldScannerMRVAddressBookPAB::Entries out;
    std::uint32_t count = 0;
    ASSERT_EQ(
        mrv_pab::unpackEntries(3, std::span<const std::uint8_t>(record).first(36), out, count), 0u);
    EXPECT_EQ(out[0].record->name(), std::string(32, 'N'));
    EXPECT_EQ(out[0].record->faxNumber(), "");
}

}  // namespace
