// The scan-to-PC controller factory of the tests: records every controller made, and runs each
// window's modal run as a nested run of the main loop until the test ends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Vantriel/ScanToPC/MRVScanToPCController.h"

class RecordingScanToPCController : public MRVScanToPCController {
public:
    bool window() override;
    void runModalForWindow() override;
    void closeWindow() override;
    // This controller runs no job.
    void btnCancel(bool) override {}
    void threadInform_Progress(double) override {}
};

class RecordingScanToPCFactory {
public:
    struct Made {
        std::string windowNibName;
        MRVScanToPCController::VirtualScanner* scanner = nullptr;
        bool hadEngine = false;
        bool onMainThread = false;
        bool modalRan = false;
        bool closed = false;
    };

    // Installs itself as the process's factory; the destructor removes it.
    RecordingScanToPCFactory();
    ~RecordingScanToPCFactory();
    RecordingScanToPCFactory(const RecordingScanToPCFactory&) = delete;
    RecordingScanToPCFactory& operator=(const RecordingScanToPCFactory&) = delete;

    // Called inside each modal run, on the main thread; the run ends when it returns true, else
    // it is asked again a moment later.
    std::function<bool(const Made&)> duringModal = [](const Made&) { return true; };
    bool hasWindow = true;

    std::vector<Made> made() const;

private:
    friend class RecordingScanToPCController;
    mutable std::mutex mutex_;
    std::vector<Made> made_;
};

// Serves the main loop (on the main thread) until `done` or the time is up; whether `done`.
bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
