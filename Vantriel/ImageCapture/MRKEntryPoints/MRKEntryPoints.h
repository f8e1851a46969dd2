// The host's callbacks and the process-wide device table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "platform/icahost/ICAHost.h"

// USB location id, FireWire identifier or Bonjour service name.
using MRKDeviceKey = std::variant<std::uint32_t, std::uint64_t, std::string>;

struct MRKScannerRelease {
    void operator()(void* scanner) const;
};
using MRKScannerRef = std::unique_ptr<void, MRKScannerRelease>;
using MRKScannersDictionary = std::map<MRKDeviceKey, MRKScannerRef>;

// The open virtual scanners; every access holds _gScannersMutex.
extern std::unique_ptr<MRKScannersDictionary> _gScannersDictionary;
extern std::mutex _gScannersMutex;

// Puts the module's callbacks into gICDScannerCallbackFunctions.
void MRKFillCallbackTable();
// Empties the table; the scanners are destroyed after the lock is released.
void MRKDropAllScanners();
