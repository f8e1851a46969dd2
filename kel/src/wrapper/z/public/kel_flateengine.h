#pragma once

#include <zlib.h>

#include <cstdint>

#include "kel/src/core/codec/public/kel_codecengine.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// What the Flate engines share: the zlib stream over the job's memory and the loop that
// codes into one output block, taking input blocks as they are used up.
class KEL_FlateEngine : public KEL_ProcessEngine {
public:
    explicit KEL_FlateEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_FlateEngine() override = default;

protected:
    using Coder = int (*)(z_streamp, int);

    // Version, process engine, check_src_condition() of E, then the checks on the row
    // (zlib's counters are 32-bit); the stream gets the job's allocation functions.
    template <class E>
    bool initiate_flate(E& engine, const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                        const char* name, std::uint64_t& row);
    // Codes until the block is full or the stream ends; false (status 0x80400000 with name)
    // on a zlib error, the block then handed back empty. produced receives the bytes made.
    bool code_block(Coder code, const char* name, unsigned long& produced, bool& released);
    // Called with each new input block (null at the end of the input).
    virtual void took_input(const unsigned char* /*block*/) {}
    // Ends the stream with end (inflateEnd or deflateEnd) and terminates; true when both did.
    bool terminate_flate(int (*end)(z_streamp));

    z_stream stream_{};
    bool stream_ready_ = false;
    int flush_ = Z_SYNC_FLUSH;
    int result_ = Z_OK;
    bool holding_input_ = false;

private:
    bool check_row(const KEL_Header* header, const char* name, std::uint64_t& row);
    void next_input(bool& released);
};

}  // namespace kel

namespace kel {

template <class E>
bool KEL_FlateEngine::initiate_flate(E& engine, const KEL_Header* header, KEL_SrcBuffer* src,
                                     KEL_DstBuffer* dst, const char* name, std::uint64_t& row) {
    return kel_codec_initiate(engine, header, src, dst, name) && check_row(header, name, row);
}

}  // namespace kel
