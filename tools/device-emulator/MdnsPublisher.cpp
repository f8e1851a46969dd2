/*
 * Registers one service with the Avahi daemon and keeps it there while the publisher lives. start
 * fills a State from the model, then creates the event loop and the client; from there Avahi's
 * callbacks drive the work. A running client adds and commits the service, and the entry group
 * then reports success, passed on to onEstablished, or a name clash, answered by renaming and
 * adding again. Avahi's thread uses the same State, so it is filled before the client exists.
 */
#include "tools/device-emulator/MdnsPublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

namespace device_emulator {

struct MdnsPublisher::State {
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    std::string name;
    std::string type;
    std::string domain;
    AvahiStringList* txt = nullptr;
    unsigned interfaceIndex = 0;
    std::uint16_t port = 0;
    std::function<void(const std::string&)> onEstablished;

    // The client goes before the poll because its watches live on that poll. The stop must come
    // from outside Avahi's thread, so onEstablished must not destroy the publisher. The null
    // checks let this also clean up after a start that failed halfway.
    ~State() {
        // Stop the thread first: no callback runs while the objects go.
        if (poll != nullptr) avahi_threaded_poll_stop(poll);
        if (client != nullptr) avahi_client_free(client);  // frees the group too
        if (poll != nullptr) avahi_threaded_poll_free(poll);
        avahi_string_list_free(txt);
    }

    // Runs on Avahi's thread.
    void addService(AvahiClient* c) {
        // The group is made once and kept: after a reset in clientChanged, the next running state
        // fills the same group again.
        if (group == nullptr) group = avahi_entry_group_new(c, &State::groupChanged, this);
        if (group == nullptr) return;
        const AvahiIfIndex interface =
            interfaceIndex == 0 ? AVAHI_IF_UNSPEC : static_cast<AvahiIfIndex>(interfaceIndex);
        int r = avahi_entry_group_add_service_strlst(
            group, interface, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name.c_str(), type.c_str(),
            domain.empty() ? nullptr : domain.c_str(), nullptr, port, txt);
        if (r == AVAHI_ERR_COLLISION) {
            rename();
            return;
        }
        if (r == 0) avahi_entry_group_commit(group);
    }

    // Takes Avahi's next candidate, so "Scanner" becomes "Scanner #2", and retries through
    // addService, which comes back here if that name clashes locally too. The reset empties the
    // group first, so the old entry does not stay beside the new one.
    void rename() {
        char* alternative = avahi_alternative_service_name(name.c_str());
        name = alternative;
        avahi_free(alternative);
        avahi_entry_group_reset(group);
        addService(avahi_entry_group_get_client(group));
    }

    static void groupChanged(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
        auto* self = static_cast<State*>(userdata);
        // Avahi may call this before avahi_entry_group_new has returned, so the group is stored
        // here for rename to use.
        self->group = g;
        if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
            if (self->onEstablished) self->onEstablished(self->name);
        } else if (state == AVAHI_ENTRY_GROUP_COLLISION) {
            self->rename();
        }
    }

    static void clientChanged(AvahiClient* c, AvahiClientState state, void* userdata) {
        auto* self = static_cast<State*>(userdata);
        if (state == AVAHI_CLIENT_S_RUNNING) {
            self->addService(c);
        } else if (state == AVAHI_CLIENT_S_COLLISION || state == AVAHI_CLIENT_S_REGISTERING) {
            if (self->group != nullptr) avahi_entry_group_reset(self->group);
        }
    }
};

MdnsPublisher::MdnsPublisher() : state_(std::make_unique<State>()) {}
MdnsPublisher::~MdnsPublisher() = default;

bool MdnsPublisher::start(const EmulatorModel& model, unsigned interfaceIndex, std::uint16_t port,
                          std::function<void(const std::string&)> onEstablished,
                          std::string* error) {
    State& s = *state_;
    s.name = model.bonjourServiceName;
    s.type = model.servicesType;
    s.domain = model.inDomain;
    // Avahi wants the type and domain without the trailing dot of the DNS-SD texts.
    for (std::string* text : {&s.type, &s.domain}) {
        if (!text->empty() && text->back() == '.') text->pop_back();
    }
    for (const auto& [key, value] : model.bonjourTxt) {
        s.txt = avahi_string_list_add_pair(s.txt, key.c_str(), value.c_str());
    }
    s.interfaceIndex = interfaceIndex;
    s.port = port;
    s.onEstablished = std::move(onEstablished);
    s.poll = avahi_threaded_poll_new();
    if (s.poll == nullptr) {
        if (error) *error = "cannot make the mDNS event loop";
        return false;
    }
    int code = 0;
    // clientChanged may already run inside this call, before s.client is set; addService therefore
    // works with the client it is handed.
    s.client = avahi_client_new(avahi_threaded_poll_get(s.poll), AvahiClientFlags(0),
                                &State::clientChanged, &s, &code);
    if (s.client == nullptr) {
        if (error) *error = std::string("cannot reach the mDNS daemon: ") + avahi_strerror(code);
        return false;
    }
    if (avahi_threaded_poll_start(s.poll) < 0) {
        if (error) *error = "cannot start the mDNS event loop";
        return false;
    }
    return true;
}

}  // namespace device_emulator
