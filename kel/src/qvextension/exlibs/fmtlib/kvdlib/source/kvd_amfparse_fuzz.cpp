// Feeds arbitrary bytes to the KVD writer as a layered page's stream, in blocks whose size
// and the page's mode come from the first byte, then ends the page and the document.
#include <cstddef>
#include <cstdint>

#include "kel/src/framework/base/public/kel_firsterrorhandler.h"
#include "kel/src/framework/manager/public/kel_blockworkflow.h"
#include "kel/src/framework/manager/public/kel_mallocmemorymanager.h"
#include "kel/src/framework/manager/public/kel_managerimpl.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/fmtlib_kvd.h"
#include "kel/src/qvextension/exlibs/fmtlib/kvdlib/public/kvdkelallocator.h"

namespace {

using Job = kel::KEL_ManagerImpl<kel::KEL_MallocMemoryManager, kel::KEL_FirstErrorHandler,
                                 kel::KEL_BlockWorkflow>;

void drain(kvdlib::FmtLibKvd& kvd) {
    void* data = nullptr;
    long length = 0;
    for (int guard = 0; guard < 1 << 20 && kvd.getData(data, length) == 2; ++guard) {
    }
}

// One writer for the process, set up once as a host sets it up for its documents: the set-up
// allocates and clears several hundred kilobytes, many times what one input's page costs.
kvdlib::FmtLibKvd* writer() {
    static Job manager;
    static kvdlib::KVD_KELAllocator allocator(manager);
    static kvdlib::FmtLibKvd kvd(1, allocator);
    static const bool ready = kvd.initialize(4, 0xffff) == 0;
    return ready ? &kvd : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || writer() == nullptr) return 0;
    kvdlib::FmtLibKvd& kvd = *writer();
    // Whatever the last input left open is dropped, as a host's next document drops it.
    kvd.cancel();
    if (kvd.startFile(7, 0, "fuzz", 0) != 0) return 0;
    drain(kvd);
    int pageSize[2] = {0, 0}, offset[2] = {}, margin[2] = {}, dims[2] = {240, 120};
    float zoom[2] = {100.0f, 100.0f}, resolution[2] = {300.0f, 300.0f};
    const int mode = data[0] & 1;
    const long block = 1 + (data[0] >> 1);
    if (kvd.initPage(1, pageSize, 0, offset, margin, zoom, 1, dims, 1, 8, 1, 100, resolution, 0,
                     nullptr, 0, 0, mode) != 0) {
        return 0;
    }
    for (std::size_t at = 1; at < size; at += static_cast<std::size_t>(block)) {
        const long n =
            size - at < static_cast<std::size_t>(block) ? static_cast<long>(size - at) : block;
        if (kvd.putData(data + at, n) >= 0x10000000) break;
        drain(kvd);
    }
    if (kvd.endData() < 0x10000000) {
        drain(kvd);
        kvd.endPage();
        drain(kvd);
        if (kvd.endFile() == 0) drain(kvd);
    }
    return 0;
}
