/*
 * Drives the Bonjour search with a fake network and checks what reaches the delegate. The fixture
 * starts a search for one supported product, "AB12", and takes hold of the fake browser; tests
 * then announce or remove services and complete their resolves by hand, which makes each step
 * observable. Later tests leave the fixture: one reads addresses and TXT values directly, one lets
 * the run loop deliver the events, and one searches without any fake.
 */
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVNetService.h"

#include <gtest/gtest.h>

#include "platform/bonjour/testing/BonjourDouble.h"
#include "platform/runloop/RunLoop.h"
#include "platform/syslog/SystemLog.h"

namespace {

using platform::bonjour::TxtRecord;
using platform::bonjour::testing::FakeBonjour;
using platform::bonjour::testing::FakeBrowser;
using platform::bonjour::testing::FakeService;
using platform::bonjour::testing::socketAddress;

// TXT values are raw bytes, so texts are converted and invalid UTF-8 can be written as a byte
// list.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Keeps copies of the records, since the references passed in are valid only during the call.
struct RecordingDelegate : MRVNetServiceDelegate {
    void findNetDevice(const comKorvalenNdLoomfieldScannerMRVDeviceInfo& info) override {
        found.push_back(info);
    }
    void removedNetDevice(const comKorvalenNdLoomfieldScannerMRVDeviceInfo& info) override {
        removed.push_back(info);
    }
    std::vector<comKorvalenNdLoomfieldScannerMRVDeviceInfo> found;
    std::vector<comKorvalenNdLoomfieldScannerMRVDeviceInfo> removed;
};

class NetServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is installed before the search starts and taken out in TearDown, because the
        // pointer must not outlast the fixture's log member.
        platform::setSystemLogForTesting(&log);
        service.setDelegateNetService(&delegate);
        // supportProducts() returns a reference to the service's own list, so this assignment
        // changes the filter directly.
        service.supportProducts() = {"AB12"};
        service.startSearchingNetDeviceForServicesType_inDomain("_scanner._tcp.", "local.");
        browser = fake.lastBrowser();
        ASSERT_NE(browser, nullptr);
    }
    void TearDown() override { platform::setSystemLogForTesting(nullptr); }

    // Plays a found service up to the pending state: the resolve has been requested, but it ends
    // only when the test calls resolveNow().
    std::shared_ptr<FakeService> announce(const std::string& name, std::optional<TxtRecord> txt) {
        auto s = std::make_shared<FakeService>(name, "_scanner._tcp.", "local.");
        // Scripted for the resolve to deliver; nullopt stands for a service without a TXT record.
        s->resolvedTxt = std::move(txt);
        s->resolvedAddresses = {socketAddress("192.0.2.7")};
        browser->find(s);
        return s;
    }
    bool logged(const std::string& text) const {
        for (const auto& e : log.entries()) {
            if (e.text == text) return true;
        }
        return false;
    }

    platform::RecordingSystemLog log;
    FakeBonjour fake;
    RecordingDelegate delegate;
    // Declared after log, fake and delegate, so it is destroyed before them and its destructor can
    // still end a running search.
    comKorvalenNdLoomfieldScannerMRVNetService service;
    FakeBrowser* browser = nullptr;
};

TEST_F(NetServiceTest, ReportsResolvedServicesOfSupportedProductsOnly) {
    struct Case {
        const char* what;
        std::optional<TxtRecord> txt;
        bool reported;
        const char* product;
    };
    // The brackets go before the comparison, so "(Model AB12)" ends in "AB12", while "AB12 Plus"
    // merely starts with it. usb_MDL plays no part in the filter. 0xFF cannot occur in UTF-8, so
    // that product reads as "" despite its ending.
    const Case cases[] = {
        {"suffix in parentheses", TxtRecord{{"product", bytes("(Model AB12)")}}, true,
         "Model AB12"},
        {"other case", TxtRecord{{"product", bytes("ab12")}}, true, "ab12"},
        {"longer name", TxtRecord{{"product", bytes("AB12 Plus")}}, false, ""},
        {"parentheses only", TxtRecord{{"product", bytes("()")}}, false, ""},
        {"no product key", TxtRecord{{"usb_MDL", bytes("AB12")}}, false, ""},
        {"no TXT record", std::nullopt, false, ""},
        {"not UTF-8", TxtRecord{{"product", {0xFF, 'A', 'B', '1', '2'}}}, false, ""},
    };
    for (const Case& c : cases) {
        // The fixture's delegate collects across rows, so it is emptied to keep the counts per
        // row.
        delegate.found.clear();
        auto s = announce(c.what, c.txt);
        EXPECT_TRUE(s->resolving()) << c.what;
        EXPECT_DOUBLE_EQ(s->lastTimeout(), 3.0);
        // Asserted before the resolve, so the empty list afterwards proves a removal and not that
        // the service was never stored.
        ASSERT_EQ(service.resolving().size(), 1u) << c.what;
        s->resolveNow();
        // Holds for rejected products too, since the service leaves the list whatever the filter
        // decides.
        EXPECT_TRUE(service.resolving().empty()) << c.what;
        ASSERT_EQ(delegate.found.size(), c.reported ? 1u : 0u) << c.what;
        if (c.reported) {
            const auto& info = delegate.found[0];
            EXPECT_EQ(info.type(), comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeNetwork);
            EXPECT_EQ(info.name(), c.what);
            EXPECT_EQ(info.bounjourProductName(), c.product);
            EXPECT_EQ(info.ipv4(), "192.0.2.7");
            // The service has only an IPv4 address, and the missing family arrives as "" rather
            // than nullopt.
            EXPECT_EQ(info.ipv6(), "");
        }
    }
}

