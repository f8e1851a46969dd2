// The restore over any bytes: the first byte chooses a whole backup file or a deciphered block
// file (where random bytes reach the block parser without passing the checksums first).
#include <cstddef>
#include <cstdint>
#include <span>

#include "Listernak/DeviceAccess/LstkBackupFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 20) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    LSTKDATA out;
    if (data[0] % 2 == 0) {
        (void)Lstk::RestoreBytes(bytes, out);
    } else {
        (void)Lstk::RestoreBlockFile(bytes, out);
    }
    return 0;
}
