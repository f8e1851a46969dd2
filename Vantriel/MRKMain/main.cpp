/*
 * Sets the allocation policy before other work, then runs MRKMain with a socket host side that
 * outlives the run.
 */
#include "Vantriel/MRKMain/MRKMain.h"
#include "Vantriel/MRKMain/MRKPageBufferMemory.h"
#include "platform/icahost/ICASocketHost.h"

int main(int argc, char** argv) {
    MRKMapPageSizedBlocks();
    platform::icahost::SocketHostSide host;
    platform::icahost::setHostSide(&host);
    const int result = MRKMain(argc, argv);
    platform::icahost::setHostSide(nullptr);
    return result;
}
