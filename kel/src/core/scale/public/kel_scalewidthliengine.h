#pragma once

#include <cstdint>
#include <type_traits>

#include "kel/src/core/scale/public/kel_scalewidthengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

// A position of the double engines: the left neighbour's element offset and the right
// neighbour's weight, kept apart so that the weight keeps every bit of the position's fraction
// and the offset stays on a whole pixel whatever the channel count.
struct KEL_ScaleWidthLIPosition {
    std::uint64_t offset;
    double weight;
};

// Linear-interpolation row engine over sample type T (unsigned char, char, unsigned short,
// short) in arithmetic R (KEL_FixedRealImpl<long, 24ul> or double): each output sample blends
// the two input samples around its centre, the end pixels repeated once beyond each edge.
// Positions are worked out over that padded row and then kept over the row itself.
template <class T, class R>
class KEL_ScaleWidthLIEngine : public KEL_ScaleWidthEngine {
public:
    // Fixed point: the left neighbour's element offset above 24 bits, the right neighbour's
    // weight in the low 24.
    using Position = std::conditional_t<std::is_same_v<R, double>, KEL_ScaleWidthLIPosition, long>;

    explicit KEL_ScaleWidthLIEngine(KEL_Manager& manager) : KEL_ScaleWidthEngine(manager) {}
    ~KEL_ScaleWidthLIEngine() override = default;

    // Gives back the positions, then the process engine's termination.
    bool terminate() override;
    bool execute() override;

    using KEL_ScaleWidthEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long width) override;

private:
    bool accepts(const KEL_Header& header) const;
    void fill_positions();
    template <bool Unsigned>
    bool execute_rounded();

    // Over the input row read in place; the leading outputs whose neighbours both lie on the
    // first pixel (the edge repeated) copy it, the trailing ones on the last pixel copy that.
    Position* positions = nullptr;
    std::uint64_t lead = 0;
    std::uint64_t trail = 0;
    bool is_unsigned = false;
};

extern template class KEL_ScaleWidthLIEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthLIEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthLIEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthLIEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleWidthLIEngine<unsigned char, double>;
extern template class KEL_ScaleWidthLIEngine<char, double>;
extern template class KEL_ScaleWidthLIEngine<unsigned short, double>;
extern template class KEL_ScaleWidthLIEngine<short, double>;

}  // namespace kel
