#pragma once

namespace kel {

// Where a scaling refusal is recorded: the function text and the caller's source position,
// so that shared checks report the file of the operation or engine that asked.
struct KEL_ScaleSite {
    const char* name;
    const char* file;
    unsigned int line;
};

}  // namespace kel
