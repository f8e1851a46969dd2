// The products of the print-type panel: the name the PPD's print-type attribute gives, the
// product type (which selects the field limits and the document-name default) and the layout.
#pragma once

#include <cstdint>

namespace account {

struct PTProductInfo {
    const char* productName;
    std::int32_t productType;
    const char* nibName;
};

const PTProductInfo* getPTProductInfoPtr();
int getPTProductInfoCont();

}  // namespace account
