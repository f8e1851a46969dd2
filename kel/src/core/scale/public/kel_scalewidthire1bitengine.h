#pragma once

#include <cstdint>

#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Widens packed 1-bit rows in place inside the output row, one table entry of factor bytes
// per input byte.
class KEL_ScaleWidthIRE1BitEngine : public KEL_ProcessEngine {
public:
    explicit KEL_ScaleWidthIRE1BitEngine(KEL_Manager& manager) : KEL_ProcessEngine(manager) {}
    ~KEL_ScaleWidthIRE1BitEngine() override = default;

    bool terminate() override;
    bool execute() override;
    bool skip() override;

    using KEL_ProcessEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          unsigned long factor);
    bool check_src_condition(const KEL_Header* header) const;

private:
    void fill_expand_table();

    std::uint64_t factor = 0;
    std::uint64_t src_width = 0;
    std::uint64_t src_line_bytes = 0;
    // Entry v (factor bytes at v x factor): the bits of v, each repeated factor times.
    unsigned char* expand_table = nullptr;
};

}  // namespace kel
