#pragma once

namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_ {

inline constexpr char kMainPanelLayout[] = "MainPanel";
inline constexpr char kFaxSettingLayout[] = "FaxSetting";
inline constexpr int kSenderNameFieldTag = 13;

// Registers the layout "MainPanel" once.
void registerMainPanelLayout();

}  // namespace com_korvalen_nd_o_pde_tsrk730cdirectfax_
