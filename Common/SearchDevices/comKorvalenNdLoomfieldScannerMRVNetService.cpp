/*
 * Turns Bonjour events into device records for the delegate. A service that is found goes into
 * resolving_, which keeps it alive while its address and TXT data are fetched; a successful
 * resolve is filtered by product and reported, and success or failure both take it out of the
 * list. Removals are reported without the filter. Stopping the search detaches this object from
 * the browser and the pending services, so the destructor does it too.
 */
#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVNetService.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <syslog.h>

#include <algorithm>
#include <cstring>

#include "Common/comKorvalenNdLoomfieldScannerMRVStringUtility.h"
#include "platform/syslog/SystemLog.h"

namespace {

constexpr double kResolveTimeoutSeconds = 3.0;

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    return text;
}

// Writes the address in numeric form with its zone, as in "fe80::1%en0", because a link-local
// address cannot be reached without knowing the interface.
std::string ipv6Text(const sockaddr_in6& address) {
    char host[1025] = {};
    // NI_NUMERICHOST keeps this a pure conversion with no name lookup.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host,
                    nullptr, 0, NI_NUMERICHOST) == 0 &&
        host[0] != '\0') {
        std::size_t used = std::strlen(host);
        // The zone is appended only if getnameinfo left it out; otherwise it would appear twice.
        if (address.sin6_scope_id != 0 && std::strchr(host, '%') == nullptr &&
            sizeof host - used >= 16) {
            char name[IF_NAMESIZE] = {};
            if (if_indextoname(address.sin6_scope_id, name) != nullptr) {
                std::string text(host);
                return text + "%" + name;
            }
        }
        return host;
    }
    // Fallback without a zone; "" if even this conversion fails.
    char plain[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET6, &address.sin6_addr, plain, sizeof plain) == nullptr) return "";
    return plain;
}

}  // namespace

// --- BonjourViewControllerAdditions ----------------------------------------------------------

std::vector<std::string> BonjourViewControllerAdditions::getIPAddresses(
    const platform::bonjour::Service& service) {
    std::string v4;
    std::string v6;
    for (const sockaddr_storage& storage : service.addresses()) {
        if (storage.ss_family == AF_INET) {
            const auto& sin = reinterpret_cast<const sockaddr_in&>(storage);
            char text[INET_ADDRSTRLEN] = {};
            if (inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text) != nullptr) v4 = text;
        } else if (storage.ss_family == AF_INET6) {
            v6 = ipv6Text(reinterpret_cast<const sockaddr_in6&>(storage));
        }
    }
    // Both entries are present even when empty, since callers index [0] and [1] without checking
    // the size.
    return {v4, v6};
}

std::string BonjourViewControllerAdditions::ipv4(const platform::bonjour::Service& service) {
    return getIPAddresses(service)[0];
}

std::string BonjourViewControllerAdditions::ipv6(const platform::bonjour::Service& service) {
    return getIPAddresses(service)[1];
}

std::string BonjourViewControllerAdditions::productName(const platform::bonjour::Service& service) {
    const auto txt = service.txtRecord();
    if (!txt) return "";
    auto it = txt->find("product");
    if (it == txt->end()) return "";
    std::string text(it->second.begin(), it->second.end());
    // A product that is not valid UTF-8 reads as "", which netServiceDidResolveAddress treats as
    // not supported.
    if (!isValidUtf8(text)) return "";
    if (!text.empty() && text.front() == '(') text.erase(0, 1);
    // Emptiness is tested again because the erase above may have removed the only character. Each
    // bracket goes independently, so "(RK730 tq)" gives "RK730 tq" and "()" gives "".
    if (!text.empty() && text.back() == ')') text.pop_back();
    return text;
}

