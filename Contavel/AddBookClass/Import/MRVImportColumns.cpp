/*
 * Ties the import tables' columns to record fields by name. Setup joins a prefix and a field name
 * into the column's identifier and gives the bare field name to its sort descriptor. Reading a
 * cell strips the prefix again, while sorting uses the descriptor's key as it is, so both end in
 * the same field lookup. The other functions reorder a record list or move rows between two lists,
 * in place.
 */
#include "Contavel/AddBookClass/Import/MRVImportColumns.h"

#include <algorithm>

#include "Contavel/Common/MRVEditorUI.h"
#include "platform/text/LocalizedOrder.h"
#include "platform/ui/views/TableView.h"

namespace {

struct Field {
    const char* field;  // the identifier after the prefix, and the sort key
    const char* titleKey;
    const char* title;
};

constexpr Field kName{"Name", "SelectDataToImport.Name.Column", "Name"};
// The title says phone number, but the column shows the record's faxNumber().
constexpr Field kFax{"FaxNumber", "SelectDataToImport.PhoneNumber.Column", "Phone Number"};
constexpr Field kMail{"MailAddress", "SelectDataToImport.Email.Column", "E-Mail Address"};
constexpr Field kCompany{"Company", "SelectDataToImport.CompanyName.Column", "Company Name"};
constexpr Field kMemo{"Memo", "SelectDataToImport.Note.Column", "Note"};

// The order here is the order of the columns. An unknown destination gives no fields, so its table
// gets no columns.
std::vector<Field> fieldsOf(int importTo) {
    switch (importTo) {
        case 0:
            return {kName, kFax};
        case 1:
            return {kName, kMail};
        case 2:
            return {kName, kFax, kCompany, kMemo};
        default:
            return {};
    }
}

std::string fieldOfIdentifier(const std::string& identifier) {
    // "leftName" and "rightName" both give "Name". An identifier with neither prefix gives an
    // empty string, which matches no field.
    for (const char* prefix : {"left", "right"}) {
        const std::string p = prefix;
        if (identifier.rfind(p, 0) == 0) return identifier.substr(p.size());
    }
    return {};
}

std::string valueOfField(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record,
                         const std::string& field) {
    comKorvalenNdLoomfieldScannerMRVAddressRecord::Text text;
    if (field == kName.field) text = record.name();
    if (field == kFax.field) text = record.faxNumber();
    if (field == kMail.field) text = record.mailAddress();
    if (field == kCompany.field) text = record.company();
    if (field == kMemo.field) text = record.memo();
    // A field the record has no value for and an unknown field name both come out as empty text.
    return text.value_or("");
}

}  // namespace

void mrvSetupImportColumns(platform::ui::TableView& table, const std::string& prefix,
                           int importTo) {
    for (const Field& f : fieldsOf(importTo)) {
        table.addTableColumn({prefix + f.field, mrvUIString(f.titleKey, f.title), 160,
                              platform::ui::SortDescriptor{f.field, true}});
    }
}

std::string mrvImportColumnValue(const comKorvalenNdLoomfieldScannerMRVAddressRecord& record,
                                 const std::string& identifier) {
    return valueOfField(record, fieldOfIdentifier(identifier));
}

void mrvSortImportRecords(std::vector<MRVAddressRecordPointer>& records,
                          const std::vector<platform::ui::SortDescriptor>& descriptors) {
    const platform::text::LocalizedStandardOrder order;
    std::stable_sort(records.begin(), records.end(),
                     [&](const MRVAddressRecordPointer& a, const MRVAddressRecordPointer& b) {
                         for (const auto& d : descriptors) {
                             const int c =
                                 order.compare(valueOfField(*a, d.key), valueOfField(*b, d.key));
                             // A later descriptor counts only when the earlier ones tie: with Name
                             // ascending and FaxNumber descending, two records named "Ann" are
                             // ordered by number, the higher first.
                             if (c != 0) return d.ascending ? c < 0 : c > 0;
                         }
                         // Full ties must answer false in both directions; the sort needs a strict
                         // order, and its stability then keeps their present order.
                         return false;
                     });
}

void mrvSortImportRecordsByName(std::vector<MRVAddressRecordPointer>& records) {
    std::stable_sort(records.begin(), records.end(),
                     [](const MRVAddressRecordPointer& a, const MRVAddressRecordPointer& b) {
                         return a->compareByName(*b) == MRVComparisonResult::OrderedAscending;
                     });
}

void mrvMoveImportRows(std::vector<MRVAddressRecordPointer>& from,
                       std::vector<MRVAddressRecordPointer>& to, std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    // After a row is erased, a repeat of its number would move the record that slid into its
    // place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Going down from the highest row keeps the lower row numbers valid after each erase. Rows 1
    // and 3 of A, B, C, D move D, then B, leaving A, C.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || static_cast<std::size_t>(*it) >= from.size()) continue;
        to.push_back(from[static_cast<std::size_t>(*it)]);
        from.erase(from.begin() + *it);
    }
}
