// kvd-compress < IN > OUT: writes the -lh4- stream of IN and prints its count and checksum on
// stderr. KVD_SYMBOL_BUFFER=<bytes> refuses symbol buffers above that size, as a job short of
// memory would, to exercise the short blocks.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdwrqencodepublic.h"

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

constexpr unsigned long kFullSymbolBuffer = 49152;

// From the first try of a full symbol buffer on, refuses blocks above the limit.
class CappedAllocator : public kvdlib::KVD_KELAllocator {
public:
    CappedAllocator(kel::KEL_Manager& manager, unsigned long largest)
        : KVD_KELAllocator(manager), largest_(largest) {}
    void* alloc(unsigned long size) override {
        refusing_ = refusing_ || size == kFullSymbolBuffer;
        return refusing_ && size > largest_ ? nullptr : KVD_KELAllocator::alloc(size);
    }

private:
    unsigned long largest_;
    bool refusing_ = false;
};

struct Sink {
    long deliveries = 0;
};

long writeOut(void* context, const void* data, unsigned long size) {
    ++static_cast<Sink*>(context)->deliveries;
    return static_cast<long>(std::fwrite(data, 1, size, stdout));
}

}  // namespace

int main() {
    Job job;
    const char* cap = std::getenv("KVD_SYMBOL_BUFFER");
    CappedAllocator allocator(job, cap != nullptr ? std::strtoul(cap, nullptr, 10) : ~0UL);
    kvdlib::KvdWRQEncodePublic encoder(allocator);
    if (encoder.initialize() != 0) {
        std::fprintf(stderr, "kvd-compress: out of memory\n");
        return 1;
    }
    Sink sink;
    encoder.startEncoder(writeOut, &sink);
    std::vector<unsigned char> block(65536);
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), stdin);
        if (n == 0) {
            break;
        }
        // After a pause the rest is offered again; a 0 answer that delivered a block took
        // nothing.
        std::size_t done = 0;
        while (done < n) {
            const long before = sink.deliveries;
            const long taken = encoder.encodeBuffer(block.data() + done, n - done);
            if (taken < 0) {
                std::fprintf(stderr, "kvd-compress: encoder failed\n");
                return 1;
            }
            if (taken > 0) {
                done += static_cast<std::size_t>(taken);
            } else if (sink.deliveries == before) {
                done = n;
            }
        }
    }
    long r;
    while ((r = encoder.endEncoder()) > 0) {
    }
    if (r < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "kvd-compress: write failed\n");
        return 1;
    }
    std::fprintf(stderr, "count=%" PRId64 " checksum=0x%016" PRIx64 "\n", encoder.getCount(),
                 encoder.getCheckSum());
    encoder.terminate();
    return 0;
}