std::string BonjourViewControllerAdditions::modelName(const platform::bonjour::Service& service) {
    const auto txt = service.txtRecord();
    if (!txt) return "";
    auto it = txt->find("usb_MDL");
    if (it == txt->end()) return "";
    // Bytes above 0x7F are kept as the characters of the same code (Latin-1).
    std::string text;
    for (std::uint8_t c : it->second) {
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            // Two-byte UTF-8 form: 0xE9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// --- comKorvalenNdLoomfieldScannerMRVNetService ------------------------------------------------

comKorvalenNdLoomfieldScannerMRVNetService::~comKorvalenNdLoomfieldScannerMRVNetService() {
    stopSearchingNetDevice();
}

void comKorvalenNdLoomfieldScannerMRVNetService::startSearchingNetDeviceForServicesType_inDomain(
    const std::string& servicesType, const std::string& domain) {
    // A second start is ignored, even with another type or domain; stop first to change them.
    if (bSearching_) return;
    netServiceBrowser_ = platform::bonjour::makeBrowser();
    // Set before the search begins so that no event can precede the delegate.
    netServiceBrowser_->setDelegate(this);
    netServiceBrowser_->searchForServicesOfType_inDomain(servicesType, domain);
    bSearching_ = true;
}

void comKorvalenNdLoomfieldScannerMRVNetService::stopSearchingNetDevice() {
    if (!bSearching_) return;
    // The list is moved out first, so callbacks raised by stop() cannot change the vector being
    // walked.
    auto services = std::move(resolving_);
    resolving_.clear();
    // Services are stopped while the delegate is still set, so netServiceDidStop still logs them;
    // only then are they detached.
    for (auto& service : services) service->stop();
    for (auto& service : services) service->setDelegate(nullptr);
    netServiceBrowser_->stop();
    netServiceBrowser_->setDelegate(nullptr);
    netServiceBrowser_.reset();
    bSearching_ = false;
}

void comKorvalenNdLoomfieldScannerMRVNetService::netServiceBrowser_didFindService_moreComing(
    platform::bonjour::Browser&, std::shared_ptr<platform::bonjour::Service> service, bool) {
    // The list shares ownership, which keeps the service alive until the resolve ends.
    resolving_.push_back(service);
    service->setDelegate(this);
    service->resolveWithTimeout(kResolveTimeoutSeconds);
}

void comKorvalenNdLoomfieldScannerMRVNetService::netServiceBrowser_didRemoveService_moreComing(
    platform::bonjour::Browser&, std::shared_ptr<platform::bonjour::Service> service, bool) {
    platform::systemLog().send(LOG_NOTICE,
                               "netService::didRemoveService {" + service->name() + "}");
    // The browser may pass a different object for the same service, hence isEqual. The stopped
    // entry stays in resolving_, because netServiceDidStop does not erase it.
    for (auto& pending : resolving_) {
        if (pending->isEqual(*service)) {
            pending->stop();
            break;
        }
    }
    // No product check here, so the delegate can hear of a device it was never told about.
    if (delegateNetService_ != nullptr) delegateNetService_->removedNetDevice(recordFor(*service));
}

void comKorvalenNdLoomfieldScannerMRVNetService::netServiceDidResolveAddress(
    platform::bonjour::Service& service) {
    const std::string product = BonjourViewControllerAdditions::productName(service);
    // An empty product list supports nothing rather than everything.
    if (!supportProducts_.empty() && !product.empty()) {
        const std::string productLower = lower(product);
        const bool supported =
            std::any_of(supportProducts_.begin(), supportProducts_.end(), [&](const auto& p) {
                // Equal or ending in the supported name, ignoring ASCII case: "Model AB12" has 10
                // characters and "AB12" has 4, so the comparison starts at index 6. "AB12 Plus"
                // fails. The size check keeps the subtraction from wrapping.
                const std::string pLower = lower(p);
                return pLower == productLower ||
                       (productLower.size() >= pLower.size() &&
                        productLower.compare(productLower.size() - pLower.size(), pLower.size(),
                                             pLower) == 0);
            });
        if (supported && delegateNetService_ != nullptr) {
            delegateNetService_->findNetDevice(recordFor(service));
        }
    }
    // Must come last: erasing the entry may release the service that the code above still reads.
    removeResolving(service);
}

void comKorvalenNdLoomfieldScannerMRVNetService::netService_didNotResolve(
    platform::bonjour::Service& service, int) {
    // A timeout or error ends here without a retry, a log line or a delegate call.
    removeResolving(service);
}

void comKorvalenNdLoomfieldScannerMRVNetService::netServiceDidStop(
    platform::bonjour::Service& service) {
    platform::systemLog().send(LOG_NOTICE, "netService::DidStop {" + service.name() + "}");
}

// Fills the network fields and leaves ip and the USB ids unset. Missing addresses or TXT values
// become "", not nullopt.
comKorvalenNdLoomfieldScannerMRVDeviceInfo comKorvalenNdLoomfieldScannerMRVNetService::recordFor(
    const platform::bonjour::Service& service) const {
    comKorvalenNdLoomfieldScannerMRVDeviceInfo info;
    info.setType(comKorvalenNdLoomfieldScannerMRVDeviceInfo::kTypeNetwork);
    info.setName(service.name());
    info.setModelName(BonjourViewControllerAdditions::modelName(service));
    info.setBounjourProductName(BonjourViewControllerAdditions::productName(service));
    const auto addresses = BonjourViewControllerAdditions::getIPAddresses(service);
    info.setIpv4(addresses[0]);
    info.setIpv6(addresses[1]);
    return info;
}

void comKorvalenNdLoomfieldScannerMRVNetService::removeResolving(
    const platform::bonjour::Service& service) {
    // Identity is tried before equality, so that an equal but different entry is not erased in its
    // place. Finding neither is harmless.
    auto it = std::find_if(resolving_.begin(), resolving_.end(),
                           [&](const auto& pending) { return pending.get() == &service; });
    if (it == resolving_.end()) {
        it = std::find_if(resolving_.begin(), resolving_.end(),
                          [&](const auto& pending) { return pending->isEqual(service); });
    }
    if (it != resolving_.end()) resolving_.erase(it);
}
