#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scaleheightengine.h"
#include "kel/src/framework/utility/public/kel_fixedreal.h"

namespace kel {

class KEL_RingBufferOutlineCopy;

// Base of the pixel-coverage height engines over sample type T and arithmetic R: the source
// checks, the one-row window and the walk to an output row's top row. Output row k covers
// source rows k x ratio to (k + 1) x ratio, the top edges aligned.
template <class T, class R>
class KEL_ScaleHeightPPEngine : public KEL_ScaleHeightEngine {
public:
    explicit KEL_ScaleHeightPPEngine(KEL_Manager& manager) : KEL_ScaleHeightEngine(manager) {}
    ~KEL_ScaleHeightPPEngine() override = default;

    // Destroys the window, then the process engine's termination.
    bool terminate() override;

    using KEL_ScaleHeightEngine::initiate;
    // The height-engine initiation, then a raw 8- or 16-bit integer source without palette;
    // sets the window and the rounding. position stays 0.
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long height) override;

protected:
    // The source rows under an output row: from top (window row) to the edge position + ratio,
    // whose row is bottom.
    struct Band {
        std::uint32_t top;
        double edge;
        std::uint32_t bottom;
    };
    // The start of every output row: the row count, the output row (null when there is none
    // or the rows ran out) and its band, with the window on row top.
    unsigned char* begin_row(Band& band);
    // One output row passed over: the rows above its top are skipped, position moves on.
    bool skip_row();
    // Makes source row top the window's current row.
    bool advance_to(std::uint32_t top);
    // Skips the source rows above row top.
    bool skip_before(std::uint32_t top);
    // Brings the next source row into the window.
    bool fill_next();
    const T* current_row() const;

    KEL_RingBufferOutlineCopy* window = nullptr;
    std::uint64_t samples_per_row = 0;
    bool is_unsigned = false;
};

extern template class KEL_ScaleHeightPPEngine<unsigned char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEngine<char, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEngine<unsigned short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEngine<short, KEL_FixedRealImpl<long, 24ul>>;
extern template class KEL_ScaleHeightPPEngine<unsigned char, double>;
extern template class KEL_ScaleHeightPPEngine<char, double>;
extern template class KEL_ScaleHeightPPEngine<unsigned short, double>;
extern template class KEL_ScaleHeightPPEngine<short, double>;

}  // namespace kel
