// The module's side of the cross-process host: requests arrive on a socket handed over by the
// host program ("-d fd:N"), are served on the main thread's run loop by calling the callback
// table, and notifications go back over the same socket.
#pragma once

#include <map>
#include <memory>

#include "platform/icahost/ICAHost.h"

namespace platform::icahost {

class SocketHostSide : public HostSide {
public:
    int run(int argc, char** argv) override;
    OSErr connectUSBDevice(std::uint32_t locationID) override;
    OSErr newObjectInfoCreated(const ScannerObjectInfo* parent, std::uint32_t index,
                               ICAObject* newObject) override;
    OSErr sendNotification(ICD_ScannerSendNotificationPB& pb, bool wait) override;

    // One request; its reply. Kept apart from the socket for tests.
    PlistValue handle(const PlistValue& request, bool& end);

private:
    PlistValue open(const PlistValue& request);
    PlistValue onDevice(const std::string& op, const PlistValue& request,
                        ScannerObjectInfo& record);
    PlistValue sendMessage(const PlistValue& request, ScannerObjectInfo& record);
    PlistValue readFile(const PlistValue& request);

    int fd_ = -1;
    ICAObject nextObject_ = 1;
    std::map<ICAObject, std::unique_ptr<ScannerObjectInfo>> records_;
    // Objects the module announced (scanned images), by the id they were given.
    std::map<ICAObject, ScannerObjectInfo> images_;
};

}  // namespace platform::icahost
