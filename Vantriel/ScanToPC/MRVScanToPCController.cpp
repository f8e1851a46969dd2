/*
 * Creates the scan-to-PC controller through a replaceable factory and runs one job per button
 * press. Installing a factory also registers startScanToPC with the virtual scanner, and removing
 * it unregisters it. The controller owns the engine it is given but only points to the scanner.
 */
#include "Vantriel/ScanToPC/MRVScanToPCController.h"

#include <mutex>

#include "FWKCommunication/ScanExecute/comKorvalenNdLoomfieldScannerMRVScanExecute.h"
#include "FWKImageProcess/MRVSIPWrapper.h"
#include "Logger/Logger.h"

namespace {

std::mutex gFactoryMutex;
// Callers hold gFactoryMutex while using the reference. The object is never deleted, so it stays
// usable during static destruction.
MRVScanToPCController::Factory& factorySlot() {
    static MRVScanToPCController::Factory* factory = new MRVScanToPCController::Factory();
    return *factory;
}

}  // namespace

std::unique_ptr<MRVScanToPCController> MRVScanToPCController::initWithWindowNibName(
    const std::string& windowNibName) {
    // Copied under the lock but called outside it, so a factory may itself call setFactory without
    // deadlock.
    Factory factory;
    {
        std::lock_guard lock(gFactoryMutex);
        factory = factorySlot();
    }
    return factory ? factory(windowNibName) : nullptr;
}

void MRVScanToPCController::setFactory(Factory factory) {
    // Read before the move, which leaves the parameter unspecified.
    const bool installed = static_cast<bool>(factory);
    {
        std::lock_guard lock(gFactoryMutex);
        factorySlot() = std::move(factory);
    }
    VirtualScanner::setScanToPCStart(installed ? VirtualScanner::ScanToPCStart(&startScanToPC)
                                               : nullptr);
}

void MRVScanToPCController::startScanToPC(std::unique_ptr<Engine> engine, VirtualScanner& scanner) {
    auto controller = initWithWindowNibName("ScanToPC");
    if (!controller) {
        MRV_LOG_ERROR("no scan-to-PC controller in this process");
        return;
    }
    controller->setScanExecuteObject(std::move(engine));
    controller->setIcaVirtualScannerObject(&scanner);
    // Loading the window starts the job, so engine and scanner must be set by now.
    if (controller->window()) {
        MRV_LOG_DEBUG("acquireButtonPress: runModalForWindow");
        controller->runModalForWindow();
        MRV_LOG_DEBUG("*************Done*************");
        controller->closeWindow();
    }
}

MRVScanToPCController::MRVScanToPCController()
    : alive_(std::make_shared<MRVScanToPCController*>(this)) {}

// Waits for the worker, then removes the job's temporary page files.
MRVScanToPCController::~MRVScanToPCController() {
    // Comes first so that queued main-thread work finds its weak reference expired. The files go
    // last, since until the join the worker can still add some.
    dropPendingWork();
    requestCancelScanThread();
    if (worker_ && worker_->joinable()) worker_->join();
    dropPageJob();
    deleteTemporaryFiles();
}

void MRVScanToPCController::setScanExecuteObject(std::unique_ptr<Engine> engine) {
    scanExecuteObject_ = std::move(engine);
}
