/*
 * Reads a record's values as text by key name and sorts record lists by those keys. A fixed table
 * pairs each name with a function, and both the single lookup and the sort go through it. The sort
 * resolves its descriptors once, computes the sort keys of each record up front, orders a list of
 * indices and finally moves the record pointers into that order.
 */
#include "Contavel/AddBookClass/MRVRecordKeyValue.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

#include "Contavel/Common/ContavelStringExtension.h"
#include "platform/text/Text.h"

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

struct Key {
    std::string_view name;
    MRVRecordValueGetter value;
};

// An absent text becomes the empty text, so absent and empty values sort as equal.
std::string text(const Record::Text& value) { return value.value_or(""); }

const Key kKeys[] = {
    {"number", [](const Record& r) { return std::to_string(r.number()); }},
    {"numberString", [](const Record& r) { return r.numberString(); }},
    {"name", [](const Record& r) { return text(r.name()); }},
    {"faxNumber", [](const Record& r) { return text(r.faxNumber()); }},
    {"mailAddress", [](const Record& r) { return text(r.mailAddress()); }},
    {"server", [](const Record& r) { return text(r.server()); }},
    {"company", [](const Record& r) { return text(r.company()); }},
    {"memo", [](const Record& r) { return text(r.memo()); }},
    {"information", [](const Record& r) { return text(r.information()); }},
    {"indexKey", [](const Record& r) { return text(r.indexKey()); }},
    {"share", [](const Record& r) { return text(r.share()); }},
    {"path", [](const Record& r) { return text(r.path()); }},
    {"user", [](const Record& r) { return text(r.user()); }},
    {"typeString", [](const Record& r) { return r.typeString().value_or(""); }},
    {"groupString", [](const Record& r) { return r.groupString(); }},
    {"timestampString", [](const Record& r) { return r.timestampString(); }},
    {"timestampStringForSorting", [](const Record& r) { return r.timestampStringForSorting(); }},
    {"serverTypeString", [](const Record& r) { return r.serverTypeString(); }},
    {"portString", [](const Record& r) { return r.portString(); }},
};

// Both keys sort by the record's number() and not by their text, so 9 comes before 10.
bool comparesByNumber(std::string_view key) { return key == "number" || key == "numberString"; }

// One record's sort keys, computed once: numbers by value, texts as UTF-16 units.
struct SortKeys {
    // For a non-null record both vectors get one entry per descriptor, with 0 or an empty text in
    // the one not used, so index k fits either. A null record leaves both empty.
    std::vector<std::int64_t> numbers;
    std::vector<std::u16string> texts;
};

int compareKeys(const SortKeys& a, const SortKeys& b, std::size_t k, bool byNumber) {
    if (byNumber) {
        return a.numbers[k] < b.numbers[k] ? -1 : a.numbers[k] > b.numbers[k] ? 1 : 0;
    }
    return static_cast<int>(numericCompareUnits(a.texts[k], b.texts[k]));
}

}  // namespace

MRVRecordValueGetter mrvRecordValueGetterForKey(std::string_view key) {
    for (const Key& k : kKeys) {
        if (k.name == key) return k.value;
    }
    return nullptr;
}

std::string mrvRecordValueForKey(const Record& record, std::string_view key) {
    const MRVRecordValueGetter getter = mrvRecordValueGetterForKey(key);
    return getter ? getter(record) : std::string();
}

void mrvSortRecords(std::vector<MRVAddressRecordPointer>& records,
                    const std::vector<platform::ui::SortDescriptor>& descriptors) {
    if (descriptors.empty() || records.size() < 2) return;
    std::vector<MRVRecordValueGetter> getters;
    std::vector<bool> byNumber;
    for (const auto& d : descriptors) {
        // An unknown key yields a null getter. Its texts stay empty for all records, so that
        // descriptor always ties and the next one decides.
        getters.push_back(mrvRecordValueGetterForKey(d.key));
        byNumber.push_back(comparesByNumber(d.key));
    }
    std::vector<SortKeys> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!records[i]) continue;
        for (std::size_t k = 0; k < getters.size(); ++k) {
            keys[i].numbers.push_back(byNumber[k] ? records[i]->number() : 0);
            keys[i].texts.push_back(byNumber[k] || !getters[k]
                                        ? std::u16string()
                                        : platform::text::utf16FromUtf8(getters[k](*records[i])));
        }
    }
    // Indices are sorted instead of records, so keys[i] keeps belonging to records[i] throughout.
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Null records go last whichever direction is asked for, and two nulls count as equal.
        // This test must come before compareKeys, since a null record has no keys to index.
        // Numbers 3, null, 1 ascending give the order 2, 0, 1.
        if (!records[a] || !records[b]) return static_cast<bool>(records[a]) && !records[b];
        for (std::size_t k = 0; k < descriptors.size(); ++k) {
            const int result = compareKeys(keys[a], keys[b], k, byNumber[k]);
            // Descending flips the test for unequal keys only, so ties still fall through to the
            // next descriptor and finally keep their input order.
            if (result != 0) return descriptors[k].ascending ? result < 0 : result > 0;
        }
        return false;
    });
    std::vector<MRVAddressRecordPointer> sorted;
    sorted.reserve(records.size());
    // Each index occurs once in the order, so no pointer is moved from twice.
    for (const std::size_t i : order) sorted.push_back(std::move(records[i]));
    records = std::move(sorted);
}
