#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Keeps the source rows and columns under the output pixels' centres; T is the sample type
// (unsigned char also carries 1-bit rows). Kept rows are read in place, the others skipped.
template <class T>
class KEL_ScaleShrinkNNEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleShrinkNNEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleShrinkNNEngine() override = default;

    bool terminate() override;
    bool execute() override;
    bool skip() override;

    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long width, unsigned long height);

private:
    bool accepts(const KEL_Header& header) const;
    void fill_column_offsets(std::uint64_t src_width);
    std::uint64_t row_index() const;
    bool skip_to(std::uint64_t idx);
    void gather_bits(const unsigned char* in, unsigned char* out) const;
    void gather_samples(const T* in, T* out) const;

    // Per output column the sample offset of its source pixel (1-bit rows: the bit index).
    std::uint64_t* column_offsets = nullptr;
    std::uint16_t bits_per_sample = 0;
    std::uint64_t dst_height = 0;
    std::uint64_t dst_width = 0;
    std::uint64_t channels = 0;
    std::uint64_t dst_row_bytes = 0;
    double position = 0;
    double ratio = 0;
    std::uint64_t advance_count = 0;
    std::uint64_t row_count = 0;
    std::uint64_t src_height = 0;
    std::uint64_t src_row_bytes = 0;
};

extern template class KEL_ScaleShrinkNNEngine<unsigned char>;
extern template class KEL_ScaleShrinkNNEngine<unsigned short>;
extern template class KEL_ScaleShrinkNNEngine<char>;
extern template class KEL_ScaleShrinkNNEngine<short>;

}  // namespace kel
