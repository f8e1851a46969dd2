#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Block sub-sampling over sample type T (unsigned char, unsigned short, unsigned int, char,
// short, int, float, double); the sample depth must be T's bit width. Rows that are not
// kept are skipped, never read.
template <class T>
class KEL_ScaleSSEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleSSEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleSSEngine() override = default;

    bool execute() override;
    // Passes over one output row, consuming input rows through the one it would have kept.
    bool skip() override;

    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long x_step, unsigned long y_step, unsigned long x_offset,
                          unsigned long y_offset);

private:
    std::uint64_t dst_height = 0;
    std::uint64_t dst_width = 0;
    std::uint64_t x_step = 0;
    std::uint64_t y_step = 0;
    std::uint64_t x_offset = 0;
    std::uint64_t y_offset = 0;
    std::uint64_t src_row = 0;
    std::uint64_t dst_row = 0;
    std::uint64_t src_height = 0;
    std::uint16_t channels = 0;
};

extern template class KEL_ScaleSSEngine<unsigned char>;
extern template class KEL_ScaleSSEngine<unsigned short>;
extern template class KEL_ScaleSSEngine<unsigned int>;
extern template class KEL_ScaleSSEngine<char>;
extern template class KEL_ScaleSSEngine<short>;
extern template class KEL_ScaleSSEngine<int>;
extern template class KEL_ScaleSSEngine<float>;
extern template class KEL_ScaleSSEngine<double>;

}  // namespace kel
