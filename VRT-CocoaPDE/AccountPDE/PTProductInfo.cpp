/*
 * Keeps the constant table of print-type products and hands out its first row and its row count,
 * so a caller can walk it by index below the count.
 */
#include "VRT-CocoaPDE/AccountPDE/PTProductInfo.h"

#include <iterator>

namespace account {
namespace {

constexpr PTProductInfo kProducts[] = {
    {"Default00", 0, "ZRPrintType_Default00"}, {"Default01", 1, "ZRPrintType_Default01"},
    {"Default02", 2, "ZRPrintType_Default02"}, {"Default03", 3, "ZRPrintType_Default03"},
    {"Selvane00", 4, "ZRPrintType_Selvane00"}, {"Custom00", 5, "ZRPrintType_Custom00"},
};

}  // namespace

const PTProductInfo* getPTProductInfoPtr() { return kProducts; }
int getPTProductInfoCont() { return static_cast<int>(std::size(kProducts)); }

}  // namespace account
