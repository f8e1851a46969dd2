// The build of the control framework a plug-in carries. The framework's classes are written
// with the watermark build's names (BaseControlTRAVWatermark, ...) and compiled once for every
// plug-in into a namespace of its own, trav::TRAV_BUILD, where TRAVBuildNames.h adds the build's
// suffixed names as aliases. Separate namespaces keep the run-time type names of two plug-ins'
// builds apart, even where two builds meet in one process.
#pragma once

#ifndef TRAV_BUILD
#error "TRAV_BUILD names the plug-in build of the control framework (trav_add_framework)"
#endif
