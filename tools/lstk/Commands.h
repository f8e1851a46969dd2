// The commands of the lstk driver; each answers the program's exit status.
#pragma once

namespace lstk_tool {

int Usage();
int NetInquiry(const char* address);
int UsbInquiry(int argc, char** argv);      // argv[0] is "lstk", argv[1] "usb-inquiry"
int ReadCommand(int argc, char** argv);     // argv[1] "read"
int BackupCommand(int argc, char** argv);   // argv[1] "backup"
int RestoreCommand(int argc, char** argv);  // argv[1] "restore"

}  // namespace lstk_tool
