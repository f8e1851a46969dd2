// private-scheduler: the tests' private print scheduler for scripts that are not test binaries.
//
//   private-scheduler QUEUE PPD [QUEUE PPD ...]
//
// Starts the scheduler, adds each queue (printing to file:///dev/null through the option-dump
// filter), prints "server 127.0.0.1:PORT" and "folder F" (jobs' options in F/out) and runs
// until its standard input ends, then stops the scheduler. Status 1 when it cannot start.
#include <cstdio>
#include <string>

#include "platform/print/testing/PrivateScheduler.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: private-scheduler QUEUE PPD [QUEUE PPD ...]\n");
        return 2;
    }
    std::string why;
    auto* scheduler = platform::print::testing::PrivateScheduler::shared(&why);
    if (scheduler == nullptr) {
        std::fprintf(stderr, "private-scheduler: %s\n", why.c_str());
        return 1;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!scheduler->addQueue(argv[i], "file:///dev/null", argv[i + 1], &why)) {
            std::fprintf(stderr, "private-scheduler: queue %s: %s\n", argv[i], why.c_str());
            return 1;
        }
    }
    std::printf("server %s\nfolder %s\n", scheduler->server().c_str(), scheduler->folder().c_str());
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
