// What a job carries to the scheduler: every print-settings entry as an option named by its key
// with its text unchanged, every marked PPD choice as keyword=choice, and the orientation as
// "orientation-requested". The list is in libcups's option order (sorted by name).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/print/PrintCore.h"

namespace platform::print {

using JobOption = std::pair<std::string, std::string>;

std::vector<JobOption> jobOptions(const PrintSettings& settings, ppd_file_s* ppd,
                                  const PageFormat& format);
// The IPP value of a page orientation: 1, 2, 3, 4 give 3, 4, 6, 5.
int orientationRequested(PMOrientation orientation);

// "name<TAB>value" lines in list order; false, with the reason, when the file is not written.
bool writeOptionDump(const std::string& path, const std::vector<JobOption>& options,
                     std::string* error);

// Submits the document to the queue; the scheduler's job id, or 0 with the reason.
int submitJob(const std::string& queue, const std::string& document, const std::string& title,
              const std::vector<JobOption>& options, std::string* error);

}  // namespace platform::print
