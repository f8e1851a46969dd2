/*
 * Holds the two fixed product tables and the lookups that work on either of them. A caller passes
 * a table's first row together with its count, which is taken from the array itself, so a new row
 * needs no other change here. Both searches run from the top and stop at the first match, so a
 * repeated type or name would hide the later row.
 */
#include "VRT-CocoaPDE/AccountPDE/ProductTables.h"

#include <iterator>

namespace account {
namespace {

// Type numbers mean something only within their own table: Selvane00 is 3 here and 4 among the
// print types.
constexpr JBAProductInfo kJobAccountingProducts[] = {
    {"Default00", 0, "ZRPrintJBA_Default00"}, {"Default01", 1, "ZRPrintJBA_Default01"},
    {"Default02", 2, "ZRPrintJBA_Default02"}, {"Selvane00", 3, "ZRPrintJBA_Selvane00"},
    {"Printer00", 4, "ZRPrintJBA_Printer00"}, {"Custom00", 5, "ZRPrintJBA_Custom00"},
};

constexpr PTProductInfo kPrintTypeProducts[] = {
    {"Default00", 0, "ZRPrintType_Default00"}, {"Default01", 1, "ZRPrintType_Default01"},
    {"Default02", 2, "ZRPrintType_Default02"}, {"Default03", 3, "ZRPrintType_Default03"},
    {"Selvane00", 4, "ZRPrintType_Selvane00"}, {"Custom00", 5, "ZRPrintType_Custom00"},
};

}  // namespace

const JBAProductInfo* getJBAProductInfoPtr() { return kJobAccountingProducts; }
int getJBAProductInfoCont() { return static_cast<int>(std::size(kJobAccountingProducts)); }
const PTProductInfo* getPTProductInfoPtr() { return kPrintTypeProducts; }
int getPTProductInfoCont() { return static_cast<int>(std::size(kPrintTypeProducts)); }

// Row 0 is read even when nothing matches, so the table must not be empty. Type 9 in the
// print-type table gives ZRPrintType_Default00.
const char* NibNameOfType(const ProductRow* rows, int count, std::int32_t type) {
    for (int row = 0; row < count; ++row) {
        if (rows[row].type == type) return rows[row].nibName;
    }
    return rows[0].nibName;
}

// The whole name must match, case included: "Selvane00" finds its row, "selvane00" and
// "Selvane00-Main" find none.
std::optional<std::int32_t> TypeOfProduct(const ProductRow* rows, int count,
                                          const std::string& product) {
    for (int row = 0; row < count; ++row) {
        if (product == rows[row].productName) return rows[row].type;
    }
    return std::nullopt;
}

void RegisterLayouts(const ProductRow* rows, int count, const platform::ui::LayoutBuilder& build) {
    for (int row = 0; row < count; ++row) platform::ui::registerLayout(rows[row].nibName, build);
}

}  // namespace account
