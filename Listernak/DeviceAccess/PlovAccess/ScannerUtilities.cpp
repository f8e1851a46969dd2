// The free functions of the command set: the result-code names, the number parser and the USB
// transport parameter built from the bundle's list of device ids.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Listernak/Common/MacUtilities/CFWrappers.h"
#include "Listernak/DeviceAccess/PlovAccess/ScannerAccessor.h"

namespace Scanner {

namespace {

struct ErrorName {
    int code;
    const char* name;
};

// Searched from the top by GetErrorString. The numbering has gaps, for instance 1009 to 1012 and
// 1018, and codes in them have no name. The last code does not fit a positive int, so the cast
// stores it as -536854447.
constexpr ErrorName kErrorNames[] = {
    {1000, "SCANNER_INTERNAL_ERROR"},
    {1001, "COMMAND_BUSY"},
    {1002, "COMMAND_ABORTED"},
    {1003, "DEVICE_OFFLINE"},
    {1004, "DEVICE_NOT_CONFIGURED"},
    {1005, "DEVICE_BUSY"},
    {1006, "DEVICE_CHECK_CONDITION"},
    {1007, "DEVICE_SCANNING"},
    {1008, "DEVICE_RESERVATION_CONFLICT"},
    {1013, "PAB_AUTH_ERROR"},
    {1014, "PAB_FATAL_ERROR"},
    {1015, "PAB_BUSY"},
    {1016, "PAB_ILLEGAL_REQUEST"},
    {1017, "PAB_DATA_CONSISTENCY_ERROR"},
    {1020, "NOT_READY"},
    {1021, "SCANNER_NOT_READY"},
    {1022, "ADF_COVER_OPEN_ERROR"},
    {1023, "ADF_COVER_OPEN_ERROR_JAM"},
    {1024, "ADF_COVER_OPEN_ERROR_CLOSED"},
    {1026, "MEDIUM_ERROR"},
    {1027, "MEDIA_NOT_PRESENT"},
    {1028, "MEDIA_LOAD_OR_EJECT_FAILED"},
    {1029, "HARDWARE_ERROR"},
    {1030, "LAMP_FAILURE"},
    {1031, "SCAN_HEAD_POSITIONING_ERROR"},
    {1032, "ILLEGAL_REQUEST"},
    {1033, "PARAMETER_LIST_LENGTH_ERROR"},
    {1034, "INVALID_COMMAND_OPERATION_CODE"},
    {1035, "INVALID_FIELD_IN_PARAMETER"},
    {1036, "INVALID_FILED_IN_PARAMETER_LIST"},
    {1037, "DATA_REMAINS"},
    {1038, "IMAGE_DATA_REMAINS"},
    {1039, "CANCELLED"},
    {1040, "SCANNER_JOB_CANCELLED"},
    {1041, "ABORTED_COMMAND"},
    {static_cast<int>(0xE0004051), "USB_TIMEOUT_ERROR"},  // the USB transaction time-out
};

// strtoull leaves `end` at the start when it finds no number. Text after the digits is ignored,
// and of a larger value the low 32 bits are kept.
std::uint32_t ReadNumber(const char* text, int base) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, base);
    return end == text ? 0 : static_cast<std::uint32_t>(value);
}

// The number a string under the key holds; 0 for anything else.
std::uint32_t NumberUnder(CFDictionaryRef dictionary, CFStringRef key) {
    const void* value = CFDictionaryGetValue(dictionary, key);
    // The null test comes first because CFGetTypeID needs a real object, and the type test guards
    // the cast below. The value is borrowed from the dictionary and not released.
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) return 0;
    return StringToNumber(static_cast<CFStringRef>(value));
}

}  // namespace

// Null for an unlisted code, so callers have to test the result before printing it.
const char* GetErrorString(int code) {
    for (const ErrorName& entry : kErrorNames) {
        if (entry.code == code) return entry.name;
    }
    return nullptr;
}

std::uint32_t StringToNumber(const char* text) {
    if (text == nullptr) return 0;
    // "1234" gives 0x1234, so ids are taken as hexadecimal with or without 0x. Decimal is tried
    // only after a result of 0.
    const std::uint32_t hex = ReadNumber(text, 16);
    return hex != 0 ? hex : ReadNumber(text, 10);
}

std::uint32_t StringToNumber(CFStringRef text) {
    if (text == nullptr) return 0;
    std::string ascii;
    // A character outside ASCII becomes '?', which ends the number: digits before it still count.
    MacUtilities::CFStringClass(text).GetString(ascii, kCFStringEncodingASCII, '?');
    return StringToNumber(ascii.c_str());
}

// The caller receives an object made with new. Null comes back only for a null dictionary; a
// missing or mistyped device list gives a parameter built with no ids.
USBTransportIDParameter* CreateUSBTransportIDParameter(CFDictionaryRef deviceInfo, bool isPlov) {
    if (deviceInfo == nullptr) {
        std::fputs("CreateUSBTransportIDParameter: inDeviceInfo == NULL.\n", stderr);
        return nullptr;
    }
    std::vector<USBDeviceID> ids;
    const void* devices = CFDictionaryGetValue(deviceInfo, CFSTR("IOUSBDevice"));
    if (devices != nullptr && CFGetTypeID(devices) == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(devices);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            const void* element = CFArrayGetValueAtIndex(array, i);
            // An element that is not a dictionary is skipped, and the rest of the list is still
            // read.
            if (element == nullptr || CFGetTypeID(element) != CFDictionaryGetTypeID()) continue;
            const auto entry = static_cast<CFDictionaryRef>(element);
            USBDeviceID id;
            // Ids keep their low 16 bits. A missing or unreadable number becomes 0, and the entry
            // is added all the same.
            id.vendorID = static_cast<std::uint16_t>(NumberUnder(entry, CFSTR("vendor")));
            id.productID = static_cast<std::uint16_t>(NumberUnder(entry, CFSTR("product")));
            ids.push_back(id);
        }
    }
    return new USBTransportIDParameter(ids.data(), ids.size(), isPlov);
}

}  // namespace Scanner
