// The PC-fax file reader and the CSV import over any bytes: the first byte picks the reader
// (and the CSV kind). Limits are raised so that no alert is due.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "Listernak/DeviceAccess/GADFile.h"
#include "Listernak/DeviceAccess/LstkCSV.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    LSTKDATA set;
    for (std::int32_t& limit : set.limits) limit = INT32_MAX;
    if (data[0] % 4 == 3) {
        (void)Lstk::GADReadBytes(bytes, set);
    } else {
        Lstk::CSVImportBytes(bytes, static_cast<Lstk::CSVKind>(data[0] % 4), set);
    }
    return 0;
}
