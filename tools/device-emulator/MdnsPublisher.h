// Announces the emulated device over mDNS through the Avahi daemon, as the real device does:
// the model's service name, type and TXT record at the port the emulator listens on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/device-emulator/EmulatorModel.h"

namespace device_emulator {

class MdnsPublisher {
public:
    MdnsPublisher();
    ~MdnsPublisher();  // withdraws the service
    MdnsPublisher(const MdnsPublisher&) = delete;
    MdnsPublisher& operator=(const MdnsPublisher&) = delete;

    // Publishes on one interface (its index; 0 for all). `onEstablished` runs on Avahi's thread
    // with the name finally used (a clash with another service renames it). False with a
    // message when the daemon cannot be reached.
    bool start(const EmulatorModel& model, unsigned interfaceIndex, std::uint16_t port,
               std::function<void(const std::string&)> onEstablished, std::string* error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace device_emulator
