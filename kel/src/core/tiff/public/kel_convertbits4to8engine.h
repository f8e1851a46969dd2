/*
 * Declares the line engine that widens 4-bit samples to 8 bits, with a table holding the two
 * output samples of every input byte.
 */
#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

class KEL_ConvertBits4To8Engine : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_ConvertBits4To8Engine(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager) {}
    ~KEL_ConvertBits4To8Engine() override = default;

    using KEL_ProcessLineToLineEngine::terminate;
    bool terminate() override;

    using KEL_ProcessLineToLineEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    // The output needs twice the room of the packed input: 4 samples are 2 bytes in and 4 bytes
    // out.
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

private:
    // The two output samples of every input byte.
    unsigned char* expansion_table_ = nullptr;
    std::uint64_t samples_ = 0;
};

}  // namespace kel
