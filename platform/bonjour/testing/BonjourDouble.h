// In-process Bonjour double: tests announce and withdraw services and decide how each resolve
// ends. Events are delivered on the calling (test) thread, which plays the run loop; a scripted
// network (FakeBonjour::announce) plays itself on the run loop of the thread that searches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bonjour/Bonjour.h"

namespace platform::bonjour::testing {

class FakeService : public Service {
public:
    FakeService(std::string name, std::string type, std::string domain);
    ~FakeService() override;
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    const std::string& name() const override { return name_; }
    const std::string& type() const override { return type_; }
    const std::string& domain() const override { return domain_; }
    void setDelegate(ServiceDelegate* delegate) override { delegate_ = delegate; }
    void resolveWithTimeout(double seconds) override;
    void stop() override;
    std::vector<sockaddr_storage> addresses() const override;
    std::optional<TxtRecord> txtRecord() const override;

    // What a resolve gives (set before resolveNow()).
    std::vector<sockaddr_storage> resolvedAddresses;
    std::optional<TxtRecord> resolvedTxt;
    bool resolveFails = false;
    // When set, a resolve ends by itself as scripted, on the run loop of the thread that asked.
    bool resolvesOnLoop = false;

    // Ends a resolve under way as scripted.
    void resolveNow();
    bool resolving() const { return resolving_; }
    double lastTimeout() const { return lastTimeout_; }
    int resolveCount() const { return resolveCount_; }
    int stopCount() const { return stopCount_; }

private:
    std::string name_, type_, domain_;
    ServiceDelegate* delegate_ = nullptr;
    bool resolving_ = false;
    bool resolved_ = false;
    double lastTimeout_ = 0;
    int resolveCount_ = 0;
    int stopCount_ = 0;
    std::uint64_t resolveTimer_ = 0;
};

using FakeNetwork = std::vector<std::shared_ptr<FakeService>>;

class FakeBrowser : public Browser {
public:
    // The services of `network` of the searched type and domain are found on the run loop of
    // the thread that searches.
    explicit FakeBrowser(std::shared_ptr<const FakeNetwork> network = nullptr);
    ~FakeBrowser() override;
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    void setDelegate(BrowserDelegate* delegate) override { delegate_ = delegate; }
    void searchForServicesOfType_inDomain(const std::string& type,
                                          const std::string& domain) override;
    void stop() override;

    void find(const std::shared_ptr<FakeService>& service, bool moreComing = false);
    void remove(const std::shared_ptr<FakeService>& service, bool moreComing = false);

    bool searching() const { return searching_; }
    const std::string& searchedType() const { return type_; }
    const std::string& searchedDomain() const { return domain_; }
    int searchCount() const { return searchCount_; }
    int stopCount() const { return stopCount_; }

private:
    void findNetwork();

    std::shared_ptr<const FakeNetwork> network_;
    std::uint64_t findTimer_ = 0;
    BrowserDelegate* delegate_ = nullptr;
    bool searching_ = false;
    std::string type_, domain_;
    int searchCount_ = 0;
    int stopCount_ = 0;
};

// Installs factories whose browsers and services are recorded here; uninstalls them on
// destruction.
class FakeBonjour {
public:
    FakeBonjour();
    ~FakeBonjour();
    FakeBonjour(const FakeBonjour&) = delete;
    FakeBonjour& operator=(const FakeBonjour&) = delete;

    // Browsers made so far (owned by their users; valid while those keep them).
    const std::vector<FakeBrowser*>& browsers() const { return *browsers_; }
    FakeBrowser* lastBrowser() const { return browsers_->empty() ? nullptr : browsers_->back(); }
    // Services made by name so far, kept alive here too.
    const std::vector<std::shared_ptr<FakeService>>& services() const { return *services_; }
    FakeService* lastService() const {
        return services_->empty() ? nullptr : services_->back().get();
    }
    // Puts a service on the scripted network: browsers made from now on find it when they search
    // its type and domain, and it resolves by itself (resolvesOnLoop).
    void announce(std::shared_ptr<FakeService> service);
    // The installed factories, for a program to publish to the modules it loads.
    Factories factories() const;

private:
    std::shared_ptr<std::vector<FakeBrowser*>> browsers_;
    std::shared_ptr<std::vector<std::shared_ptr<FakeService>>> services_;
    std::shared_ptr<FakeNetwork> network_;
    Factories factories_;
};

// A sockaddr_storage of a numeric address ("192.0.2.1", "fe80::1"), with an IPv6 scope id.
sockaddr_storage socketAddress(const std::string& numeric, unsigned scopeId = 0);

}  // namespace platform::bonjour::testing
