/*
 * Runs an engine chain into a sink that stores the size and the bytes of each block, so tests can
 * see how the output was divided.
 */
#include "kel/src/core/ccitt/testing/kel_ccitttesting.h"

#include "kel/src/framework/buffer/public/kel_srcbuffer.h"

namespace kel::ccitt_testing {

bool BlockRecorderEngine::execute() {
    unsigned long n = 0;
    const unsigned char* block = src()->get(&n);
    if (block == nullptr) {
        return false;
    }
    sizes->push_back(n);
    bytes->insert(bytes->end(), block, block + n);
    return src()->release();
}

bool TestCreator::record(KEL_Engine* upstream, std::vector<unsigned long>& sizes,
                         std::vector<unsigned char>& bytes) {
    KEL_SrcBuffer* src = upstream->src_buffer();
    auto* sink = build<BlockRecorderEngine>([&](BlockRecorderEngine& e) {
        e.sizes = &sizes;
        e.bytes = &bytes;
        return e.initiate(upstream->header(), src);
    });
    if (add_engine(sink, src, nullptr) == nullptr) {
        return false;
    }
    // The loop ends at the end of input and on a failure alike, so callers also check the job's
    // status.
    while (sink->execute()) {
    }
    return true;
}

}  // namespace kel::ccitt_testing
