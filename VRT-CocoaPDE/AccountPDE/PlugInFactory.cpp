// The module's one exported symbol: the factory of the principal class.
#include "VRT-CocoaPDE/AccountPDE/PrintAccountRSLWTRAVPDEPlugInmrdak15.h"

MFP_PDE_PLUGIN_FACTORY(PrintAccountRSLWTRAVPDEPlugInmrdak15,
                       account::PrintAccountRSLWTRAVPDEPlugInmrdak15)
