// The library's own logger class, of which Lstk_Initialize makes the one instance.
#pragma once

#include "Listernak/DeviceAccess/ZRScannerLogger.h"

namespace Lstk {

class LstkLogger : public ZRScannerLogger {
public:
    using ZRScannerLogger::ZRScannerLogger;
};

}  // namespace Lstk
