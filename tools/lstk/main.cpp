// lstk: a command-line driver of the interface library's device layer.
//
//   lstk net-inquiry ADDR                               (see NetInquiry.cpp)
//   lstk usb-inquiry [--real] [--stall data] [--product NAME]   (see UsbInquiry.cpp)
#include <cstdio>
#include <cstring>

#include "tools/lstk/Commands.h"

namespace lstk_tool {

int Usage() {
    std::fputs("usage: lstk net-inquiry ADDR\n"
               "       lstk usb-inquiry [--real] [--stall data] [--product NAME]\n",
               stderr);
    return 2;
}

}  // namespace lstk_tool

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "net-inquiry") == 0)
        return lstk_tool::NetInquiry(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "usb-inquiry") == 0)
        return lstk_tool::UsbInquiry(argc, argv);
    return lstk_tool::Usage();
}
