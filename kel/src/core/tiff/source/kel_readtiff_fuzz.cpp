// The page reader over arbitrary bytes: page 0 read as rows (run-length lines for CCITT pages
// when the input's last byte is odd) and pulled to the end, at most 4,096 rows, in a job whose
// memory is capped. Pages of more than 16 samples are left out: the reader builds an engine
// per extra sample, the same code for each, and a few hundred of them made inputs slow.

#include <cstddef>
#include <cstdint>

#include "kel/src/core/tiff/public/kel_readtiff.h"
#include "kel/src/core/tiff/testing/kel_tiff_cappedmemorymanager.h"
#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"

namespace {

using Job = kel::KEL_ManagerImpl<kel::testing::CappedMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

constexpr unsigned int kRows = 4096;
constexpr unsigned int kSamples = 16;

void pull(kel::KEL_Engine* last) {
    kel::KEL_SrcBuffer* reader = last->src_buffer();
    if (reader == nullptr) return;
    unsigned long n = 0;
    for (unsigned int rows = 0; rows < kRows; ++rows) {
        if (reader->get(&n) == nullptr || !reader->release()) break;
    }
    reader->destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Job job;
    kel::KEL_ByteArrayInputStorage* storage =
        kel::KEL_ByteArrayInputStorage::create(job, data, static_cast<long long>(size));
    if (storage == nullptr) return 0;
    kel::KEL_TIFFInfo info(job);
    if (info.load(storage, 0u) && info.height <= kRows && info.samples_per_pixel <= kSamples) {
        kel::KEL_Vector<kel::KEL_Engine*> extra(job);
        kel::KEL_Engine* last =
            kel::KEL_ReadTIFF(job).engine(storage, info, extra, (data[size - 1] & 1) != 0);
        if (last != nullptr) pull(last);
    }
    job.clear();
    storage->destroy();
    return 0;
}
