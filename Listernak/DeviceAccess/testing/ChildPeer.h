// A peer program for the network tests (the device emulator, the scripted Python device),
// started as a child whose first line of output ends with its port; ended on destruction.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace lstktest {

class ChildPeer {
public:
    ChildPeer(const std::string& program, const std::vector<std::string>& args);
    ~ChildPeer();
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    int port() const { return port_; }
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

}  // namespace lstktest
