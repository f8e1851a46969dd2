#include "Vantriel/MRKMain/MRKMain.h"
#include "platform/icahost/ICASocketHost.h"

int main(int argc, char** argv) {
    platform::icahost::SocketHostSide host;
    platform::icahost::setHostSide(&host);
    const int result = MRKMain(argc, argv);
    platform::icahost::setHostSide(nullptr);
    return result;
}
