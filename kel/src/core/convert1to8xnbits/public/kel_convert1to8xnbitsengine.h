#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_datatype.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// Expands each source byte into 8 samples of T by one copy from a 256-entry table, most
// significant bit first; only the bits of the row's width x channels samples are read.
template <class T>
class KEL_Convert1To8xNBitsEngine final : public KEL_ProcessLineToLineWSEngine {
public:
    explicit KEL_Convert1To8xNBitsEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineWSEngine(manager) {}
    ~KEL_Convert1To8xNBitsEngine() override = default;

    // Frees the table, then the buffers.
    bool terminate() override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;

    using KEL_ProcessLineToLineWSEngine::initiate;
    // A 1-bit u_integer source without palette; bits T's width, both values in T's range.
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst,
                          const KEL_DataType* type, unsigned short bits, int value_for_0,
                          int value_for_1);
    bool check_src_condition(const KEL_Header* header) const;

private:
    T value_for_0 = 0;
    T value_for_1 = 0;
    std::uint64_t full_bytes = 0;
    std::uint16_t rest_samples = 0;
    T* expansion_table = nullptr;
};

extern template class KEL_Convert1To8xNBitsEngine<unsigned char>;
extern template class KEL_Convert1To8xNBitsEngine<unsigned short>;
extern template class KEL_Convert1To8xNBitsEngine<char>;
extern template class KEL_Convert1To8xNBitsEngine<short>;

}  // namespace kel
