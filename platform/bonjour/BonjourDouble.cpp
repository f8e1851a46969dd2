/*
 * Stands in for Bonjour with services and browsers that a test drives by hand. Calls from the code
 * under test only record state and counts; the delegate hears of a result when the test calls
 * resolveNow, find or remove, directly on the calling thread. FakeBonjour installs the factories
 * that make these objects and records them in shared lists, so the test can reach what the tested
 * code created.
 */
#include "platform/bonjour/BonjourDouble.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace platform::bonjour::testing {

FakeService::FakeService(std::string name, std::string type, std::string domain)
    : name_(std::move(name)), type_(std::move(type)), domain_(std::move(domain)) {}

// Starts no timer: the time-out is only recorded, and the resolve stays under way until
// resolveNow() or stop().
void FakeService::resolveWithTimeout(double seconds) {
    resolving_ = true;
    lastTimeout_ = seconds;
    ++resolveCount_;
}

void FakeService::stop() {
    ++stopCount_;
    // Stopping an idle service is counted, but the delegate hears nothing.
    if (!resolving_) return;
    resolving_ = false;
    if (delegate_ != nullptr) delegate_->netServiceDidStop(*this);
}

// Empty until a resolve has succeeded. resolved_ is not cleared afterwards, so a later stop or
// failure leaves the addresses readable.
std::vector<sockaddr_storage> FakeService::addresses() const {
    return resolved_ ? resolvedAddresses : std::vector<sockaddr_storage>{};
}

std::optional<TxtRecord> FakeService::txtRecord() const {
    return resolved_ ? resolvedTxt : std::nullopt;
}

void FakeService::resolveNow() {
    if (!resolving_) return;
    // Cleared before the delegate is called, so a resolve it starts from its callback remains
    // under way.
    resolving_ = false;
    if (resolveFails) {
        if (delegate_ != nullptr) delegate_->netService_didNotResolve(*this, -1);
        return;
    }
    resolved_ = true;
    if (delegate_ != nullptr) delegate_->netServiceDidResolveAddress(*this);
}

void FakeBrowser::searchForServicesOfType_inDomain(const std::string& type,
                                                   const std::string& domain) {
    type_ = type;
    domain_ = domain;
    searching_ = true;
    ++searchCount_;
}

// Dropped silently unless a search is on and a delegate is set. The service's type and domain are
// not compared with the searched ones; the test chooses what fits.
void FakeBrowser::find(const std::shared_ptr<FakeService>& service, bool moreComing) {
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
      services_(std::make_shared<std::vector<std::shared_ptr<FakeService>>>()) {
    // The factories capture the shared lists rather than this, so a copy of one that outlives this
    // object still has a valid list to append to.
    auto services = services_;
    setServiceFactoryForTesting(
        [services](const std::string& name, const std::string& type, const std::string& domain) {
            auto service = std::make_shared<FakeService>(name, type, domain);
            services->push_back(service);
            return service;
        });
    auto browsers = browsers_;
    setBrowserFactoryForTesting([browsers]() -> std::unique_ptr<Browser> {
        auto browser = std::make_unique<FakeBrowser>();
        browsers->push_back(browser.get());
        return browser;
    });
}

FakeBonjour::~FakeBonjour() {
    setBrowserFactoryForTesting(nullptr);
    setServiceFactoryForTesting(nullptr);
}

// Tries IPv4 first, then IPv6; scopeId is ignored for IPv4. Text that is neither leaves the family
// 0 (AF_UNSPEC), and the port is 0 in every case.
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