TEST_F(NetServiceTest, EmptyProductListReportsNothing) {
    service.supportProducts().clear();
    // This product would pass with the fixture's list, so the silence comes from the empty list
    // alone.
    auto s = announce("Office", TxtRecord{{"product", bytes("AB12")}});
    s->resolveNow();
    EXPECT_TRUE(delegate.found.empty());
}

TEST_F(NetServiceTest, FailedResolutionIsDroppedSilently) {
    auto s = std::make_shared<FakeService>("Office", "_scanner._tcp.", "local.");
    // Makes the resolve end in netService_didNotResolve, which only drops the entry.
    s->resolveFails = true;
    browser->find(s);
    s->resolveNow();
    EXPECT_TRUE(service.resolving().empty());
    EXPECT_TRUE(delegate.found.empty());
}

TEST_F(NetServiceTest, RemovalIsReportedWithoutFilterAndStopsAPendingResolve) {
    auto never = std::make_shared<FakeService>("Never seen", "_scanner._tcp.", "local.");
    // Never announced and without a product, yet the removal is passed on.
    browser->remove(never);
    ASSERT_EQ(delegate.removed.size(), 1u);
    EXPECT_EQ(delegate.removed[0].name(), "Never seen");
    EXPECT_TRUE(logged("netService::didRemoveService {Never seen}"));

    auto pending = announce("Office", TxtRecord{{"product", bytes("AB12")}});
    // The browser may hand over another object for the same service.
    browser->remove(std::make_shared<FakeService>("Office", "_scanner._tcp.", "local."));
    // The other object was matched to the pending one by isEqual, and the pending one was stopped.
    EXPECT_FALSE(pending->resolving());
    // Logged because the service still had its delegate when it was stopped.
    EXPECT_TRUE(logged("netService::DidStop {Office}"));
    EXPECT_EQ(service.resolving().size(), 1u);  // kept until the search stops
    // One removal for "Never seen" and one for "Office".
    EXPECT_EQ(delegate.removed.size(), 2u);
    service.stopSearchingNetDevice();
    EXPECT_TRUE(service.resolving().empty());
}

TEST_F(NetServiceTest, StartsOnceAndStopsOnce) {
    // Ignored because SetUp already started a search; the type and domain checked below are still
    // the first ones.
    service.startSearchingNetDeviceForServicesType_inDomain("_other._tcp.", "local.");
    EXPECT_EQ(fake.browsers().size(), 1u);
    EXPECT_EQ(browser->searchCount(), 1);
    EXPECT_EQ(browser->searchedType(), "_scanner._tcp.");
    EXPECT_EQ(browser->searchedDomain(), "local.");
    // Left unresolved, so that stopping the search has a pending service to stop.
    auto pending = announce("Office", std::nullopt);
    service.stopSearchingNetDevice();
    EXPECT_FALSE(service.bSearching());
    EXPECT_EQ(pending->stopCount(), 1);
    // Returns at once as no search is running, so the stop count stays at 1.
    service.stopSearchingNetDevice();
    EXPECT_EQ(pending->stopCount(), 1);
}

