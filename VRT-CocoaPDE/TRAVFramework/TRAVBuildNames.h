// This build's suffixed names of the framework's classes (BaseControlTRAVAccount, ...), as
// aliases of the names the framework is written with.
#pragma once

#include "VRT-CocoaPDE/TRAVFramework/BaseControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/BasePrintPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/ButtonControlsTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/CheckBoxTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/LittleArrayTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PDEChoiceTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDCheckBoxTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDNumberControlsTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PPDPopupControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PopupControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/PopupWinInPanelTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/RadioButtonTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/StaticTextEditControlTRAVWatermark.h"
#include "VRT-CocoaPDE/TRAVFramework/TextEditCtrlTRAVWatermark.h"

#if TRAV_BUILD_ALIASES
// Pastes the two names into one. The preprocessor does not expand a macro argument that stands
// next to ##, so used directly with TRAV_BUILD_SUFFIX this would give
// BaseControlTRAVTRAV_BUILD_SUFFIX. Both macros are undefined again at the end of the block and do
// not reach the files that include this header, so a new alias has to be added inside the
// namespace below.
#define TRAV_SUFFIXED_NAME(name, suffix) name##suffix
// Adds the step in which TRAV_BUILD_SUFFIX is replaced by its value before the pasting: with a
// suffix of Account, TRAV_SUFFIXED(BaseControlTRAV, TRAV_BUILD_SUFFIX) becomes
// TRAV_SUFFIXED_NAME(BaseControlTRAV, Account) and then BaseControlTRAVAccount. The results are
// aliases and not new classes, so a suffixed name and its watermark name are one type. A forward
// declaration of a suffixed name as a class in the same namespace would clash with its alias, so
// code that uses the name has to include this header.
#define TRAV_SUFFIXED(name, suffix) TRAV_SUFFIXED_NAME(name, suffix)

namespace trav::TRAV_BUILD {

using TRAV_SUFFIXED(BaseControlTRAV, TRAV_BUILD_SUFFIX) = BaseControlTRAVWatermark;
using TRAV_SUFFIXED(BasePrintPanelTRAV, TRAV_BUILD_SUFFIX) = BasePrintPanelTRAVWatermark;
using TRAV_SUFFIXED(PopupWinInPanelTRAV, TRAV_BUILD_SUFFIX) = PopupWinInPanelTRAVWatermark;
using TRAV_SUFFIXED(PDEChoiceTRAV, TRAV_BUILD_SUFFIX) = PDEChoiceTRAVWatermark;
using TRAV_SUFFIXED(TextEditCtrlTRAV, TRAV_BUILD_SUFFIX) = TextEditCtrlTRAVWatermark;
using TRAV_SUFFIXED(TextEditFormatterTRAV, TRAV_BUILD_SUFFIX) = TextEditFormatterTRAVWatermark;
using TRAV_SUFFIXED(StaticTextEditControlTRAV,
                    TRAV_BUILD_SUFFIX) = StaticTextEditControlTRAVWatermark;
using TRAV_SUFFIXED(VersionStringSTextTRAV, TRAV_BUILD_SUFFIX) = VersionStringSTextTRAVWatermark;
using TRAV_SUFFIXED(PPDStaticTextCtrlTRAV, TRAV_BUILD_SUFFIX) = PPDStaticTextCtrlTRAVWatermark;
using TRAV_SUFFIXED(BaseButtonTRAV, TRAV_BUILD_SUFFIX) = BaseButtonTRAVWatermark;
using TRAV_SUFFIXED(GroupBoxControlTRAV, TRAV_BUILD_SUFFIX) = GroupBoxControlTRAVWatermark;
using TRAV_SUFFIXED(RadioButtonTRAV, TRAV_BUILD_SUFFIX) = RadioButtonTRAVWatermark;
using TRAV_SUFFIXED(RadioGroupTRAV, TRAV_BUILD_SUFFIX) = RadioGroupTRAVWatermark;
using TRAV_SUFFIXED(CheckBoxTRAV, TRAV_BUILD_SUFFIX) = CheckBoxTRAVWatermark;
using TRAV_SUFFIXED(PopupControlTRAV, TRAV_BUILD_SUFFIX) = PopupControlTRAVWatermark;
using TRAV_SUFFIXED(LittleArrayTRAV, TRAV_BUILD_SUFFIX) = LittleArrayTRAVWatermark;
using TRAV_SUFFIXED(PPDPopupControlTRAV, TRAV_BUILD_SUFFIX) = PPDPopupControlTRAVWatermark;
using TRAV_SUFFIXED(PPDCheckBoxTRAV, TRAV_BUILD_SUFFIX) = PPDCheckBoxTRAVWatermark;
using TRAV_SUFFIXED(PPDSliderBarControlTRAV, TRAV_BUILD_SUFFIX) = PPDSliderBarControlTRAVWatermark;
using TRAV_SUFFIXED(PPDLittleArrayControlTRAV,
                    TRAV_BUILD_SUFFIX) = PPDLittleArrayControlTRAVWatermark;

}  // namespace trav::TRAV_BUILD

#undef TRAV_SUFFIXED
#undef TRAV_SUFFIXED_NAME
#endif
