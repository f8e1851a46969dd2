// The product tables of the plug-in's two panels, each row the product name the PPD's settings
// attribute gives, the type it selects and the panel layout's name, and what both panels look
// up in their table. The job-accounting type selects the layout and the password limits; the
// print-type type selects the field limits and the document-name default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/window/Layout.h"

namespace account {

struct ProductRow {
    const char* productName;
    std::int32_t type;
    const char* nibName;
};
using JBAProductInfo = ProductRow;
using PTProductInfo = ProductRow;

const JBAProductInfo* getJBAProductInfoPtr();
int getJBAProductInfoCont();
const PTProductInfo* getPTProductInfoPtr();
int getPTProductInfoCont();

// The layout of the type's row; the first row's for a type the table lacks.
const char* NibNameOfType(const ProductRow* rows, int count, std::int32_t type);
// The type of the product's row; none for a name the table lacks.
std::optional<std::int32_t> TypeOfProduct(const ProductRow* rows, int count,
                                          const std::string& product);
// The one layout of a panel under the layout name of every row.
void RegisterLayouts(const ProductRow* rows, int count, const platform::ui::LayoutBuilder& build);

}  // namespace account
