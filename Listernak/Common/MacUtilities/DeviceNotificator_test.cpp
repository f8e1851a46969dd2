/*
 * Exercises dictionary matching and both notificator threads against a fake USB host, with no
 * hardware. The callbacks run on the notificator's thread and record what they see under a mutex;
 * the test thread plugs devices or sends messages and waits on the condition variable with a time
 * limit. Each step waits for the effect of the one before, because the expected calls depend on
 * whether a device arrives before or after registration.
 */
#include "Listernak/Common/MacUtilities/DeviceNotificator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/usb/testing/UsbDouble.h"

namespace MacUtilities {
namespace {

using platform::usb::DeviceProperties;
using platform::usb::testing::FakeDevice;
using platform::usb::testing::FakeHost;

// The tests tell devices apart by their location id, so each plugged device needs its own.
std::shared_ptr<FakeDevice> MakeDevice(std::uint16_t vendor, std::uint16_t product,
                                       std::uint16_t release, std::uint32_t location) {
    DeviceProperties p;
    p.idVendor = vendor;
    p.idProduct = product;
    p.bcdDevice = release;
    p.locationID = location;
    return std::make_shared<FakeDevice>(p, std::vector{platform::usb::testing::scannerInterface()});
}

// The caller owns the returned dictionary. The dictionary retains the numbers put into it, so the
// local wrappers may release theirs on return. Without a release, the bcdDevice key is left out
// altogether.
CFMutableDictionaryRef Matching(std::uint16_t vendor, std::uint16_t product,
                                std::optional<std::uint16_t> release) {
    CFMutableDictionaryRef d = IOServiceMatching("IOUSBDevice");
    AutoCFNumber v(vendor, nullptr), p(product, nullptr);
    CFDictionarySetValue(d, CFSTR("idVendor"), v.Get());
    CFDictionarySetValue(d, CFSTR("idProduct"), p.Get());
    if (release) {
        AutoCFNumber r(*release, nullptr);
        CFDictionarySetValue(d, CFSTR("bcdDevice"), r.Get());
    }
    return d;
}

// What the matching callback saw: the location ids of the services it walked, per call.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::uint32_t>> calls;
    std::thread::id thread;

    // Runs on the notificator's thread. The iterator is walked before the lock is taken, and an
    // empty walk is recorded too, so the test can see a callback that brought no device.
    static void Callback(void* refcon, io_iterator_t iterator) {
        auto* self = static_cast<Seen*>(refcon);
        IOIteratorClass walk(iterator);
        std::vector<std::uint32_t> locations;
        for (walk.Reset(); walk.Current(); walk.Next()) {
            std::uint32_t location = 0;
            walk.Current()->Device().getLocationID(location);
            locations.push_back(location);
        }
        std::lock_guard lock(self->mutex);
        self->thread = std::this_thread::get_id();
        self->calls.push_back(locations);
        self->changed.notify_all();
    }
    bool WaitForCalls(std::size_t n) {
        std::unique_lock lock(mutex);
        // The predicate looks at the count, so calls made before the wait began are not missed.
        // False means that ten seconds passed with fewer than n calls.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() >= n; });
    }
};

class DeviceNotificatorTest : public testing::Test {
protected:
    // The fake host must be in place before a test asks for MasterPort, and is taken out
    // afterwards so that the next test starts with its own.
    void SetUp() override { platform::usb::setHostForTesting(host); }
    void TearDown() override { platform::usb::setHostForTesting(nullptr); }
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
};

TEST(ServiceMatcherTest, ReleaseNumberCountsOnlyWhenInTheDictionary) {
    DeviceProperties device;
    device.idVendor = 0x8A11;  // above 0x7FFF: a negative 16-bit number in the dictionary
    device.idProduct = 0x0042;
    device.bcdDevice = 0x0100;
    struct Case {
        std::uint16_t vendor;
        std::optional<std::uint16_t> release;
        bool matches;
    };
    // The device has vendor 0x8A11 and release 0x0100. With no release in the dictionary the
    // vendor and product decide; 0x0200 fails on the release alone, and 0x8A12 fails on the vendor
    // although no release is asked for.
    const Case cases[] = {{0x8A11, std::nullopt, true},
                          {0x8A11, 0x0100, true},
                          {0x8A11, 0x0200, false},
                          {0x8A12, std::nullopt, false}};
    for (const Case& c : cases) {
        AutoCFMutableDictionary matching(Matching(c.vendor, 0x0042, c.release), true);
        EXPECT_EQ(ServiceMatcher(matching.Get()).Matches(device), c.matches)
            << std::hex << c.vendor << " release " << c.release.value_or(0xFFFF);
    }
    // A dictionary with only the class name matches any device of that class, while another class
    // name matches none.
    AutoCFMutableDictionary any(IOServiceMatching("IOUSBDevice"), true);
    EXPECT_TRUE(ServiceMatcher(any.Get()).Matches(device));
    AutoCFMutableDictionary other(IOServiceMatching("IOUSBInterface"), true);
    EXPECT_FALSE(ServiceMatcher(other.Get()).Matches(device));
}

TEST_F(DeviceNotificatorTest, TwoDictionariesCallBackTwiceAtOnceThenOnArrival) {
    // Plugged before the thread starts, so it has to come through the first dictionary's immediate
    // callback.
    host->plug(MakeDevice(0x1111, 0x0001, 1, 0x01100000));
    AutoCFMutableArray matchings(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks), true);
    AutoCFMutableDictionary first(Matching(0x1111, 0x0001, std::nullopt), true);
    AutoCFMutableDictionary second(Matching(0x2222, 0x0002, std::nullopt), true);
    CFArrayAppendValue(matchings, first.Get());
    CFArrayAppendValue(matchings, second.Get());

