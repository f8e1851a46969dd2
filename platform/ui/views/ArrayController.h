// Rows of shared objects kept in the order of sort descriptors (each row answers valueForKey),
// with a selection and observers of the rows and of the selected objects. Two windows may hold
// one controller and edit it in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

// ASCII letters in lower case; other bytes as they are.
inline std::string asciiLowercase(std::string text) {
    for (char& c : text) {
        // Bytes outside A to Z, including those of multi-byte UTF-8 characters, pass through, so
        // such text stays intact.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// One level of the sort; later descriptors decide only where the earlier ones find the values
// equal.
struct ArraySortDescriptor {
    std::string key;
    bool ascending = true;
    bool caseInsensitive = false;
};

// Keeps two rules: rows_ is arranged by the descriptors, and selection_ holds only rows that are
// in rows_. Changes update both before observers are called. Nothing watches the rows themselves,
// so a row whose sort value is edited in place keeps its position until the next full sort.
template <class T>
class ArrayController {
public:
    using Row = std::shared_ptr<T>;
    using Observer = std::function<void()>;

    void setSortDescriptors(std::vector<ArraySortDescriptor> descriptors) {
        sort_ = std::move(descriptors);
        rearrange();
    }
    const std::vector<Row>& arrangedObjects() const { return rows_; }
    std::size_t count() const { return rows_.size(); }

    // Rows are placed by the sort order; equal rows keep their insertion order.
    void addObject(Row row) {
        // The binary search relies on rows_ being sorted already. upper_bound lands behind equal
        // rows: adding another b to a, b, c gives position 2.
        auto at = std::upper_bound(rows_.begin(), rows_.end(), row,
                                   [&](const Row& a, const Row& b) { return before(*a, *b); });
        rows_.insert(at, std::move(row));
        contentChanged();
    }
    void addObjects(const std::vector<Row>& rows) {
        rows_.insert(rows_.end(), rows.begin(), rows.end());
        rearrange();
    }
    void setContent(std::vector<Row> rows) {
        rows_ = std::move(rows);
        // Cleared before the sort notifies, so that content observers do not meet a selection of
        // dropped rows.
        selection_.clear();
        rearrange();
        selectionChanged();
    }
    void removeObjects(const std::vector<Row>& rows) {
        // Compares pointers, not contents: another row with the same values stays.
        const auto gone = [&](const Row& r) {
            return std::find(rows.begin(), rows.end(), r) != rows.end();
        };
        const std::size_t before = selection_.size();
        std::erase_if(rows_, gone);
        std::erase_if(selection_, gone);
        contentChanged();
        if (selection_.size() != before) selectionChanged();
    }
    void removeAllObjects() { setContent({}); }

    // In the order they were selected; only rows still held.
    const std::vector<Row>& selectedObjects() const { return selection_; }
    void setSelectedObjects(const std::vector<Row>& rows) {
        selection_.clear();
        for (const Row& row : rows) {
            // Skips repeats and rows not held; otherwise the order of the argument becomes the
            // selection order.
            if (std::find(rows_.begin(), rows_.end(), row) != rows_.end() &&
                std::find(selection_.begin(), selection_.end(), row) == selection_.end())
                selection_.push_back(row);
        }
        selectionChanged();
    }
    // Indexes into the arranged rows; those out of range are ignored.
    void setSelectionIndexes(const std::vector<int>& indexes) {
        std::vector<Row> rows;
        for (int index : indexes) {
            if (index >= 0 && static_cast<std::size_t>(index) < rows_.size())
                rows.push_back(rows_[static_cast<std::size_t>(index)]);
        }
        setSelectedObjects(rows);
    }
    std::vector<int> selectionIndexes() const {
        std::vector<int> indexes;
        for (const Row& row : selection_) {
            // A selected row is always held, so the search finds it and the distance is its index.
            indexes.push_back(
                static_cast<int>(std::find(rows_.begin(), rows_.end(), row) - rows_.begin()));
        }
        return indexes;
    }

    int addSelectionObserver(Observer observer) { return add(selectionObservers_, observer); }
    int addContentObserver(Observer observer) { return add(contentObservers_, observer); }
    // Tokens are unique across both maps, so at most one of the two erases hits.
    void removeObserver(int token) {
        selectionObservers_.erase(token);
        contentObservers_.erase(token);
    }

private:
    bool before(const T& a, const T& b) const {
        for (const ArraySortDescriptor& d : sort_) {
            // Values compare as text, byte by byte, so "10" comes before "9" in ascending order.
            std::string x = a.valueForKey(d.key);
            std::string y = b.valueForKey(d.key);
            if (d.caseInsensitive) {
                x = asciiLowercase(std::move(x));
                y = asciiLowercase(std::move(y));
            }
            if (x != y) return d.ascending ? x < y : y < x;
        }
        // Equal on all keys, or no descriptors: neither row comes first. The stable sort then
        // leaves such rows as they are, and addObject() puts a new one behind them.
        return false;
    }
    void rearrange() {
        std::stable_sort(rows_.begin(), rows_.end(),
                         [&](const Row& a, const Row& b) { return before(*a, *b); });
        contentChanged();
    }
    int add(std::map<int, Observer>& to, Observer observer) {
        to.emplace(++lastToken_, std::move(observer));
        return lastToken_;
    }
    static void notify(const std::map<int, Observer>& observers) {
        // The round runs over the copy, so an observer added meanwhile is first called at the next
        // change.
        const auto copy = observers;  // an observer may remove itself
        for (const auto& [token, observer] : copy) observer();
    }
    void contentChanged() { notify(contentObservers_); }
    void selectionChanged() { notify(selectionObservers_); }

    std::vector<ArraySortDescriptor> sort_;
    std::vector<Row> rows_;
    std::vector<Row> selection_;
    std::map<int, Observer> selectionObservers_;
    std::map<int, Observer> contentObservers_;
    int lastToken_ = 0;
};

}  // namespace platform::ui
