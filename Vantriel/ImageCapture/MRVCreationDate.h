// The creation date of an object record as the host shows it: local time
// "year:month:day hour:minute:second", "0000:00:00 00:00:00" when it cannot be formatted.
#pragma once

#include <cstring>
#include <ctime>

#include "platform/icahost/ICAHost.h"

inline void MRVFillCreationDate(ScannerObjectInfo& info) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[sizeof(info.creationDate)] = {};
    if (!localtime_r(&now, &local) ||
        std::strftime(text, sizeof(text), "%Y:%m:%d %H:%M:%S", &local) != sizeof(text) - 1)
        std::strcpy(text, "0000:00:00 00:00:00");
    std::memcpy(info.creationDate, text, sizeof(text));
}
