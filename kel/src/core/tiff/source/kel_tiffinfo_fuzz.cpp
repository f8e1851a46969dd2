// Page information over arbitrary bytes: a page chosen by the input, then page 0 with its
// page count and the position and size of every strip, as the reader would ask for them.
#include <cstddef>
#include <cstdint>

#include "kel/src/core/tiff/public/kel_tiffinfo.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

void touch_strips(const kel::KEL_TIFFInfo& info, kel::KEL_InputStorage* storage) {
    // The two arrays come from separate tags and may differ in length, so the shorter one bounds
    // the loop and both indexes stay in range.
    const std::size_t strips = info.strip_offsets.size() < info.strip_byte_counts.size()
                                   ? info.strip_offsets.size()
                                   : info.strip_byte_counts.size();
    for (std::size_t i = 0; i < strips; ++i) {
        long long position = 0;
        long size = 0;
        kel::KEL_TIFFStripUtility::set_strip_pos_and_size(
            position, size, info, info.strip_offsets[i], info.strip_byte_counts[i], storage);
        // A negative size stops the process here, so the fuzzer reports the input as a crash.
        if (size < 0) __builtin_trap();
    }
    kel::KEL_Header header(info.manager());
    // Index 1 gets a reduced width and height on subsampled pages, while index 0 keeps the strip's
    // own. The result is ignored because a refusal is a valid outcome.
    kel::KEL_TIFFStripUtility::set_strip_header(header, info, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Job job;
    kel::KEL_ByteArrayInputStorage* storage =
        kel::KEL_ByteArrayInputStorage::create(job, data, static_cast<long long>(size));
    if (storage == nullptr) return 0;
    kel::KEL_TIFFInfo* info = kel::KEL_TIFFInfo::create(job);
    if (info != nullptr) {
        // The length picks page 0, 1 or 2: 100 bytes ask for page 1. A refused page is skipped.
        if (info->load(storage, static_cast<unsigned int>(size % 3))) touch_strips(*info, storage);
        // The load below reads from the current position, which the first load may have moved.
        storage->move_from_begin(0);
        if (info->load(storage)) {
            info->total_pages();
            touch_strips(*info, storage);
        }
        // The objects go in reverse order of creation, both before the job that manages them.
        info->destroy();
    }
    storage->destroy();
    return 0;
}
