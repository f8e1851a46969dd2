// This build's suffixed names of the framework's classes (BaseControlTRAVAccount, ...), as
// aliases of the names the framework is written with.
#pragma once

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PDEChoiceTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PopupWinInPanelTRAVWatermark.h"

#if TRAV_BUILD_ALIASES
#define TRAV_SUFFIXED_NAME(name, suffix) name##suffix
#define TRAV_SUFFIXED(name, suffix) TRAV_SUFFIXED_NAME(name, suffix)

namespace trav::TRAV_BUILD {

using TRAV_SUFFIXED(BaseControlTRAV, TRAV_BUILD_SUFFIX) = BaseControlTRAVWatermark;
using TRAV_SUFFIXED(BasePrintPanelTRAV, TRAV_BUILD_SUFFIX) = BasePrintPanelTRAVWatermark;
using TRAV_SUFFIXED(PopupWinInPanelTRAV, TRAV_BUILD_SUFFIX) = PopupWinInPanelTRAVWatermark;
using TRAV_SUFFIXED(PDEChoiceTRAV, TRAV_BUILD_SUFFIX) = PDEChoiceTRAVWatermark;

}  // namespace trav::TRAV_BUILD

#undef TRAV_SUFFIXED
#undef TRAV_SUFFIXED_NAME
#endif
