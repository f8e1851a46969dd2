// A plug-in bundle folder for the framework's tests: an Info.plist with a version and one
// string table, removed again at the end.
#pragma once

#include <map>
#include <string>

#include "platform/bundle/Bundle.h"

namespace trav::testing {

class TestBundle {
public:
    TestBundle(const std::string& version, const std::map<std::string, std::string>& strings);
    ~TestBundle();
    TestBundle(const TestBundle&) = delete;
    TestBundle& operator=(const TestBundle&) = delete;

    const platform::BundleInfo& info() const { return info_; }

private:
    std::string folder_;
    platform::BundleInfo info_;
};

}  // namespace trav::testing
