// The panel's interface files, one a product type, registered with the window layer when the
// plug-in is loaded.
#pragma once

namespace imageoptions {

// Registers "ZRImageOptions_Default00" ... "ZRImageOptions_Custom00"; true.
bool RegisterImageOptionsLayouts();

}  // namespace imageoptions
