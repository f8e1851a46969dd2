// Diagnostics of the linearized writer's modules: the position line names the module's source
// path; other caller kinds get the writer's tag line.
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_common/fmtlib_error.h"

#define FMTLIB_L_PDF_REPORT(kind, path, ...) \
    FmtLib_Report((kind), "L_PDF", "<$FMTL_L_PDF$>", __LINE__, (path), __VA_ARGS__)
