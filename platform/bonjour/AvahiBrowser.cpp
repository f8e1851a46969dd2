// Browsing and resolving on Avahi's client library, driven by the run loop of the thread that
// starts the search (an AvahiPoll made of run-loop sources and timers): no extra thread, and
// every callback runs on that thread. Objects are used and destroyed on that thread only.
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/watch.h>
#include <netinet/in.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/bonjour/AvahiRunLoopPoll.h"
#include "platform/bonjour/Bonjour.h"
#include "platform/bundle/PublishedByProgram.h"
#include "platform/runloop/RunLoop.h"

namespace platform::bonjour {
namespace {

using runloop::RunLoop;

// One client connection on one run loop, shared by a browser and the services it found.
class ClientContext {
public:
    // The poll table keeps a plain pointer to the loop, so the loop must outlive this context.
    explicit ClientContext(RunLoop& loop) : loop_(loop) { initRunLoopPoll(api_, loop); }
    // Freeing the client also frees the browsers and resolvers still attached to it. Their owners
    // therefore free their own first and only then let go of the context, or they would free them
    // twice.
    ~ClientContext() {
        if (client_ != nullptr) avahi_client_free(client_);
    }
    // Connects; `onState` hears every state change (the daemon may come and go).
    bool connect(std::function<void(AvahiClientState)> onState) {
        // Stored before the client is created, because Avahi may report the first state from
        // inside avahi_client_new.
        onState_ = std::move(onState);
        int error = 0;
        // With AVAHI_CLIENT_NO_FAIL a client is created even when no daemon runs; the running
        // state is then reported once one appears. Avahi keeps the addresses of api_ and of this
        // object, so the context must not move while the client lives.
        client_ = avahi_client_new(&api_, AVAHI_CLIENT_NO_FAIL, &ClientContext::stateChanged, this,
                                   &error);
        return client_ != nullptr;
    }
    // The browser that set the handler is going; services may keep the client a while.
    void clearStateHandler() { onState_ = nullptr; }
    AvahiClient* client() const { return client_; }
    bool running() const {
        return client_ != nullptr && avahi_client_get_state(client_) == AVAHI_CLIENT_S_RUNNING;
    }
    RunLoop& loop() const { return loop_; }

private:
    static void stateChanged(AvahiClient* client, AvahiClientState state, void* userdata) {
        auto* self = static_cast<ClientContext*>(userdata);
        // Handlers may use client() at once, as AvahiBrowser::clientState does, so it has to be
        // set before onState_ runs.
        if (self->client_ == nullptr) self->client_ = client;  // called inside avahi_client_new
        if (self->onState_) self->onState_(state);
    }

    RunLoop& loop_;
    AvahiPoll api_{};
    AvahiClient* client_ = nullptr;
    std::function<void(AvahiClientState)> onState_;
};

// --- Service ---------------------------------------------------------------------------------

class AvahiService : public Service, public std::enable_shared_from_this<AvahiService> {
public:
    AvahiService(std::shared_ptr<ClientContext> context, std::string name, std::string type,
                 std::string domain)
        : context_(std::move(context)),
          name_(std::move(name)),
          type_(std::move(type)),
          domain_(std::move(domain)) {}
    // The resolvers and the timer hold a plain pointer to this object, so they have to go before
    // it does. The delegate is not told.
    ~AvahiService() override { cancel(); }

    const std::string& name() const override { return name_; }
    const std::string& type() const override { return type_; }
    const std::string& domain() const override { return domain_; }
    void setDelegate(ServiceDelegate* delegate) override { delegate_ = delegate; }

