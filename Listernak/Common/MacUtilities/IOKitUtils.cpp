/*
 * Decides whether a USB device fits a Core Foundation matching dictionary, and hands out delivered
 * services one by one from a queue guarded by a mutex. ServiceMatcher reads the dictionary once,
 * in its constructor, and Matches then compares only the numbers it kept. Walking an iterator
 * takes services out of the queue, so it cannot go back to one already passed.
 */
#include "Listernak/Common/MacUtilities/IOKitUtils.h"

#include <cstring>

namespace MacUtilities {

namespace {
constexpr const char* kSource = "DeviceAccess/../Common/MacUtilities/IOKitUtils";
constexpr int kMasterPortLine = 275;

// Clears usable on failure but never sets it, so one bad value stays recorded. Only the low 16
// bits are kept: 0x11234 becomes 0x1234.
std::optional<std::uint16_t> NumberValue(CFTypeRef value, bool& usable) {
    std::int32_t number = 0;
    if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number)) {
        usable = false;
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(number);
}

bool KeyIs(CFTypeRef key, const char* name) {
    if (key == nullptr || CFGetTypeID(key) != CFStringGetTypeID()) return false;
    char text[64];
    return CFStringGetCString(static_cast<CFStringRef>(key), text, sizeof text,
                              kCFStringEncodingUTF8) &&
           std::strcmp(text, name) == 0;
}

}  // namespace

void IOIterator::Add(io_service_t service) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(service));
}

io_service_t IOIterator::Next() {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return nullptr;
    io_service_t next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

void IOIteratorClass::Reset() { current_ = iterator_ ? iterator_->Next() : nullptr; }

// Reset already takes the front of the queue, so both are the same step: with A and B waiting,
// Reset makes A current, Next makes B current, and another Next gives null.
void IOIteratorClass::Next() { Reset(); }

mach_port_t IOMasterPortClass::MasterPort() {
    mach_port_t port = platform::usb::host();
    if (!port) ThrowErrorCode(kSource, kMasterPortLine, platform::usb::kIOReturnError);
    return port;
}

// The caller owns the returned dictionary and must release it.
CFMutableDictionaryRef IOServiceMatching(const char* className) {
    CFMutableDictionaryRef matching = CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (matching == nullptr) return nullptr;
    CFStringRef name = CFStringCreateWithCString(nullptr, className, kCFStringEncodingUTF8);
    if (name == nullptr) {
        CFRelease(matching);
        return nullptr;
    }
    CFDictionarySetValue(matching, CFSTR("IOProviderClass"), name);
    // The dictionary retained the name when it was stored, so this reference can go.
    CFRelease(name);
    return matching;
}

ServiceMatcher::ServiceMatcher(CFDictionaryRef matching) {
    if (matching == nullptr) return;
    const CFIndex count = CFDictionaryGetCount(matching);
    std::vector<const void*> keys(static_cast<std::size_t>(count));
    std::vector<const void*> values(static_cast<std::size_t>(count));
    CFDictionaryGetKeysAndValues(matching, keys.data(), values.data());
    // Entries come in no fixed order, so two flags are joined after the loop: usable needs the
    // provider class to be seen, known drops at the first entry that cannot be honoured. An empty
    // dictionary therefore matches nothing.
    bool usable = false;
    bool known = true;
    for (CFIndex i = 0; i < count && known; ++i) {
        const CFTypeRef key = keys[static_cast<std::size_t>(i)];
        const CFTypeRef value = values[static_cast<std::size_t>(i)];
        if (KeyIs(key, "IOProviderClass")) {
            usable = value != nullptr && CFGetTypeID(value) == CFStringGetTypeID() &&
                     KeyIs(value, "IOUSBDevice");
        } else if (KeyIs(key, "idVendor")) {
            vendor_ = NumberValue(value, known);
        } else if (KeyIs(key, "idProduct")) {
            product_ = NumberValue(value, known);
        } else if (KeyIs(key, "bcdDevice")) {
            release_ = NumberValue(value, known);
        } else {
            known = false;
        }
    }
    usable_ = usable && known;
}

bool ServiceMatcher::Matches(const platform::usb::DeviceProperties& properties) const {
    if (!usable_) return false;
    auto fits = [](const std::optional<std::uint16_t>& wanted,
                   const std::optional<std::uint32_t>& value) {
        // A number not asked for fits any device; one asked for fails on a device that does not
        // report it.
        return !wanted || (value && static_cast<std::uint16_t>(*value) == *wanted);
    };
    return fits(vendor_, properties.idVendor) && fits(product_, properties.idProduct) &&
           fits(release_, properties.bcdDevice);
}

AutoIONotificationPort::AutoIONotificationPort(mach_port_t master)
    : IONotificationPortClass(platform::usb::NotificationPort::create(), std::move(master)) {
    // Tests the members, since the parameter was moved from in the initializer list.
    if (!port_ || !master_) throw ErrorCodeException(platform::usb::kIOReturnNoMemory);
}

}  // namespace MacUtilities
