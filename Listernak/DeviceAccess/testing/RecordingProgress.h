// A progress window for tests: records what the operations show and presses Cancel when told
// to. Its times come from the process clock, so a test's clock decides how old a cancel is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Listernak/DeviceAccess/ProgressDialog.h"

namespace lstktest {

struct ProgressRecord {
    std::vector<std::string> captions;  // of every window made
    std::vector<bool> cancelEnabled;    // of every window opened
    std::vector<int> percents;          // every report of an open window, in order
    int opened = 0;
    int closed = 0;
    std::optional<int> cancelAtPercent;  // Cancel is pressed when this percent is shown
    bool cancelOnFirstPoll = false;      // Cancel is pressed at the first poll without a percent
};

// Installs the recording windows (cleared record) while it lives.
class RecordingProgress {
public:
    RecordingProgress();
    ~RecordingProgress();
    RecordingProgress(const RecordingProgress&) = delete;
    RecordingProgress& operator=(const RecordingProgress&) = delete;
    ProgressRecord& Record();
};

}  // namespace lstktest