    // Starts an attempt with up to two resolvers, one for IPv4 and one for IPv6. It ends in
    // finish() when the last of them has answered or when the timer fires, whichever comes first.
    // A call during a running attempt is ignored and does not extend its time.
    void resolveWithTimeout(double seconds) override {
        if (resolving_) return;
        resolving_ = true;
        addresses_.clear();
        txt_.reset();
        pending_ = 0;
        awaitingClient_ = false;
        if (context_->running()) {
            startResolvers();
        } else if (ownsClient_) {
            // A service made by name waits for its own client to reach the daemon.
            awaitingClient_ = true;
        }
        // Without a resolver the time-out ends it at once, on the loop, never inside this call.
        const auto wait = pending_ == 0 && !awaitingClient_
                              ? std::chrono::duration<double>(0)
                              : std::chrono::duration<double>(seconds);
        // The timer also closes an attempt that is only half answered. With 5 seconds, an IPv4
        // answer and no word on IPv6, pending_ stays 1 until the timer fires, and finish() then
        // reports success with the one address.
        timer_ = context_->loop().addTimer(
            RunLoop::Clock::now() + std::chrono::duration_cast<RunLoop::Clock::duration>(wait),
            runloop::kDefaultMode, [this] {
                // The timer has fired, so its id is cleared before finish() calls cancel(), which
                // would otherwise try to remove it.
                timer_ = 0;
                finish();
            });
    }

    // A service of its own client (made by name): resolves once the client runs.
    static std::shared_ptr<AvahiService> byName(const std::string& name, const std::string& type,
                                                const std::string& domain) {
        // Binds the service to the run loop of the calling thread; its callbacks arrive there.
        auto context = std::make_shared<ClientContext>(RunLoop::current());
        auto service = std::make_shared<AvahiService>(context, name, type, domain);
        service->ownsClient_ = true;
        // The service owns the context and the context owns this handler, so a strong pointer here
        // would keep both alive for good.
        std::weak_ptr<AvahiService> weak = service;
        // Without a daemon the service resolves to nothing and its time-out reports that.
        context->connect([weak](AvahiClientState state) {
            auto self = weak.lock();
            if (self && state == AVAHI_CLIENT_S_RUNNING) self->clientRunning();
        });
        return service;
    }

    // Without an attempt under way this does nothing. Otherwise the delegate hears the stop in
    // place of a result, and the addresses gathered so far stay readable.
    void stop() override {
        if (!resolving_) return;
        cancel();
        auto keep = shared_from_this();
        if (delegate_ != nullptr) delegate_->netServiceDidStop(*this);
    }

    std::vector<sockaddr_storage> addresses() const override { return addresses_; }
    std::optional<TxtRecord> txtRecord() const override { return txt_; }

    // Where the browser saw the service (one interface and protocol per report).
    struct Sighting {
        AvahiIfIndex interface = AVAHI_IF_UNSPEC;
        AvahiProtocol protocol = AVAHI_PROTO_UNSPEC;
        bool operator==(const Sighting&) const = default;
    };
    void seen(Sighting where) { sightings_.push_back(where); }
    // True once no sighting is left.
    bool gone(Sighting where) {
        // Removes one matching sighting. A service seen on one interface over IPv4 and IPv6 gives
        // false for the first removal and true for the second.
        auto it = std::find(sightings_.begin(), sightings_.end(), where);
        if (it != sightings_.end()) sightings_.erase(it);
        return sightings_.empty();
    }

private:
    void clientRunning() {
        // The client may reach the daemon before anyone asks to resolve, and again after a
        // reconnect. Only an attempt that is still waiting is started here; a later one finds the
        // client running by itself.
        if (!resolving_ || !awaitingClient_) return;
        awaitingClient_ = false;
        startResolvers();
        // When no resolver could be created, no callback would ever end the attempt, so it ends
        // here instead of waiting for the timer.
        if (pending_ == 0) finish();
    }

    // Expects pending_ to be 0. It serves both as the next free slot and as the count of open
    // lookups, so if the IPv4 resolver cannot be made, the IPv6 one takes slot 0.
    void startResolvers() {
        for (AvahiProtocol family : {AVAHI_PROTO_INET, AVAHI_PROTO_INET6}) {
            const Sighting where = sightingFor(family);
            // where.protocol is the protocol the query travels over, while family is the kind of
            // address wanted. An empty domain is passed as null, which Avahi takes as the default
            // domain.
            AvahiServiceResolver* r = avahi_service_resolver_new(
                context_->client(), where.interface, where.protocol, name_.c_str(), type_.c_str(),
                domain_.empty() ? nullptr : domain_.c_str(), family, AvahiLookupFlags(0),
                &AvahiService::resolved, this);
            if (r != nullptr) {
                resolvers_[pending_] = r;
                ++pending_;
            }
        }
    }

