#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

struct JBF2Pdf;

namespace kel {

class KEL_DecodeJBIG2Option;
class KEL_InputStorage;

// Decodes the whole page stream at its first step, then hands out one raw 1-bit row a step.
class KEL_DecodeJBIG2Engine : public KEL_ProcessEngine {
public:
    explicit KEL_DecodeJBIG2Engine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_DecodeJBIG2Engine() override = default;

    bool terminate() override;
    bool execute() override;
    using KEL_ProcessEngine::initiate;
    // Decodes the option's global segments before it returns.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_DecodeJBIG2Option& option);

    // 1 bit, 1 channel, unsigned integers, no palette, JBIG2-coded.
    bool check_src_condition(const KEL_Header* header) const;
    // The decoder's input: the global storage while it is set, then the source buffer.
    static void jbf2_callback(JBF2Pdf* decoder, void* buffer, unsigned int length, void* engine);

private:
    bool read_globals(void* buffer, std::uint32_t length, std::int32_t* at_end);
    bool read_source(std::uint8_t* buffer, std::uint32_t length, std::int32_t* at_end);
    bool refill();
    void release_decoder();

    static constexpr std::uint32_t area_bytes = 512;

    KEL_InputStorage* global_storage_ = nullptr;
    JBF2Pdf* decoder_ = nullptr;
    std::uint8_t* area_ = nullptr;
    std::uint32_t area_position_ = 0;
    std::uint32_t area_left_ = 0;
    unsigned int input_status_ = 0;
    std::uint64_t rows_ = 0;
};

}  // namespace kel
