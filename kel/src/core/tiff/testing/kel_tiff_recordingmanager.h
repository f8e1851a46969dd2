#pragma once

#include <string>
#include <vector>

#include "kel/src/framework/testing/kel_testmanager.h"

namespace kel::testing {

struct RecordedStatus {
    unsigned int code = 0;
    std::string text;
    // Base name of the reporting source file.
    std::string file;
};

// Test only: a test manager that also keeps every status it was given, in order, so that a
// test sees the warnings the first-error rule hides.
class RecordingManager : public TestManager {
public:
    using TestManager::status;
    void status(unsigned int code, const char* function, const char* file,
                unsigned int line) override;

    const std::vector<RecordedStatus>& records() const { return records_; }
    bool recorded(unsigned int code, const std::string& text) const;
    // Forgets the records and the job's status.
    void forget();

private:
    std::vector<RecordedStatus> records_;
};

}  // namespace kel::testing
