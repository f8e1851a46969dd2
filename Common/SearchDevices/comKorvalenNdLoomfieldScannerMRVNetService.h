// Finds the supported devices on the local network by Bonjour: browses one service type in one
// domain, resolves every service found and reports those whose advertised product is supported.
// Events arrive on the run loop of the thread that started the search; it must run that loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/SearchDevices/comKorvalenNdLoomfieldScannerMRVDeviceInfo.h"
#include "platform/bonjour/Bonjour.h"

class MRVNetServiceDelegate {
public:
    virtual ~MRVNetServiceDelegate() = default;
    virtual void findNetDevice(const comKorvalenNdLoomfieldScannerMRVDeviceInfo&) {}
    virtual void removedNetDevice(const comKorvalenNdLoomfieldScannerMRVDeviceInfo&) {}
};

// Readers of a resolved service's addresses and TXT values.
struct BonjourViewControllerAdditions {
    // The IPv4 text and the IPv6 text, each "" when the service has no address of that family;
    // with several of one family the last wins.
    static std::vector<std::string> getIPAddresses(const platform::bonjour::Service& service);
    static std::string ipv4(const platform::bonjour::Service& service);
    static std::string ipv6(const platform::bonjour::Service& service);
    // TXT "product" without a leading "(" and a trailing ")".
    static std::string productName(const platform::bonjour::Service& service);
    // TXT "usb_MDL".
    static std::string modelName(const platform::bonjour::Service& service);
};

class comKorvalenNdLoomfieldScannerMRVNetService : public platform::bonjour::BrowserDelegate,
                                                   public platform::bonjour::ServiceDelegate {
public:
    comKorvalenNdLoomfieldScannerMRVNetService() = default;
    ~comKorvalenNdLoomfieldScannerMRVNetService() override;
    comKorvalenNdLoomfieldScannerMRVNetService(const comKorvalenNdLoomfieldScannerMRVNetService&) =
        delete;
    comKorvalenNdLoomfieldScannerMRVNetService& operator=(
        const comKorvalenNdLoomfieldScannerMRVNetService&) = delete;

    // Not owned.
    MRVNetServiceDelegate* delegateNetService() const { return delegateNetService_; }
    void setDelegateNetService(MRVNetServiceDelegate* delegate) { delegateNetService_ = delegate; }
    std::vector<std::string>& supportProducts() { return supportProducts_; }
    void setSupportProducts(std::vector<std::string> products) {
        supportProducts_ = std::move(products);
    }
    bool bSearching() const { return bSearching_; }
    platform::bonjour::Browser* netServiceBrowser() const { return netServiceBrowser_.get(); }
    const std::vector<std::shared_ptr<platform::bonjour::Service>>& resolving() const {
        return resolving_;
    }

    void startSearchingNetDeviceForServicesType_inDomain(const std::string& servicesType,
                                                         const std::string& domain);
    void stopSearchingNetDevice();

    // Browser and service events.
    void netServiceBrowser_didFindService_moreComing(
        platform::bonjour::Browser& browser, std::shared_ptr<platform::bonjour::Service> service,
        bool moreComing) override;
    void netServiceBrowser_didRemoveService_moreComing(
        platform::bonjour::Browser& browser, std::shared_ptr<platform::bonjour::Service> service,
        bool moreComing) override;
    void netServiceDidResolveAddress(platform::bonjour::Service& service) override;
    void netService_didNotResolve(platform::bonjour::Service& service, int error) override;
    void netServiceDidStop(platform::bonjour::Service& service) override;

private:
    comKorvalenNdLoomfieldScannerMRVDeviceInfo recordFor(
        const platform::bonjour::Service& service) const;
    void removeResolving(const platform::bonjour::Service& service);

    MRVNetServiceDelegate* delegateNetService_ = nullptr;
    std::vector<std::string> supportProducts_;
    bool bSearching_ = false;
    std::unique_ptr<platform::bonjour::Browser> netServiceBrowser_;
    std::vector<std::shared_ptr<platform::bonjour::Service>> resolving_;
};
