#pragma once

#include "kel/src/core/channel/public/kel_mergechannelengine.h"

namespace kel {

// Merges 1-bit "u_integer" one-channel planes: output bit x * n + j is bit x of plane j.
class KEL_MergeChannel1bitEngine : public KEL_MergeChannelEngine {
public:
    explicit KEL_MergeChannel1bitEngine(KEL_Manager& manager)
        : KEL_MergeChannelEngine(manager), rows_(manager) {}
    ~KEL_MergeChannel1bitEngine() override = default;

    bool execute() override;
    using KEL_MergeChannelEngine::initiate;
    bool initiate(const KEL_Vector<const KEL_Header*>& headers,
                  const KEL_Vector<KEL_SrcBuffer*>& srcs, KEL_DstBuffer* dst,
                  const KEL_ColorType* color) override;

    bool check_src_condition() const;

    // Single-bit masks by bit position within a byte, first pixel in the top bit.
    static const unsigned char mask_[8];

private:
    void interleave(const unsigned char* const* rows, unsigned char* out) const;
    // Three or four planes: eight pixels of every plane a byte at a time.
    template <unsigned Planes>
    void interleave_grouped(const unsigned char* const* rows, unsigned char* out) const;
    void interleave_bits(const unsigned char* const* rows, unsigned char* out,
                         std::uint64_t from) const;

    KEL_Vector<const unsigned char*> rows_;
};

}  // namespace kel
