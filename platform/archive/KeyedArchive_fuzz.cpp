// Feeds arbitrary bytes to the unarchiver, as another program could through the pasteboard.
#include <cstddef>
#include <cstdint>

#include "platform/archive/KeyedArchive.h"
#include "platform/archive/testing/ArchiveTestRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        platform::archive::testing::ArchiveTestRecord::registerClass();
        return true;
    }();
    (void)registered;
    (void)platform::archive::KeyedUnarchiver::unarchiveObjectWithData({data, size});
    return 0;
}
