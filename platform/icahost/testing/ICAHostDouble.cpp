/*
 * Takes the host's place in a test. Constructing the object makes it the current host side and
 * destroying it clears that again, so the lives of two doubles must not overlap. Calls are
 * recorded in vectors under one mutex, and the accessors return copies, so a test can look while
 * another thread still adds.
 */
#include "platform/icahost/testing/ICAHostDouble.h"

namespace platform::icahost::testing {

ICAHostDouble::ICAHostDouble() { setHostSide(this); }

ICAHostDouble::~ICAHostDouble() { setHostSide(nullptr); }

std::vector<ICAHostDouble::Sent> ICAHostDouble::notifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::vector<std::uint32_t> ICAHostDouble::connectRequests() const {
    std::lock_guard lock(mutex_);
    return connects_;
}

int ICAHostDouble::run(int argc, char** argv) { return loop ? loop(argc, argv) : 0; }

OSErr ICAHostDouble::connectUSBDevice(std::uint32_t locationID) {
    std::lock_guard lock(mutex_);
    connects_.push_back(locationID);
    return connectStatus;
}

// The index is recorded before the refusal is decided. A refused object leaves *newObject
// untouched and uses up no id; accepted ones get 1000, 1001 and so on.
OSErr ICAHostDouble::newObjectInfoCreated(const ScannerObjectInfo*, std::uint32_t index,
                                          ICAObject* newObject) {
    std::lock_guard lock(mutex_);
    announced_.push_back(index);
    if (newObjectStatus != 0) return newObjectStatus;
    *newObject = nextObject_++;
    return 0;
}

std::vector<std::uint32_t> ICAHostDouble::announcedIndexes() const {
    std::lock_guard lock(mutex_);
    return announced_;
}

OSErr ICAHostDouble::sendNotification(ICD_ScannerSendNotificationPB& pb, bool wait) {
    {
        std::lock_guard lock(mutex_);
        notifications_.push_back({*pb.notificationDictionary, wait});
        if (wait) pb.replyCode = waitReply;
    }
    // Outside the lock: the hook may call back into the module.
    if (wait && onWaitedNotification) onWaitedNotification();
    return 0;
}

}  // namespace platform::icahost::testing
