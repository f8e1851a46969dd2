// In-process image-capture host: tests call the module's callback table directly, every
// notification is recorded and waiting ones get a scripted reply.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/icahost/ICAHost.h"

namespace platform::icahost::testing {

class ICAHostDouble : public HostSide {
public:
    ICAHostDouble();
    ~ICAHostDouble() override;
    ICAHostDouble(const ICAHostDouble&) = delete;
    ICAHostDouble& operator=(const ICAHostDouble&) = delete;

    // What ICD_ScannerMain does; returns 0 when unset.
    std::function<int(int argc, char** argv)> loop;
    OSErr connectStatus = 0;
    std::int32_t waitReply = 0;
    OSErr newObjectStatus = 0;  // non-zero refuses announced objects
    // Runs on the module's thread before each reply to a waited notification.
    std::function<void()> onWaitedNotification;

    struct Sent {
        PlistValue dictionary;
        bool waited = false;
    };
    std::vector<Sent> notifications() const;
    std::vector<std::uint32_t> connectRequests() const;
    // The index of every object announcement, refused ones too.
    std::vector<std::uint32_t> announcedIndexes() const;

    int run(int argc, char** argv) override;
    OSErr connectUSBDevice(std::uint32_t locationID) override;
    OSErr newObjectInfoCreated(const ScannerObjectInfo* parent, std::uint32_t index,
                               ICAObject* newObject) override;
    OSErr sendNotification(ICD_ScannerSendNotificationPB& pb, bool wait) override;

private:
    mutable std::mutex mutex_;
    std::vector<Sent> notifications_;
    std::vector<std::uint32_t> connects_;
    std::vector<std::uint32_t> announced_;
    ICAObject nextObject_ = 1000;
};

}  // namespace platform::icahost::testing
