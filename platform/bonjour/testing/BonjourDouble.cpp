/*
 * Plays Bonjour in process, either by hand or from a scripted network. By hand, resolveNow, find
 * and remove call the delegate at once. Announced services instead answer through one-shot timers
 * on the current thread's run loop: a search arms a timer that reports the matches, and a resolve
 * arms one that ends it. FakeBonjour owns the network, shares it with its browsers and installs
 * the factories. Timers are cancelled on the current thread's loop, so stop and destroy an object
 * on the thread that started it.
 */
#include "platform/bonjour/testing/BonjourDouble.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "platform/runloop/RunLoop.h"

namespace platform::bonjour::testing {

using runloop::RunLoop;

namespace {

// A one-shot timer due now on the calling thread's loop.
std::uint64_t onLoop(std::function<void()> fire) {
    return RunLoop::current().addTimer(RunLoop::Clock::now(), runloop::kDefaultMode,
                                       std::move(fire));
}

// Does nothing for 0, which stands for no timer, and resets the id so that a second cancel is
// harmless.
void cancelOnLoop(std::uint64_t& timer) {
    if (timer != 0) RunLoop::current().remove(timer);
    timer = 0;
}

}  // namespace

FakeService::FakeService(std::string name, std::string type, std::string domain)
    : name_(std::move(name)), type_(std::move(type)), domain_(std::move(domain)) {}

// The pending timer captured this, so it must not outlive the service.
FakeService::~FakeService() { cancelOnLoop(resolveTimer_); }

void FakeService::resolveWithTimeout(double seconds) {
    resolving_ = true;
    lastTimeout_ = seconds;
    ++resolveCount_;
    // A second resolve before the timer fires updates the count and time-out but shares the
    // pending timer, so the delegate hears one result.
    if (resolvesOnLoop && resolveTimer_ == 0) {
        resolveTimer_ = onLoop([this] {
            // Zeroed first, because this timer is spent: a delegate that resolves again from its
            // callback can then arm a new one.
            resolveTimer_ = 0;
            resolveNow();
        });
    }
}

void FakeService::stop() {
    ++stopCount_;
    // Comes before the early return, so no timer stays armed whichever way stop() ends.
    cancelOnLoop(resolveTimer_);
    if (!resolving_) return;
    resolving_ = false;
    if (delegate_ != nullptr) delegate_->netServiceDidStop(*this);
}

std::vector<sockaddr_storage> FakeService::addresses() const {
    return resolved_ ? resolvedAddresses : std::vector<sockaddr_storage>{};
}

std::optional<TxtRecord> FakeService::txtRecord() const {
    return resolved_ ? resolvedTxt : std::nullopt;
}

// Ends the resolve for both the timer and a test calling it directly. If the test gets there
// first, the timer later finds resolving_ false and does nothing.
void FakeService::resolveNow() {
    if (!resolving_) return;
    resolving_ = false;
    if (resolveFails) {
        if (delegate_ != nullptr) delegate_->netService_didNotResolve(*this, -1);
        return;
    }
    resolved_ = true;
    if (delegate_ != nullptr) delegate_->netServiceDidResolveAddress(*this);
}

FakeBrowser::FakeBrowser(std::shared_ptr<const FakeNetwork> network)
    : network_(std::move(network)) {}

FakeBrowser::~FakeBrowser() { cancelOnLoop(findTimer_); }

void FakeBrowser::searchForServicesOfType_inDomain(const std::string& type,
                                                   const std::string& domain) {
    type_ = type;
    domain_ = domain;
    searching_ = true;
    ++searchCount_;
    // An empty network arms no timer, so this search will not find services announced later. Once
    // armed, the timer reads the network, type and domain as they are when it fires, so a repeated
    // search needs no second one.
    if (network_ && !network_->empty() && findTimer_ == 0) {
        findTimer_ = onLoop([this] {
            findTimer_ = 0;
            findNetwork();
        });
    }
}

void FakeBrowser::stop() {
    searching_ = false;
    ++stopCount_;
    cancelOnLoop(findTimer_);
}

void FakeBrowser::findNetwork() {
    // Matches are collected first: the last one must be known for moreComing, and a delegate may
    // announce services without disturbing the loop. Three matches are reported with true, true,
    // false; a single one with false.
    std::vector<std::shared_ptr<FakeService>> found;
    for (const auto& service : *network_) {
        if (service->type() == type_ && service->domain() == domain_) found.push_back(service);
    }
    for (std::size_t i = 0; i < found.size(); ++i) find(found[i], i + 1 < found.size());
}

void FakeBrowser::find(const std::shared_ptr<FakeService>& service, bool moreComing) {
    // Checked for each service, so a delegate that calls stop() on the first match hears no more
    // of them.
    if (searching_ && delegate_ != nullptr) {
        delegate_->netServiceBrowser_didFindService_moreComing(*this, service, moreComing);
    }
}

void FakeBrowser::remove(const std::shared_ptr<FakeService>& service, bool moreComing) {
    if (searching_ && delegate_ != nullptr) {
        delegate_->netServiceBrowser_didRemoveService_moreComing(*this, service, moreComing);
    }
}

FakeBonjour::FakeBonjour()
    : browsers_(std::make_shared<std::vector<FakeBrowser*>>()),
      services_(std::make_shared<std::vector<std::shared_ptr<FakeService>>>()),
      network_(std::make_shared<FakeNetwork>()) {
    // The factories hold the shared lists, not this, so copies handed out by factories() stay
    // usable after this object is gone.
    auto services = services_;
    factories_.service = [services](const std::string& name, const std::string& type,
                                    const std::string& domain) -> std::shared_ptr<Service> {
        // A service made by name does not join the network and has resolvesOnLoop unset, so it
        // waits for resolveNow() unless the test sets the flag.
        auto service = std::make_shared<FakeService>(name, type, domain);
        services->push_back(service);
        return service;
    };
    auto browsers = browsers_;
    // Browsers share this very list, read-only, so they see services announced after they were
    // made.
    std::shared_ptr<const FakeNetwork> network = network_;
    factories_.browser = [browsers, network]() -> std::unique_ptr<Browser> {
        auto browser = std::make_unique<FakeBrowser>(network);
        // A plain pointer: the caller owns the browser, and its entry stays in the list after the
        // browser is destroyed.
        browsers->push_back(browser.get());
        return browser;
    };
    setServiceFactoryForTesting(factories_.service);
    setBrowserFactoryForTesting(factories_.browser);
}

void FakeBonjour::announce(std::shared_ptr<FakeService> service) {
    service->resolvesOnLoop = true;
    network_->push_back(std::move(service));
}

Factories FakeBonjour::factories() const { return factories_; }

FakeBonjour::~FakeBonjour() {
    setBrowserFactoryForTesting(nullptr);
    setServiceFactoryForTesting(nullptr);
}

sockaddr_storage socketAddress(const std::string& numeric, unsigned scopeId) {
    sockaddr_storage storage{};
    auto* sin = reinterpret_cast<sockaddr_in*>(&storage);
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, numeric.c_str(), &sin->sin_addr) == 1) {
        sin->sin_family = AF_INET;
    } else if (inet_pton(AF_INET6, numeric.c_str(), &sin6->sin6_addr) == 1) {
        sin6->sin6_family = AF_INET6;
        sin6->sin6_scope_id = scopeId;
    }
    return storage;
}

}  // namespace platform::bonjour::testing
