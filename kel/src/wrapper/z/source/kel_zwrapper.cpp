/*
 * Connects zlib to the job's manager and creates the two Flate engines. kel_flate_stream_setup()
 * stores the manager as the stream's opaque pointer, and zlib hands it back to both callbacks, so
 * the manager must outlive the stream.
 */
#include "kel/src/wrapper/z/public/kel_zwrapper.h"

#include <cstddef>
#include <limits>

#include "kel/src/core/codec/public/kel_codeccreator.h"
#include "kel/src/wrapper/z/public/kel_decodeflateengine.h"
#include "kel/src/wrapper/z/public/kel_encodeflateengine.h"
#include "kel/src/wrapper/z/source/kel_flatesetup.h"

namespace kel {

void* kel_malloc_callback(void* opaque, unsigned int items, unsigned int size) {
    // In size_t, so that a large request is refused instead of wrapping to a small block.
    const std::size_t n = static_cast<std::size_t>(items);
    // The limit is that of unsigned long, which allocate() takes: where it has 32 bits, 65536
    // items of 65536 bytes are refused, as 65536 > 65535. zlib reports the null as Z_MEM_ERROR.
    if (size != 0 && n > std::numeric_limits<unsigned long>::max() / size) {
        return nullptr;
    }
    return static_cast<KEL_Manager*>(opaque)->allocate(static_cast<unsigned long>(n * size));
}

void kel_free_callback(void* opaque, void* pointer) {
    static_cast<KEL_Manager*>(opaque)->deallocate(pointer);
}

namespace KEL_ZWrapper {

KEL_Engine* create_engine_decodeflate(KEL_Manager& manager, const KEL_Header* header,
                                      KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
    return kel_create_codec_engine<KEL_DecodeFlateEngine>(manager, header, src, dst);
}

KEL_Engine* create_engine_encodeflate(KEL_Manager& manager, const KEL_Header* header,
                                      KEL_SrcBuffer* src, KEL_DstBuffer* dst) {
    return kel_create_codec_engine<KEL_EncodeFlateEngine>(manager, header, src, dst);
}

}  // namespace KEL_ZWrapper

}  // namespace kel

namespace kel {

// Wipes the stream, so it must not be called on one that is open: zlib's state would be lost
// unfreed. avail_in becomes 0, which makes the first execute() fetch input.
void kel_flate_stream_setup(z_stream& stream, KEL_Manager& manager) {
    stream = z_stream{};
    stream.zalloc = &kel_malloc_callback;
    stream.zfree = &kel_free_callback;
    stream.opaque = &manager;
}

}  // namespace kel