    // Address records are announced over their own protocol (an A record over IPv4 mDNS), so
    // each family is looked up over that protocol, on an interface where the service was seen
    // over it when there is one. Left to Avahi, the IPv4 lookup may go over IPv6 and find no
    // address at all.
    Sighting sightingFor(AvahiProtocol family) const {
        // The first sighting over the family wins. For a service seen only over IPv6 on interface
        // 3, the IPv6 lookup uses interface 3 and the IPv4 lookup any interface.
        for (const Sighting& s : sightings_) {
            if (s.protocol == family) return s;
        }
        return {AVAHI_IF_UNSPEC, family};
    }

    static void resolved(AvahiServiceResolver* r, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char*, const char*, const char*,
                         const char*, const AvahiAddress* a, uint16_t port, AvahiStringList* txt,
                         AvahiLookupResultFlags, void* userdata) {
        auto* self = static_cast<AvahiService*>(userdata);
        // A failure adds nothing but still closes its resolver below, so one family failing does
        // not spoil the other's result.
        if (event == AVAHI_RESOLVER_FOUND && a != nullptr) {
            self->addAddress(*a, interface, port);
            if (!self->txt_) self->txt_ = readTxt(txt);
        }
        // An Avahi resolver keeps reporting until it is freed. Freeing it on its first event
        // limits each family to one answer and lets pending_ reach 0.
        for (auto& slot : self->resolvers_) {
            if (slot == r) {
                avahi_service_resolver_free(r);
                slot = nullptr;
                --self->pending_;
            }
        }
        // The delegate may let go of the service inside finish(), so self must not be used after
        // this call.
        if (self->pending_ == 0) self->finish();
    }

    // Copies the entries into a record of its own, as the list belongs to Avahi. "a=1" gives key
    // "a" with one byte; "flag" without an equals sign has a null value and gives an empty one,
    // just like "flag=".
    static TxtRecord readTxt(AvahiStringList* list) {
        TxtRecord record;
        for (AvahiStringList* l = list; l != nullptr; l = avahi_string_list_get_next(l)) {
            char* key = nullptr;
            char* value = nullptr;
            size_t size = 0;
            if (avahi_string_list_get_pair(l, &key, &value, &size) != 0) continue;
            std::vector<std::uint8_t> bytes;
            // The length comes from Avahi and not from a terminator, because a value may contain
            // zero bytes.
            if (value != nullptr) bytes.assign(value, value + size);
            record.emplace(key, std::move(bytes));
            avahi_free(key);
            avahi_free(value);
        }
        return record;
    }

    // Avahi hands over the port in host order, hence htons, but the address already in network
    // order, so that is copied unchanged.
    void addAddress(const AvahiAddress& a, AvahiIfIndex interface, uint16_t port) {
        sockaddr_storage storage{};
        if (a.proto == AVAHI_PROTO_INET) {
            auto* sin = reinterpret_cast<sockaddr_in*>(&storage);
            sin->sin_family = AF_INET;
            sin->sin_port = htons(port);
            sin->sin_addr.s_addr = a.data.ipv4.address;
        } else if (a.proto == AVAHI_PROTO_INET6) {
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(&storage);
            sin6->sin6_family = AF_INET6;
            sin6->sin6_port = htons(port);
            std::memcpy(&sin6->sin6_addr, a.data.ipv6.address, 16);
            // Link-local addresses need their interface.
            if (a.data.ipv6.address[0] == 0xFE && (a.data.ipv6.address[1] & 0xC0) == 0x80 &&
                interface > 0) {
                // The test above compares the first ten bits: fe80 and febf match because 0x80 and
                // 0xBF masked with 0xC0 both give 0x80, while fec0 gives 0xC0 and does not.
                // Without the interface number the system could not tell which link such an
                // address is on.
                sin6->sin6_scope_id = static_cast<uint32_t>(interface);
            }
        } else {
            return;
        }
        addresses_.push_back(storage);
    }

