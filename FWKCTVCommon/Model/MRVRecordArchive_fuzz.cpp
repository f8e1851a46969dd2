// Feeds arbitrary bytes to the record decoder, as another program could through the pasteboard.
#include <cstddef>
#include <cstdint>

#include "FWKCTVCommon/Model/MRVRecordArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)mrvUnarchiveRecords({data, size});
    return 0;
}
