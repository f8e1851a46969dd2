/*
 * Exercises delivery by name and the promise that removal waits for running handlers. The threaded
 * tests use atomic flags to make sure the handler is already inside before the main thread removes
 * the observer. A short sleep then holds it there, so a removal that did not wait would find the
 * finished flag still false.
 */
#include "platform/notification/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::notification::Notification;
using platform::notification::NotificationCenter;

namespace {

TEST(NotificationCenterTest, DeliversByNameUntilRemoved) {
    NotificationCenter center;
    int a = 0, b = 0;
    // Only the addresses serve as observer keys; the values are never read.
    int keyA, keyB;
    center.addObserver(&keyA, "N", [&](const Notification& n) {
        EXPECT_EQ(n.name, "N");
        ++a;
    });
    center.addObserver(&keyB, "Other", [&](const Notification&) { ++b; });
    center.post("N");
    center.post("N", &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    center.removeObserver(&keyA);
    center.post("N");
    EXPECT_EQ(a, 2);
}

// The removal inside the handler returns at once because the only running thread is the caller.
// The second post finds no entry, so the count stays 1.
TEST(NotificationCenterTest, HandlerMayRemoveItself) {
    NotificationCenter center;
    int key, calls = 0;
    center.addObserver(&key, "N", [&](const Notification&) {
        ++calls;
        center.removeObserver(&key);
    });
    center.post("N");
    center.post("N");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, RemoveWaitsForHandlerOnOtherThread) {
    NotificationCenter center;
    int key;
    std::atomic<bool> inside{false}, finished{false};
    center.addObserver(&key, "N", [&](const Notification&) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    std::thread poster([&] { center.post("N"); });
    while (!inside) std::this_thread::yield();
    // Must block until the handler returns; the check below depends on it.
    center.removeObserver(&key);
    EXPECT_TRUE(finished);
    poster.join();
}

// A handler that removes its own observer and goes on working (a cancel handler that then wakes
// the waiting request): the owner's removal on another thread still waits for it to return
// before the observer may be destroyed.
TEST(NotificationCenterTest, RemoveWaitsForAHandlerThatRemovedItsOwnObserver) {
    NotificationCenter center;
    int key;
    std::atomic<bool> removed{false}, finished{false};
    center.addObserver(&key, "N", [&](const Notification&) {
        center.removeObserver(&key);
        removed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    std::thread poster([&] { center.post("N"); });
    while (!removed) std::this_thread::yield();
    // The handler has already taken the entry out of the registered list, so this call finds it
    // only among the draining ones.
    center.removeObserver(&key);
    EXPECT_TRUE(finished);
    poster.join();
}

}  // namespace
