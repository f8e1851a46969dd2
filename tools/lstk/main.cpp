// lstk: a command-line driver of the interface library's device layer.
//
//   lstk net-inquiry ADDR                               (see NetInquiry.cpp)
//   lstk usb-inquiry [--real] [--stall data] [--product NAME]   (see UsbInquiry.cpp)
//   lstk read | backup FILE | restore FILE                      (see DeviceBook.cpp)
#include <cstdio>
#include <cstring>

#include "tools/lstk/Commands.h"

namespace lstk_tool {

int Usage() {
    std::fputs(
        "usage: lstk net-inquiry ADDR\n"
        "       lstk usb-inquiry [--real] [--stall data] [--product NAME]\n"
        "       lstk read (--net ADDR | --usb LOC [--emulate BOOK]) [--password P]\n"
        "       lstk backup FILE --net ADDR [--password P]\n"
        "       lstk restore FILE\n",
        stderr);
    return 2;
}

}  // namespace lstk_tool

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "net-inquiry") == 0)
        return lstk_tool::NetInquiry(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "usb-inquiry") == 0)
        return lstk_tool::UsbInquiry(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "read") == 0) return lstk_tool::ReadCommand(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "backup") == 0)
        return lstk_tool::BackupCommand(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "restore") == 0)
        return lstk_tool::RestoreCommand(argc, argv);
    return lstk_tool::Usage();
}
