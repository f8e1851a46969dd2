#pragma once

#include <string>

#include "FWKImageProcess/MRVSIPParams.h"

namespace page_job {

// Sets the job property NAME from "NAME=VALUE"; data and array properties read "@FILE" (the
// bytes, or numbers separated by white space or commas). False with a message on stderr.
bool setParam(comKorvalenNdLoomfieldScannerMRVSIPParams& params, const std::string& assignment);

}  // namespace page_job
