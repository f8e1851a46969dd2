/*
 * Stores a copy of each status before passing it to the base manager, so recorded() can find one
 * by exact code and text even when a later status did not become the job's own.
 */
#include "kel/src/core/tiff/testing/kel_tiff_recordingmanager.h"

#include <algorithm>

namespace kel::testing {

void RecordingManager::status(unsigned int code, const char* function, const char* file,
                              unsigned int line) {
    // Null names become empty strings, as std::string cannot be built from null.
    std::string name = file != nullptr ? file : "";
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    records_.push_back({code, function != nullptr ? function : "", name});
    TestManager::status(code, function, file, line);
}

bool RecordingManager::recorded(unsigned int code, const std::string& text) const {
    return std::any_of(records_.begin(), records_.end(), [&](const RecordedStatus& record) {
        return record.code == code && record.text == text;
    });
}

void RecordingManager::forget() {
    records_.clear();
    clear_status();
}

}  // namespace kel::testing
