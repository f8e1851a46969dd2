/*
 * Replaces the scan-to-PC controllers by ones that record their use and let the test steer the
 * modal run. The factory's constructor sets gFactory and installs a maker that adds a Made entry
 * for each controller; the controller's methods then update the last entry under the factory's
 * mutex. They therefore need a living factory, and apply to the newest controller.
 */
#include "Vantriel/testing/RecordingScanToPCController.h"

#include <chrono>

#include "platform/runloop/RunLoop.h"

using platform::runloop::RunLoop;

namespace {

const std::string kModalMode = "modal";
RecordingScanToPCFactory* gFactory = nullptr;  // main thread only

}  // namespace

bool RecordingScanToPCController::window() {
    std::lock_guard lock(gFactory->mutex_);
    gFactory->made_.back().scanner = icaVirtualScannerObject();
    gFactory->made_.back().hadEngine = scanExecuteObject() != nullptr;
    return gFactory->hasWindow;
}

void RecordingScanToPCController::runModalForWindow() {
    auto& loop = RunLoop::main();
    // Does nothing, but keeps a timer in the mode while ask's own timer is spent.
    const auto keep =
        loop.addTimer(RunLoop::Clock::now() + std::chrono::hours(1), kModalMode, [] {});
    std::function<void()> ask = [&] {
        RecordingScanToPCFactory::Made made;
        {
            // Copies the entry and releases the lock before duringModal runs, as the callback may
            // call made(), which takes the same non-recursive mutex.
            std::lock_guard lock(gFactory->mutex_);
            gFactory->made_.back().modalRan = true;
            made = gFactory->made_.back();
        }
        if (gFactory->duringModal(made)) {
            loop.stop();
        } else {
            loop.addTimer(RunLoop::Clock::now() + std::chrono::milliseconds(10), kModalMode, ask);
        }
    };
    loop.addTimer(RunLoop::Clock::now(), kModalMode, ask);
    loop.runUntilStopped(kModalMode);
    loop.remove(keep);
}

void RecordingScanToPCController::closeWindow() {
    std::lock_guard lock(gFactory->mutex_);
    gFactory->made_.back().closed = true;
}

RecordingScanToPCFactory::RecordingScanToPCFactory() {
    gFactory = this;
    MRVScanToPCController::setFactory([this](const std::string& nib) {
        auto controller = std::make_unique<RecordingScanToPCController>();
        std::lock_guard lock(mutex_);
        made_.push_back(Made{nib, nullptr, false, RunLoop::isMainThread(), false, false});
        return std::unique_ptr<MRVScanToPCController>(std::move(controller));
    });
}

RecordingScanToPCFactory::~RecordingScanToPCFactory() {
    MRVScanToPCController::setFactory(nullptr);
    gFactory = nullptr;
}

std::vector<RecordingScanToPCFactory::Made> RecordingScanToPCFactory::made() const {
    std::lock_guard lock(mutex_);
    return made_;
}

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto& loop = RunLoop::main();
    const auto keep = loop.addTimer(RunLoop::Clock::now() + std::chrono::hours(1),
                                    platform::runloop::kDefaultMode, [] {});
    const auto end = std::chrono::steady_clock::now() + limit;
    // Tested before the loop is served, so a condition already met returns at once, even with a
    // limit of 0.
    bool met = done();
    while (!met && std::chrono::steady_clock::now() < end) {
        loop.runInMode(platform::runloop::kDefaultMode, std::chrono::milliseconds(10));
        met = done();
    }
    loop.remove(keep);
    return met;
}
