/*
 * Runs one registration through its life on the process-wide Darwin centre: add, post from another
 * thread, remove, post again. A plain callback records what arrives in the Seen object passed as
 * the token.
 */
#include "platform/notification/DarwinNotifyCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace pn = platform::notification;

namespace {

struct Seen {
    std::vector<std::string> names;
    pn::CFNotificationCenterRef center = nullptr;
    bool objectsNull = true;
};

void record(pn::CFNotificationCenterRef center, void* observer, const std::string& name,
            const void* object, const void* userInfo) {
    auto* seen = static_cast<Seen*>(observer);
    seen->names.push_back(name);
    seen->center = center;
    // Once a non-null pointer has arrived, the flag stays false.
    seen->objectsNull = seen->objectsNull && object == nullptr && userInfo == nullptr;
}

TEST(DarwinNotifyCenterTest, TokenReachesTheCallbackUntilRemoved) {
    auto* center = pn::CFNotificationCenterGetDarwinNotifyCenter();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center, pn::CFNotificationCenterGetDarwinNotifyCenter());
    EXPECT_NE(center, &pn::NotificationCenter::defaultCenter());
    Seen a, b;
    pn::CFNotificationCenterAddObserver(center, &a, record, "press");
    pn::CFNotificationCenterAddObserver(center, &b, record, "other");
    std::thread poster([&] { pn::CFNotificationCenterPostNotification(center, "press"); });
    // Delivery happens on the posting thread, so after the join the records are complete and can
    // be read without a lock.
    poster.join();
    // The in-process default centre is a separate instance.
    pn::NotificationCenter::defaultCenter().post("press");
    EXPECT_EQ(a.names, std::vector<std::string>{"press"});
    EXPECT_EQ(a.center, center);
    EXPECT_TRUE(a.objectsNull);
    EXPECT_TRUE(b.names.empty());
    pn::CFNotificationCenterRemoveEveryObserver(center, &a);
    pn::CFNotificationCenterPostNotification(center, "press");
    EXPECT_EQ(a.names.size(), 1u);
    // The centre outlives the test, so it must not keep a pointer to the local b.
    pn::CFNotificationCenterRemoveEveryObserver(center, &b);
}

}  // namespace
