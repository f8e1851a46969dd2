// The member set of a group: each record at most once, by identity, in the order it joined, so
// that archives, detail texts and tests come out the same every time.
#pragma once

#include <algorithm>
#include <memory>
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
        return std::any_of(items_.begin(), items_.end(),
                           [record](const Pointer& p) { return p.get() == record; });
    }
    // False for a null record or one already in the set.
    bool insert(Pointer record) {
        if (!record || contains(record.get())) return false;
        items_.push_back(std::move(record));
        return true;
    }
    bool erase(const Record* record) {
        const auto it = std::find_if(items_.begin(), items_.end(),
                                     [record](const Pointer& p) { return p.get() == record; });
        if (it == items_.end()) return false;
        items_.erase(it);
        return true;
    }
    void clear() { items_.clear(); }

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
    std::vector<Pointer> items_;
};
