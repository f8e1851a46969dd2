/*
 * Supplies the fixed table of products and its length, from which layouts are registered and a
 * panel type is matched to its layout name.
 */
#include "VRT-CocoaPDE/AccountPDE/JBAProductInfo.h"

#include <iterator>

namespace account {
namespace {

constexpr JBAProductInfo kProducts[] = {
    {"Default00", 0, "ZRPrintJBA_Default00"}, {"Default01", 1, "ZRPrintJBA_Default01"},
    {"Default02", 2, "ZRPrintJBA_Default02"}, {"Selvane00", 3, "ZRPrintJBA_Selvane00"},
    {"Printer00", 4, "ZRPrintJBA_Printer00"}, {"Custom00", 5, "ZRPrintJBA_Custom00"},
};

}  // namespace

const JBAProductInfo* getJBAProductInfoPtr() { return kProducts; }
// Taken from the array itself, so a new row needs no second change.
int getJBAProductInfoCont() { return static_cast<int>(std::size(kProducts)); }

}  // namespace account
