// Header read, directory read and skip over arbitrary bytes, with memory capped so that a
// crafted directory that asks for too much shows as a failed allocation, not as an RSS kill.
#include <cstddef>
#include <cstdint>

#include "kel/src/core/QVTIFF/public/qvtiff_imagefiledirectory.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_bytestorage.h"
#include "kel/src/core/QVTIFF/testing/qvtiff_testallocator.h"

namespace {
constexpr std::size_t kMemoryCap = 64u << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qvtiff_testing::TestAllocator allocator(qvtiff_testing::TestAllocator::kNever, kMemoryCap);
    qvtiff_testing::ByteInputStorage storage({data, size});
    QVTIFF_ImageFileHeader header;
    header.read(storage);
    const auto order = header.byte_order() == QVTIFF_ImageFileHeader::kBigEndian
                           ? QVTIFF_ImageFileHeader::kBigEndian
                           : QVTIFF_ImageFileHeader::kLittleEndian;

    QVTIFF_ImageFileDirectory directory(15, &allocator);
    storage.seek(header.first_ifd_offset());
    directory.read(storage, order);
    // Touch every value that came through, as a reader would.
    for (unsigned long k = 0; k < directory.n_tags(); ++k) {
        const QVTIFF_Tag* tag = directory.get_tag_at(k);
        double value = 0;
        if (tag->status().succeeded()) tag->get_values(&value, 1);
    }
    storage.seek(header.first_ifd_offset());
    if (QVTIFF_ValueInputStorage* values = directory.create_value_input_storage(storage, order)) {
        directory.skip(*values, size % 4 + 1);
        values->~QVTIFF_ValueInputStorage();
        QVTIFF_Free(directory.allocator(), values);
    }
    return 0;
}
