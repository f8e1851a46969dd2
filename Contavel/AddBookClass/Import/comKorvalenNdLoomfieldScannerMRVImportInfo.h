// What one LDAP import carries from panel to panel: the candidates of the last search, the
// records picked so far, the keyword and the destination (0 device fax, 1 device e-mail,
// 2 PC fax).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FWKCTVCommon/Model/comKorvalenNdLoomfieldScannerMRVAddressRecord.h"

class comKorvalenNdLoomfieldScannerMRVImportInfo {
public:
    using Records = std::vector<MRVAddressRecordPointer>;

    static std::shared_ptr<comKorvalenNdLoomfieldScannerMRVImportInfo> info() {
        return std::make_shared<comKorvalenNdLoomfieldScannerMRVImportInfo>();
    }

    Records& fromArray() { return fromArray_; }
    Records& toArray() { return toArray_; }
    const std::string& inSearchFilter() const { return inSearchFilter_; }
    void setInSearchFilter(const std::optional<std::string>& filter) {
        if (filter) inSearchFilter_ = *filter;
    }
    std::int32_t importTo() const { return importTo_; }
    void setImportTo(std::int32_t importTo) { importTo_ = importTo; }
    bool isDeviceDataShowing() const { return isDeviceDataShowing_; }
    void setIsDeviceDataShowing(bool showing) { isDeviceDataShowing_ = showing; }

private:
    Records fromArray_;
    Records toArray_;
    std::string inSearchFilter_;
    std::int32_t importTo_ = 2;
    bool isDeviceDataShowing_ = false;
};
