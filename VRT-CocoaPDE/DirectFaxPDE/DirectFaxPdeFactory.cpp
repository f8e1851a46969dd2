// The module's one exported symbol.
#include "VRT-CocoaPDE/DirectFaxPDE/DirectFaxPdePlugin.h"

MFP_PDE_PLUGIN_FACTORY(com_korvalen_nd_o_pde_tsrk730cdirectfax_DirectFaxPdePlugin,
                       com_korvalen_nd_o_pde_tsrk730cdirectfax_::DirectFaxPdePlugin)
