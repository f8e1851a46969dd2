// The member set of a group: each record at most once, by identity, in the order it joined, so
// that archives, detail texts and tests come out the same every time. A large set also keeps
// its records in a hash index, so that linking a group of n members costs n steps, not n².
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

class comKorvalenNdLoomfieldScannerMRVAddressRecord;

class MRVRecordSet {
public:
    using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;
    using Pointer = std::shared_ptr<Record>;

    MRVRecordSet() = default;
    MRVRecordSet(std::initializer_list<Pointer> records) {
        for (const Pointer& r : records) insert(r);
    }

    bool contains(const Record* record) const {
        if (indexed()) return index_.contains(record);
        return std::any_of(items_.begin(), items_.end(),
                           [record](const Pointer& p) { return p.get() == record; });
    }
    // False for a null record or one already in the set.
    bool insert(Pointer record) {
        if (!record || contains(record.get())) return false;
        const bool wasIndexed = indexed();
        items_.push_back(std::move(record));
        if (wasIndexed) {
            index_.insert(items_.back().get());
        } else if (indexed()) {
            buildIndex();
        }
        return true;
    }
    bool erase(const Record* record) {
        const auto it = std::find_if(items_.begin(), items_.end(),
                                     [record](const Pointer& p) { return p.get() == record; });
        if (it == items_.end()) return false;
        items_.erase(it);
        if (items_.size() + 1 == kIndexedFrom) {
            index_.clear();
        } else if (indexed()) {
            index_.erase(record);
        }
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }

    // The same records, in any order.
    bool sameRecords(const MRVRecordSet& other) const {
        return size() == other.size() &&
               std::all_of(items_.begin(), items_.end(),
                           [&other](const Pointer& p) { return other.contains(p.get()); });
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<Pointer>& records() const { return items_; }

private:
    // Below this size a scan of the list is faster than hashing and costs no memory.
    static constexpr std::size_t kIndexedFrom = 32;

    bool indexed() const { return items_.size() >= kIndexedFrom; }
    void buildIndex() {
        index_.reserve(items_.size() * 2);
        for (const Pointer& p : items_) index_.insert(p.get());
    }

    std::vector<Pointer> items_;
    // Every record of items_ once the set has kIndexedFrom of them, else empty.
    std::unordered_set<const Record*> index_;
};
