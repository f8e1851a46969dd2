#pragma once

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

// Registers the layout "FaxSetting" once: the sheet's window with its controller (outlet
// "detailedFaxSettingContoller") and the recipient picker it opens.
void registerFaxSettingLayout();

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
