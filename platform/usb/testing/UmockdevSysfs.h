// The emulated scanner's sysfs entry and device node, in the record form umockdev's test bed
// reads: the properties libusb and udev look at and the descriptors (a printer interface, then
// the scanner interface with bulk-out 0x01, bulk-in 0x82 and interrupt-in 0x83).
#pragma once

#include <string>

#include "platform/usb/testing/UmockdevScanner.h"

namespace platform::usb::testing {

std::string devNodeOf(const UmockdevIdentity& identity);  // "/dev/bus/usb/001/005"
std::string sysPathOf(const UmockdevIdentity& identity);  // "/sys/devices/1-2"
std::string sysfsRecord(const UmockdevIdentity& identity);

}  // namespace platform::usb::testing
