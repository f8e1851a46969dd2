#include "FWKCTVCommon/Model/MRVRecordSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress.h"

namespace {

using Pointer = MRVRecordSet::Pointer;

// The set as a plain list searched from the front: the order and answers the set must keep
// whatever its size.
struct ListModel {
    std::vector<Pointer> items;
    bool contains(const MRVRecordSet::Record* r) const {
        return std::any_of(items.begin(), items.end(),
                           [r](const Pointer& p) { return p.get() == r; });
    }
    bool insert(const Pointer& r) {
        if (!r || contains(r.get())) return false;
        items.push_back(r);
        return true;
    }
    bool erase(const MRVRecordSet::Record* r) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [r](const Pointer& p) { return p.get() == r; });
        if (it == items.end()) return false;
        items.erase(it);
        return true;
    }
};

std::vector<Pointer> pool(std::size_t count) {
    std::vector<Pointer> records;
    for (std::size_t i = 0; i < count; ++i) {
        auto r = comKorvalenNdLoomfieldScannerMRVDeviceFaxAddress::create();
        r->setNumber(static_cast<std::int32_t>(i + 1));
        records.push_back(r);
    }
    return records;
}

// Inserts, repeats, erases and lookups that take the set across its indexing size many times
// in both directions, each answer and the order after each step checked against the list.
TEST(MRVRecordSetTest, KeepsJoinOrderAndAnswersAcrossEverySize) {
    const auto records = pool(120);
    std::mt19937 random(117);
    MRVRecordSet set;
    ListModel model;
    for (int step = 0; step < 20000; ++step) {
        // Phases of growing and shrinking so that sizes 0..120 are all passed through.
        const bool growing = (step / 1500) % 2 == 0;
        const Pointer& r = records[random() % records.size()];
        const unsigned op = random() % 10;
        if (op < (growing ? 7u : 3u)) {
            ASSERT_EQ(set.insert(r), model.insert(r)) << step;
        } else if (op < 9) {
            ASSERT_EQ(set.erase(r.get()), model.erase(r.get())) << step;
        } else if (random() % 50 == 0) {
            set.clear();
            model.items.clear();
        }
        ASSERT_EQ(set.records(), model.items) << step;
        const Pointer& probe = records[random() % records.size()];
        ASSERT_EQ(set.contains(probe.get()), model.contains(probe.get())) << step;
    }
    EXPECT_FALSE(set.insert(nullptr));
}

TEST(MRVRecordSetTest, CopiesAndComparisonsOfLargeSets) {
    const auto records = pool(3000);
    MRVRecordSet forward, backward;
    for (const Pointer& r : records) forward.insert(r);
    for (auto it = records.rbegin(); it != records.rend(); ++it) backward.insert(*it);
    for (const Pointer& r : records) EXPECT_FALSE(forward.insert(r));
    EXPECT_EQ(forward.records(), records);
    EXPECT_TRUE(forward.sameRecords(backward));

    MRVRecordSet copy = forward;
    ASSERT_TRUE(copy.erase(records[0].get()));
    EXPECT_FALSE(copy.contains(records[0].get()));
    EXPECT_TRUE(forward.contains(records[0].get()));
    EXPECT_FALSE(copy.sameRecords(forward));
    ASSERT_TRUE(copy.insert(records[0]));
    EXPECT_EQ(copy.records().back(), records[0]);
    EXPECT_TRUE(copy.sameRecords(forward));

    const auto stranger = pool(1);
    EXPECT_FALSE(forward.contains(stranger[0].get()));
    EXPECT_FALSE(forward.erase(stranger[0].get()));
}

}  // namespace
