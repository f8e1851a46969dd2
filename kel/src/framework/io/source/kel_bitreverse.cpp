/*
 * Mirrors the bit order inside bytes. A 256-entry table holds the mirrored value of every byte,
 * and engine() puts a stage that applies it behind an existing engine, joining that engine's
 * source buffer to a destination buffer from the manager.
 */
#include "kel/src/framework/io/public/kel_bitreverse.h"

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/buffer/public/kel_dstbuffer.h"
#include "kel/src/framework/buffer/public/kel_srcbuffer.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/io/public/kel_bitreverseengine.h"

namespace kel {

namespace {

// Takes the bits of b from the lowest up and pushes them into r from the right, so bit 0 ends as
// bit 7: 0x03 gives 1, then 3, then six shifts make 0xC0.
constexpr unsigned char reversed(unsigned b) {
    unsigned r = 0;
    for (int i = 0; i < 8; ++i) {
        r = (r << 1) | ((b >> i) & 1u);
    }
    return static_cast<unsigned char>(r);
}

}  // namespace

// Each macro expands to consecutive entries, so the entry at index b is reversed(b).
#define KEL_R4(n) reversed(n), reversed(n + 1), reversed(n + 2), reversed(n + 3)
#define KEL_R16(n) KEL_R4(n), KEL_R4(n + 4), KEL_R4(n + 8), KEL_R4(n + 12)
#define KEL_R64(n) KEL_R16(n), KEL_R16(n + 16), KEL_R16(n + 32), KEL_R16(n + 48)
const unsigned char KEL_BitReverseTable::table_[256] = {KEL_R64(0), KEL_R64(64), KEL_R64(128),
                                                        KEL_R64(192)};
#undef KEL_R64
#undef KEL_R16
#undef KEL_R4

KEL_Engine* KEL_BitReverse::engine(KEL_Engine* previous) {
    if (previous == nullptr || previous->header() == nullptr) {
        manager().status(KEL_ERROR_INVALID_PARAM, "KEL_BitReverse::engine()", __FILE__, __LINE__);
        return nullptr;
    }
    KEL_SrcBuffer* reader = previous->src_buffer();
    if (reader == nullptr) {
        return nullptr;
    }
    KEL_DstBuffer* dst = manager().dst_buffer();
    auto* engine = build<KEL_BitReverseEngine>(
        [&](KEL_BitReverseEngine& e) { return e.initiate(previous->header(), reader, dst); });
    return add_engine(engine, reader, dst);
}

}  // namespace kel
