// The log side shared by the job classes that act as a pipeline's log delegate.
#pragma once

#include <optional>
#include <string>

namespace mrv_sip_log {

// An error line with an empty function field (both kinds of pipeline text go out this way).
void errorLine(int line, const std::string& text);
// A debug line with an empty function field.
void debugLine(int line, const std::string& text);
// printf-style text of a log line (at most 255 bytes).
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// The time-based base path of debug dumps while raw image-processing export is on.
std::optional<std::string> dumpFilePathBase();

}  // namespace mrv_sip_log
