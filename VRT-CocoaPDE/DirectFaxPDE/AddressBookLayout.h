#pragma once

#include <memory>

#include "VRT-CocoaPDE/DirectFaxPDE/AddressBookController.h"
#include "platform/ui/window/Layout.h"

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// The recipient picker's window, its two tabs and its two property sheets, made for the
// controller; what they need to live is kept by `layout`.
void buildAddressBookWindows(platform::ui::Layout& layout, AddressBookController& controller);

// The recipient list as a table of names and numbers.
platform::ui::TableView* addRecipientTable(platform::ui::Layout& layout, RecipientList& list,
                                           const std::string& outlet);

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
