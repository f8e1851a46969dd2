// Header 1 and both iterators over any received bytes: a malformed block must be refused with
// MalformedBlock, never read past its end.
#include <cstddef>
#include <cstdint>

#include "Listernak/DeviceAccess/PABIterator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const PAB::Header1 header1(data, size);
        for (PAB::Header2Iterator blocks(header1, data, size); !blocks.IsEnd(); blocks.Next()) {
            for (PAB::InfoIterator records(blocks); !records.IsEnd(); records.Next()) {
                (void)records->GetPackedSize();
            }
        }
    } catch (const PAB::MalformedBlock&) {
    }
    return 0;
}
