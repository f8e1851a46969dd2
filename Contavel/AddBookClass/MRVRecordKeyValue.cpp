#include "Contavel/AddBookClass/MRVRecordKeyValue.h"

#include <algorithm>

#include "Contavel/Common/ContavelStringExtension.h"

using Record = comKorvalenNdLoomfieldScannerMRVAddressRecord;

namespace {

struct Key {
    std::string_view name;
    std::string (*value)(const Record&);
};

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
};

int compareForKey(const Record& a, const Record& b, std::string_view key) {
    if (key == "number" || key == "numberString") {
        return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
    }
    return static_cast<int>(
        numericCompare(mrvRecordValueForKey(a, key), mrvRecordValueForKey(b, key)));
}

}  // namespace

std::string mrvRecordValueForKey(const Record& record, std::string_view key) {
    for (const Key& k : kKeys) {
        if (k.name == key) return k.value(record);
    }
    return {};
}

void mrvSortRecords(std::vector<MRVAddressRecordPointer>& records,
                    const std::vector<platform::ui::SortDescriptor>& descriptors) {
    if (descriptors.empty()) return;
    std::stable_sort(
        records.begin(), records.end(),
        [&descriptors](const MRVAddressRecordPointer& a, const MRVAddressRecordPointer& b) {
            if (!a || !b) return static_cast<bool>(a) && !b;
            for (const auto& d : descriptors) {
                const int order = compareForKey(*a, *b, d.key);
                if (order != 0) return d.ascending ? order < 0 : order > 0;
            }
            return false;
        });
}
