#pragma once

#include <cstdint>

#include "kel/src/core/scale/public/kel_scaleheightengine.h"

namespace kel {

// Integer-ratio area averaging of whole rows over sample type T (unsigned char, char,
// unsigned short, short) with accumulator A (unsigned long or long): each output row is the
// mean of group_rows consecutive source rows. Unsigned means round half up; signed ones are
// shifted arithmetically for a power-of-two group and otherwise divided toward zero. The
// output row doubles as the buffer the source rows are read into.
template <class T, class A>
class KEL_ScaleHeightIAREngine : public KEL_ScaleHeightEngine {
public:
    explicit KEL_ScaleHeightIAREngine(KEL_Manager& manager) : KEL_ScaleHeightEngine(manager) {}
    ~KEL_ScaleHeightIAREngine() override = default;

    // Gives back the accumulators, then the process engine's termination.
    bool terminate() override;
    bool execute() override;
    bool skip() override;

    using KEL_ScaleHeightEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned long height) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    void average(T* out) const;
    // A group of two rows straight into row; false when a source row is missing.
    bool average_pair(T* row);

    std::uint64_t samples_per_row = 0;
    // src_height / dst_height: the rows of one output row.
    std::uint64_t group_rows = 0;
    // k when group_rows is 2^k (k from 1 to 63), else 0.
    std::uint64_t shift = 0;
    A* accumulators = nullptr;
    // Division by group_rows as a multiply and a shift where that is exact; 0 to divide.
    std::uint64_t multiplier = 0;
    unsigned multiplier_shift = 0;
};

extern template class KEL_ScaleHeightIAREngine<unsigned char, unsigned long>;
extern template class KEL_ScaleHeightIAREngine<unsigned short, unsigned long>;
extern template class KEL_ScaleHeightIAREngine<char, long>;
extern template class KEL_ScaleHeightIAREngine<short, long>;

}  // namespace kel
