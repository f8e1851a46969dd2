/*
 * Runs a program as a child with its standard output on a pipe: the constructor blocks until the
 * first newline or the end of that output, and the destructor terminates and reaps the child.
 */
#include "Listernak/DeviceAccess/testing/ChildPeer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace lstktest {

ChildPeer::ChildPeer(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<std::string> copies(args);
        std::string path = program;
        std::vector<char*> argv{path.data()};
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
    ::close(out[0]);
    const std::size_t space = firstLine_.rfind(' ');
    // The digits after the last space are the port, so "ready on 8080" gives 8080; a line without
    // a space leaves 0.
    if (space != std::string::npos) port_ = std::atoi(firstLine_.c_str() + space + 1);
}

ChildPeer::~ChildPeer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

}  // namespace lstktest