    DeviceNotificator notificator(IOMasterPortClass::MasterPort());
    Seen seen;
    MatchingDeviceNotificatorThread thread(kIOFirstMatchNotification, matchings.Get(),
                                           &Seen::Callback, &seen, notificator);
    thread.Start();
    // Both immediate callbacks must be over before the next device is plugged. Otherwise it could
    // already be attached when the second dictionary is registered, and turn up in calls[1] with
    // no third call.
    ASSERT_TRUE(seen.WaitForCalls(2));
    host->plug(MakeDevice(0x2222, 0x0002, 1, 0x01200000));
    host->plug(MakeDevice(0x3333, 0x0003, 1, 0x01300000));  // matches neither
    ASSERT_TRUE(seen.WaitForCalls(3));
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    std::lock_guard lock(seen.mutex);
    // Stop has joined the thread, so no further callback can raise the count. Exactly three calls
    // are expected: one device for the first dictionary, none for the second, then the arrival.
    ASSERT_EQ(seen.calls.size(), 3u);
    EXPECT_EQ(seen.calls[0], std::vector<std::uint32_t>{0x01100000});
    EXPECT_TRUE(seen.calls[1].empty());
    EXPECT_EQ(seen.calls[2], std::vector<std::uint32_t>{0x01200000});
    EXPECT_NE(seen.thread, std::this_thread::get_id());
}

TEST_F(DeviceNotificatorTest, StopRightAfterStartAndWithoutStartReturns) {
    AutoCFMutableArray empty(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks), true);
    DeviceNotificator notificator(IOMasterPortClass::MasterPort());
    Seen seen;
    // Repeated because the outcome depends on timing: Stop may come before the new thread has
    // recorded its run loop, and has to keep trying until it has. The array is empty, so no
    // callback is expected.
    for (int i = 0; i < 20; ++i) {
        MatchingDeviceNotificatorThread thread(kIOFirstMatchNotification, empty.Get(),
                                               &Seen::Callback, &seen, notificator);
        thread.Start();
        thread.Stop();
        EXPECT_FALSE(thread.IsRunning());
    }
    MatchingDeviceNotificatorThread never(kIOFirstMatchNotification, empty.Get(), &Seen::Callback,
                                          &seen, notificator);
    // Running was never set, so Stop goes straight to the join, which must accept a thread that
    // was not created.
    never.Stop();
    EXPECT_TRUE(seen.calls.empty());
}

struct Messages {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint32_t> types;
    static void Callback(void* refcon, io_service_t, std::uint32_t type, void*) {
        auto* self = static_cast<Messages*>(refcon);
        std::lock_guard lock(self->mutex);
        self->types.push_back(type);
        self->changed.notify_all();
    }
};

TEST_F(DeviceNotificatorTest, InterestThreadDeliversMessagesAndEndsWhenRegistrationFails) {
    auto device = MakeDevice(0x1111, 0x0001, 1, 0x01100000);
    host->plug(device);
    auto service = std::make_shared<IOService>(platform::usb::testing::makeClient(device));
    DeviceNotificator notificator(IOMasterPortClass::MasterPort());
    Messages messages;
    {
        GeneralInterestDeviceNotificatorThread thread(service, &Messages::Callback, &messages,
                                                      notificator);
        thread.Start();
        // A message sent before the listener is registered would reach nobody, and the wait below
        // would time out.
        ASSERT_TRUE(device->waitForInterestListeners(1, 10000));
        device->sendMessage(platform::usb::kIOMessageServiceIsAttemptingOpen);
        // Declared after the thread, so the mutex is unlocked before the thread's destructor
        // joins. A callback waiting for it would otherwise block that join.
        std::unique_lock lock(messages.mutex);
        ASSERT_TRUE(messages.changed.wait_for(lock, std::chrono::seconds(10),
                                              [&] { return !messages.types.empty(); }));
        EXPECT_EQ(messages.types[0], platform::usb::kIOMessageServiceIsAttemptingOpen);
    }
    // A device that has gone takes no listener: the thread ends by itself.
    host->unplug(device);
    // The host grants no listener here, so AddInterestNotification throws inside the new thread,
    // Run is skipped and running turns false without a Stop.
    GeneralInterestDeviceNotificatorThread failed(service, &Messages::Callback, &messages,
                                                  notificator);
    testing::internal::CaptureStderr();
    failed.Start();
    // Allows about one second: 500 rounds of 2 ms.
    for (int i = 0; i < 500 && failed.IsRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(failed.IsRunning());
    failed.Stop();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("throw : FILE="), std::string::npos);
}

}  // namespace
}  // namespace MacUtilities
