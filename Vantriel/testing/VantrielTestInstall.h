// An install root in a temporary folder with the two frameworks the module links weakly
// (links to the built libraries, each optional), and the module's core in the test bundle.
#pragma once

#include <string>

#include "Vantriel/testing/VantrielTestBundle.h"

class VantrielTestInstall {
public:
    // The built libraries' paths; an empty one is left out of the install.
    VantrielTestInstall(const std::string& vorpelix, const std::string& telvarin,
                        const std::string& core);
    ~VantrielTestInstall();
    VantrielTestInstall(const VantrielTestInstall&) = delete;
    VantrielTestInstall& operator=(const VantrielTestInstall&) = delete;

    VantrielTestBundle& bundle() { return bundle_; }
    // Copies one of the module's own resource lists into the bundle.
    bool addModuleResource(const std::string& name);

private:
    std::string root_;
    VantrielTestBundle bundle_;
};
