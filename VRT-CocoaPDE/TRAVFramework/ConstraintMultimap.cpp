#include "VRT-CocoaPDE/TRAVFramework/ConstraintMultimap.h"

#include <new>

namespace trav {

ConstraintMultimap::ConstraintMultimap(std::size_t bucketHint)
    : buckets_(bucketHint == 0 ? 1 : bucketHint, kNone) {}

void ConstraintMultimap::insert(std::string_view key, x_constraints value) {
    if (nodes_.size() >= kNone - 1) throw std::bad_alloc();
    // Chains stay short: grow once the table holds twice as many pairs as buckets.
    if (nodes_.size() + 1 > 2 * buckets_.size()) rehash(2 * buckets_.size() + 1);
    const std::uint64_t h = constraintHash{}(key);
    std::uint32_t& head = buckets_[h % buckets_.size()];
    nodes_.push_back(Node{std::string(key), h, value, head});
    head = static_cast<std::uint32_t>(nodes_.size() - 1);
}

void ConstraintMultimap::clear() {
    nodes_.clear();
    buckets_.assign(buckets_.size(), kNone);
}

void ConstraintMultimap::rehash(std::size_t bucketCount) {
    std::vector<std::uint32_t> buckets(bucketCount, kNone);
    // Relinking in insertion order keeps each chain newest first, as insert() does.
    for (std::uint32_t at = 0; at < nodes_.size(); ++at) {
        std::uint32_t& head = buckets[nodes_[at].hash % bucketCount];
        nodes_[at].next = head;
        head = at;
    }
    buckets_.swap(buckets);
}

}  // namespace trav
