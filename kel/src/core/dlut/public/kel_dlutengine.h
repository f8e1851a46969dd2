#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_ColorType;

// The table, grid and row geometry shared by the grid-table engines. Owns a copy of the
// table in the image's sample width and the lower grid coordinate of every sample value.
class KEL_DLutEngine : public KEL_ProcessLineToLineWSEngine {
public:
    static constexpr unsigned int max_channels = 16;

    explicit KEL_DLutEngine(KEL_Manager& manager) : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_DLutEngine() override = default;

    bool terminate() override;

    using KEL_ProcessLineToLineWSEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned short table_bits, unsigned short out_channels,
                          unsigned short grid_points, bool last_fastest, const unsigned char* table,
                          const KEL_ColorType* color);

    // 8 or 16 bits, u_integer, no palette, 1 to 16 channels.
    bool check_src_condition(const KEL_Header* header) const;

protected:
    std::uint32_t in_channels = 0;
    std::uint32_t out_channels = 0;
    std::uint32_t grid_points = 0;
    void* table = nullptr;
    double step = 0;
    std::uint64_t strides[max_channels + 1] = {};
    std::uint32_t max_value = 0;
    std::uint64_t* grid_index = nullptr;

private:
    bool copy_table(const unsigned char* source, unsigned short table_bits, unsigned short bits);
    void set_strides(bool last_fastest);
};

}  // namespace kel
