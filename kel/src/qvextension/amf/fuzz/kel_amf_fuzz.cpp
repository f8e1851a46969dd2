// The stream reader over arbitrary bytes: the page is built, then every layer's data is pulled
// through its window, so that both the records and the lazy data reads are exercised.

#include <cstddef>
#include <cstdint>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bytearrayinputstorage.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/amf/public/kel_amftomltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltimage.h"
#include "kel/src/qvextension/mltimage/public/kel_mltmaskedcolor.h"
#include "kel/src/qvextension/mltimage/public/kel_mltunmaskedimage.h"

namespace {

using namespace kel;

// A stream may declare layers of any size, and the decoders then ask for memory in
// proportion: a block beyond this is refused as a full machine would refuse it.
class CappedMemory : public KEL_MallocMemoryManager {
public:
    static constexpr unsigned long kCap = 64ul << 20;
    void* allocate(unsigned long size) override {
        return size > kCap ? nullptr : KEL_MallocMemoryManager::allocate(size);
    }
    void* callocate(unsigned long size) override {
        return size > kCap ? nullptr : KEL_MallocMemoryManager::callocate(size);
    }
};

using Job = KEL_ManagerImpl<CappedMemory, KEL_FirstErrorHandler, KEL_BlockWorkflow>;

// A layer may declare billions of rows. The data read is what the fuzzer exercises, so the
// pull stops after this many bytes of a layer, or this many rows: past its coded data every
// row of a narrow layer is the decoder's error recovery again, at microseconds a row. An input
// of the fuzzer's few kilobytes codes a few bits a row over that many rows.
constexpr unsigned long kDrainLimit = 4ul << 20;
constexpr unsigned long kRowLimit = 4096;

void drain(KEL_Engine* engine) {
    KEL_SrcBuffer* reader = engine == nullptr ? nullptr : engine->src_buffer();
    if (reader == nullptr) {
        return;
    }
    // Rows of up to kDrainLimit / kRowLimit bytes are counted; wider ones (and widths whose
    // row does not fit 64 bits) meet the byte limit first.
    const KEL_Header* header = engine->header();
    std::uint64_t row_bits = 0;
    if (header == nullptr ||
        __builtin_mul_overflow(header->width, std::uint64_t{header->bits} * header->channels,
                               &row_bits)) {
        row_bits = 0;
    }
    const std::uint64_t row_bytes = (row_bits + 7) / 8;
    const unsigned long limit = row_bytes != 0 && row_bytes < kDrainLimit / kRowLimit
                                    ? static_cast<unsigned long>(row_bytes) * kRowLimit
                                    : kDrainLimit;
    unsigned char block[1024];
    reader->block_bytes(sizeof block);
    unsigned long n = 0;
    unsigned long drained = 0;
    while (drained < limit && reader->get(block, &n) && reader->release()) {
        drained += n;
    }
    reader->destroy();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Job job;
    KEL_InputStorage* in = KEL_ByteArrayInputStorage::create(job, data, size);
    KEL_MLTImage* page = in == nullptr ? nullptr : KEL_AMFToMLTImage(job).mlt_image(in);
    if (page != nullptr) {
        for (KEL_MLTIterator at = page->begin(); at != page->end(); ++at) {
            KEL_MLTData* layer = (*at)->data();
            if (auto* image = dynamic_cast<KEL_MLTUnmaskedImage*>(layer)) {
                drain(image->image());
            } else if (auto* paint = dynamic_cast<KEL_MLTMaskedColor*>(layer)) {
                drain(paint->mask());
            }
        }
        page->destroy();
    }
    job.clear();
    kel_destroy(in);
    return 0;
}