    // Ends an attempt without telling the delegate and can be called repeatedly. Afterwards no
    // resolver or timer refers to this object; the addresses and the text record are kept.
    void cancel() {
        for (auto& slot : resolvers_) {
            if (slot != nullptr) avahi_service_resolver_free(slot);
            slot = nullptr;
        }
        pending_ = 0;
        if (timer_ != 0) context_->loop().remove(timer_);
        timer_ = 0;
        resolving_ = false;
    }

    void finish() {
        if (!resolving_) return;
        // Cancelling before the delegate is called leaves resolving_ false, so the delegate may
        // start a new attempt from inside its callback.
        cancel();
        auto keep = shared_from_this();  // the delegate may drop its last reference
        if (delegate_ == nullptr) return;
        if (!addresses_.empty()) {
            delegate_->netServiceDidResolveAddress(*this);
        } else {
            // The same error stands for each way of ending without an address: a time-out, failed
            // lookups or no resolver at all.
            delegate_->netService_didNotResolve(*this, AVAHI_ERR_TIMEOUT);
        }
    }

    // Shared with the browser, so the client lives on for services that are kept after the search
    // has stopped.
    std::shared_ptr<ClientContext> context_;
    std::string name_, type_, domain_;
    // Not owned: it has to stay valid until it is replaced or this service is gone.
    ServiceDelegate* delegate_ = nullptr;
    bool resolving_ = false;
    // Set only by byName. A service found by a browser does not wait for the client: if it is not
    // running, the attempt fails on the next turn of the loop.
    bool ownsClient_ = false;
    bool awaitingClient_ = false;
    AvahiServiceResolver* resolvers_[2] = {nullptr, nullptr};
    int pending_ = 0;
    RunLoop::SourceId timer_ = 0;
    std::vector<sockaddr_storage> addresses_;
    std::optional<TxtRecord> txt_;
    std::vector<Sighting> sightings_;
};

// --- Browser ---------------------------------------------------------------------------------

class AvahiBrowser : public Browser {
public:
    ~AvahiBrowser() override { stop(); }
    void setDelegate(BrowserDelegate* delegate) override { delegate_ = delegate; }

    void searchForServicesOfType_inDomain(const std::string& type,
                                          const std::string& domain) override {
        // A search already under way is left as it is; stop() must come first to change the type
        // or the domain.
        if (context_) return;
        type_ = type;
        domain_ = domain;
        // Assigned before connecting, since the running state may arrive inside connect() and
        // clientState() needs the context to start browsing.
        context_ = std::make_shared<ClientContext>(RunLoop::current());
        if (!context_->connect([this](AvahiClientState state) { clientState(state); })) {
            // Dropping the context lets a later call try again.
            context_.reset();
        }
    }

    // The Avahi browser is freed while its client still exists. The handler is cleared because it
    // points to this object, and services held elsewhere may keep the context alive. The delegate
    // hears no removals for the services dropped here.
    void stop() override {
        if (browser_ != nullptr) avahi_service_browser_free(browser_);
        browser_ = nullptr;
        found_.clear();
        if (context_) context_->clearStateHandler();
        context_.reset();
    }

private:
    void clientState(AvahiClientState state) {
        if (state == AVAHI_CLIENT_S_RUNNING) {
            // Browsing needs a running client, and the null check keeps a repeated running state
            // from starting a second browser.
            if (browser_ == nullptr && context_ && context_->client() != nullptr) {
                browser_ = avahi_service_browser_new(
                    context_->client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(),
                    domain_.empty() ? nullptr : domain_.c_str(), AvahiLookupFlags(0),
                    &AvahiBrowser::browsed, this);
            }
        } else if (state == AVAHI_CLIENT_FAILURE || state == AVAHI_CLIENT_CONNECTING) {
            // The daemon went away; the client reconnects and browsing starts again.
            if (browser_ != nullptr) avahi_service_browser_free(browser_);
            browser_ = nullptr;
        }
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags, void* userdata) {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        // The other events, such as the end of the cached results, describe no service and are
        // passed over.
        if (event == AVAHI_BROWSER_NEW || event == AVAHI_BROWSER_REMOVE) {
            self->changed(event == AVAHI_BROWSER_NEW, {interface, protocol}, name, type, domain);
        }
    }