TEST(NetServiceAdditions, AddressTextsAndTxtValues) {
    FakeService s("Office", "_scanner._tcp.", "local.");
    // The families alternate, so the result shows that each keeps its own last address regardless
    // of order.
    s.resolvedAddresses = {socketAddress("192.0.2.1"), socketAddress("2001:db8::5"),
                           socketAddress("192.0.2.9"), socketAddress("fe80::1", 1)};
    s.resolvedTxt = TxtRecord{{"usb_MDL", bytes("RK730")}, {"product", bytes("(RK730 tq)")}};
    // No delegate is involved here; the resolve only makes the scripted addresses and TXT record
    // readable.
    s.resolveWithTimeout(1);
    s.resolveNow();
    const auto addresses = BonjourViewControllerAdditions::getIPAddresses(s);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0], "192.0.2.9");  // the last of each family wins
    // The interface's name depends on the host, so only the prefix is compared, and the next check
    // requires something after the "%".
    EXPECT_EQ(addresses[1].rfind("fe80::1%", 0), 0u) << addresses[1];  // zone of interface 1
    EXPECT_GT(addresses[1].size(), std::string("fe80::1%").size());
    EXPECT_EQ(BonjourViewControllerAdditions::productName(s), "RK730 tq");
    EXPECT_EQ(BonjourViewControllerAdditions::modelName(s), "RK730");

    // A service that was never resolved yields two empty texts, not an empty vector.
    FakeService bare("Bare", "_scanner._tcp.", "local.");
    EXPECT_EQ(BonjourViewControllerAdditions::getIPAddresses(bare),
              (std::vector<std::string>{"", ""}));
    EXPECT_EQ(BonjourViewControllerAdditions::productName(bare), "");
    EXPECT_EQ(BonjourViewControllerAdditions::modelName(bare), "");
}

// The scripted network a settings host plays: found and resolved on the run loop, never inside
// the search call; a service of another type stays unseen, and a stopped search hears nothing.
TEST(NetServiceScriptedNetwork, AnnouncedServicesAreFoundAndResolvedOnTheRunLoop) {
    const auto serviceOf = [](const std::string& name, const std::string& type) {
        auto s = std::make_shared<FakeService>(name, type, "local.");
        s->resolvedAddresses = {socketAddress("192.0.2.7")};
        s->resolvedTxt = TxtRecord{{"product", bytes("(AB12)")}};
        return s;
    };
    const auto runLoop = [] {
        platform::runloop::RunLoop::current().runInMode(platform::runloop::kDefaultMode,
                                                        std::chrono::milliseconds(50));
    };
    // Shared by both passes and created before either service, so it outlives their searches.
    FakeBonjour fake;
    fake.announce(serviceOf("Office", "_scanner._tcp."));
    fake.announce(serviceOf("Printer", "_ipp._tcp."));
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "stopped first" : "searching");
        RecordingDelegate delegate;
        comKorvalenNdLoomfieldScannerMRVNetService service;
        service.setDelegateNetService(&delegate);
        service.supportProducts() = {"AB12"};
        service.startSearchingNetDeviceForServicesType_inDomain("_scanner._tcp.", "local.");
        // Empty even though the service was announced before the search, because events wait for
        // the run loop.
        EXPECT_TRUE(delegate.found.empty());
        // Stopping before the loop runs means that events already on their way must not reach the
        // delegate.
        if (stopFirst) service.stopSearchingNetDevice();
        runLoop();
        if (stopFirst) {
            EXPECT_TRUE(delegate.found.empty());
            continue;
        }
        ASSERT_EQ(delegate.found.size(), 1u);
        EXPECT_EQ(delegate.found[0].name(), "Office");
        EXPECT_EQ(delegate.found[0].ipv4(), "192.0.2.7");
        // Found, resolved and dropped from the list within the one run of the loop.
        EXPECT_TRUE(service.resolving().empty());
    }
}

// No FakeBonjour exists here. What the delegate hears is not checked, only that the search can be
// started, run and stopped.
TEST(NetServiceAvahi, SearchWithoutADaemonStartsAndStops) {
    comKorvalenNdLoomfieldScannerMRVNetService service;
    RecordingDelegate delegate;
    service.setDelegateNetService(&delegate);
    service.supportProducts() = {"AB12"};
    service.startSearchingNetDeviceForServicesType_inDomain("_scanner._tcp.", "local.");
    // The flag tells that a search was started, not that a daemon answered.
    EXPECT_TRUE(service.bSearching());
    platform::runloop::RunLoop::current().runInMode(platform::runloop::kDefaultMode,
                                                    std::chrono::milliseconds(200));
    service.stopSearchingNetDevice();
    EXPECT_FALSE(service.bSearching());
}

}  // namespace
