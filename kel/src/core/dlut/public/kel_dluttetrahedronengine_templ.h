#pragma once

#include <cstdint>
#include <utility>

#include "kel/src/core/dlut/public/kel_dlutengine.h"
#include "kel/src/framework/container/public/kel_vector.h"

namespace kel {

// Simplex interpolation in the grid table: T the sample type, W the weight type. 8-bit images
// use integer weights of 14 fraction bits, 16-bit images doubles.
template <class T, class W>
class KEL_DLutTetrahedronEngine : public KEL_DLutEngine {
public:
    explicit KEL_DLutTetrahedronEngine(KEL_Manager& manager)
        : KEL_DLutEngine(manager), pairs(manager) {}
    ~KEL_DLutTetrahedronEngine() override = default;

    bool terminate() override;
    using KEL_DLutEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                  unsigned short table_bits, unsigned short out_channels,
                  unsigned short grid_points, bool last_fastest, const unsigned char* table,
                  const KEL_ColorType* color) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    // The in_channels channel indices by decreasing fraction.
    void sort(W* fractions, unsigned long* order);

    // Orders (channel, fraction) pairs by decreasing fraction.
    struct KEL_SecondGreater {
        bool operator()(const std::pair<unsigned short, W>& a,
                        const std::pair<unsigned short, W>& b) const {
            return a.second > b.second;
        }
    };

private:
    // One row with N input channels (0: any count) and D output channels (0: any count).
    template <unsigned N, unsigned D>
    void interpolate_row(const T* in, T* out);
    template <unsigned N>
    void dispatch_outputs(const T* in, T* out);
    void sort_general(const W* fractions, unsigned long* order);

    std::uint16_t shift = 0;
    W one = W();
    W rounding = W();
    W* fraction = nullptr;
    KEL_Vector<std::pair<unsigned short, W>> pairs;
};

extern template class KEL_DLutTetrahedronEngine<unsigned char, unsigned int>;
extern template class KEL_DLutTetrahedronEngine<unsigned short, double>;

}  // namespace kel
