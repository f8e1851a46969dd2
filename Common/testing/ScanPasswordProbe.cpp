// Drives the scan password calls for the keychain tests:
//   scan-password-probe store SERVICE     (the password on stdin; empty deletes)
//   scan-password-probe get SERVICE LEN   (prints what a LEN-byte buffer receives)
// Prints the status on stderr, exits 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/MRVSecureWipe.h"
#include "Common/comKorvalenNdLoomfieldScannerMRVScan_DS_Password.h"

namespace {

using Password = comKorvalenNdLoomfieldScannerMRVScan_DS_Password;

int store(const char* service) {
    std::string password((std::istreambuf_iterator<char>(std::cin)),
                         std::istreambuf_iterator<char>());
    const std::int32_t status = Password::StorePassword_withServiceName_withAccountName(
        password.c_str(), service, kMRVScanPasswordAccount);
    mfp::secureWipe(password.data(), password.capacity());
    std::fprintf(stderr, "status %d\n", status);
    return status == 0 ? 0 : 1;
}

int get(const char* service, const char* lengthText) {
    char* end = nullptr;
    const unsigned long length = std::strtoul(lengthText, &end, 10);
    if (end == lengthText || *end != '\0' || length > 4096) return 2;
    std::vector<char> buffer(length + 1, '\0');
    const std::int32_t status = Password::GetPassword_withBufferLen_withServiceName_withAccountName(
        buffer.data(), static_cast<std::uint32_t>(length), service, kMRVScanPasswordAccount);
    if (status == 0) std::fwrite(buffer.data(), 1, std::strlen(buffer.data()), stdout);
    mfp::secureWipe(buffer);
    std::fprintf(stderr, "status %d\n", status);
    return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "store") == 0) return store(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "get") == 0) return get(argv[2], argv[3]);
    std::fprintf(stderr, "usage: scan-password-probe store SERVICE | get SERVICE LEN\n");
    return 2;
}
