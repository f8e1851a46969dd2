// DNS service discovery: browsing for a service type in a domain and resolving the services
// found. Events arrive on the run loop of the thread that started the search (or the resolve),
// in its default mode; that thread must run its run loop.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::bonjour {

// TXT record: key to raw value bytes.
using TxtRecord = std::map<std::string, std::vector<std::uint8_t>>;

class Service;
class Browser;

class ServiceDelegate {
public:
    virtual ~ServiceDelegate() = default;
    virtual void netServiceDidResolveAddress(Service& service) = 0;
    virtual void netService_didNotResolve(Service& service, int error) = 0;
    virtual void netServiceDidStop(Service& service) = 0;
};

class BrowserDelegate {
public:
    virtual ~BrowserDelegate() = default;
    virtual void netServiceBrowser_didFindService_moreComing(Browser& browser,
                                                             std::shared_ptr<Service> service,
                                                             bool moreComing) = 0;
    virtual void netServiceBrowser_didRemoveService_moreComing(Browser& browser,
                                                               std::shared_ptr<Service> service,
                                                               bool moreComing) = 0;
};

// One advertised service. Services with equal name, type and domain are the same service.
class Service {
public:
    virtual ~Service() = default;
    virtual const std::string& name() const = 0;
    virtual const std::string& type() const = 0;
    virtual const std::string& domain() const = 0;
    // Not owned; nullptr for none.
    virtual void setDelegate(ServiceDelegate* delegate) = 0;
    virtual void resolveWithTimeout(double seconds) = 0;
    // Ends a resolve under way (the delegate hears netServiceDidStop).
    virtual void stop() = 0;
    // Socket addresses of the resolved service (sockaddr_in or sockaddr_in6).
    virtual std::vector<sockaddr_storage> addresses() const = 0;
    // None before resolution or when the service has no TXT record.
    virtual std::optional<TxtRecord> txtRecord() const = 0;

    bool isEqual(const Service& other) const {
        return name() == other.name() && type() == other.type() && domain() == other.domain();
    }
};

class Browser {
public:
    virtual ~Browser() = default;
    // Not owned; nullptr for none.
    virtual void setDelegate(BrowserDelegate* delegate) = 0;
    virtual void searchForServicesOfType_inDomain(const std::string& type,
                                                  const std::string& domain) = 0;
    virtual void stop() = 0;
};

// A new browser: the factory a test installed, else the one the program publishes
// (kPublishedFactoriesSymbol), else Avahi.
std::unique_ptr<Browser> makeBrowser();
// Installs a factory for tests; an empty one restores Avahi.
void setBrowserFactoryForTesting(std::function<std::unique_ptr<Browser>()> factory);

// A service known by its name, type ("_ipp._tcp.") and domain ("local."), to be resolved
// without browsing for it first: the factory a test installed, else the one the program
// publishes, else Avahi. Its events arrive on the run loop of the thread that made it.
std::shared_ptr<Service> makeService(const std::string& name, const std::string& type,
                                     const std::string& domain);
using ServiceFactory = std::function<std::shared_ptr<Service>(
    const std::string& name, const std::string& type, const std::string& domain)>;
// Installs a factory for tests; an empty one restores Avahi.
void setServiceFactoryForTesting(ServiceFactory factory);

// The factories a program publishes to the modules carrying their own copy of this layer, under
// kPublishedFactoriesSymbol (an exported C function answering a pointer to them): a settings
// host running on the Bonjour double. An empty one is not used.
struct Factories {
    std::function<std::unique_ptr<Browser>()> browser;
    ServiceFactory service;
};
inline constexpr const char* kPublishedFactoriesSymbol = "mfpPublishedBonjourFactories";

}  // namespace platform::bonjour
