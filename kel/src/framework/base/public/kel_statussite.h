#pragma once

#include "kel/src/framework/base/public/kel_errorhandler.h"

namespace kel {

// A place that records statuses: the reporting function's text and the source path the status
// names. Each engine keeps its own table of sites and of the lines it reports from them.
struct KEL_StatusSite {
    const char* text;
    const char* path;

    // Records code at line of this site.
    void record(KEL_ErrorHandler& errors, unsigned int code, unsigned int line) const {
        errors.status(code, text, path, line);
    }
    // The same, giving false, so that a refusal is one return.
    bool refuse(KEL_ErrorHandler& errors, unsigned int code, unsigned int line) const {
        record(errors, code, line);
        return false;
    }
};

// A site that reports from one line only.
struct KEL_StatusLine : KEL_StatusSite {
    unsigned int line;

    void record(KEL_ErrorHandler& errors, unsigned int code) const {
        KEL_StatusSite::record(errors, code, line);
    }
    bool refuse(KEL_ErrorHandler& errors, unsigned int code) const {
        return KEL_StatusSite::refuse(errors, code, line);
    }
};

}  // namespace kel