    // Avahi reports a service once per interface and protocol; the delegate hears it once.
    void changed(bool added, AvahiService::Sighting where, const char* name, const char* type,
                 const char* domain) {
        // The separator keeps the parts apart: without it, "ab" with "c" and "a" with "bc" would
        // give the same key.
        const std::string key = std::string(name) + '\n' + type + '\n' + domain;
        auto it = found_.find(key);
        if (added) {
            if (it != found_.end()) {
                it->second->seen(where);
                return;
            }
            auto service = std::make_shared<AvahiService>(context_, name, type, domain);
            service->seen(where);
            // Entered before the delegate is called, so the map is complete if the delegate stops
            // the search from its callback. The local pointer keeps the service alive even when
            // that clears the map.
            found_.emplace(key, service);
            if (delegate_ != nullptr) {
                delegate_->netServiceBrowser_didFindService_moreComing(*this, service, false);
            }
            return;
        }
        // gone() takes the sighting out even when the service stays. Two reports for one service
        // thus lead to one "found", and only the second removal gets past this line.
        if (it == found_.end() || !it->second->gone(where)) return;
        // Holds the service through the callback, as erasing the entry may drop the last other
        // reference.
        auto service = it->second;
        found_.erase(it);
        if (delegate_ != nullptr) {
            delegate_->netServiceBrowser_didRemoveService_moreComing(*this, service, false);
        }
    }

    BrowserDelegate* delegate_ = nullptr;
    std::string type_, domain_;
    std::shared_ptr<ClientContext> context_;
    AvahiServiceBrowser* browser_ = nullptr;
    std::map<std::string, std::shared_ptr<AvahiService>> found_;
};

// Guards both installed factories, the one for browsers and the one for services.
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}
std::function<std::unique_ptr<Browser>()>& installedFactory() {
    static std::function<std::unique_ptr<Browser>()> f;
    return f;
}

// The factories of the program, when it publishes them.
const Factories* publishedFactories() {
    return bundle::publishedByProgram<Factories>(kPublishedFactoriesSymbol);
}

}  // namespace

// Picks the installed factory first, then the one the program publishes, then Avahi. A published
// table without a browser entry also leads to Avahi.
std::unique_ptr<Browser> makeBrowser() {
    std::function<std::unique_ptr<Browser>()> factory;
    {
        std::lock_guard lock(factoryMutex());
        // Copied under the lock and called outside it: the mutex is not recursive, so a factory
        // that came back to these functions would otherwise block itself.
        factory = installedFactory();
    }
    if (factory) return factory();
    if (const Factories* published = publishedFactories(); published && published->browser)
        return published->browser();
    return std::make_unique<AvahiBrowser>();
}

// Passing an empty function restores the normal choice.
void setBrowserFactoryForTesting(std::function<std::unique_ptr<Browser>()> factory) {
    std::lock_guard lock(factoryMutex());
    installedFactory() = std::move(factory);
}

namespace {
ServiceFactory& installedServiceFactory() {
    static ServiceFactory f;
    return f;
}
}  // namespace

// Chooses in the same order as makeBrowser. The Avahi service uses the run loop of the calling
// thread, so call this on the thread that will use the service.
std::shared_ptr<Service> makeService(const std::string& name, const std::string& type,
                                     const std::string& domain) {
    ServiceFactory factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = installedServiceFactory();
    }
    if (factory) return factory(name, type, domain);
    if (const Factories* published = publishedFactories(); published && published->service)
        return published->service(name, type, domain);
    return AvahiService::byName(name, type, domain);
}

void setServiceFactoryForTesting(ServiceFactory factory) {
    std::lock_guard lock(factoryMutex());
    installedServiceFactory() = std::move(factory);
}

}  // namespace platform::bonjour
