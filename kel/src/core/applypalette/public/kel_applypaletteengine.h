#pragma once

#include <cstdint>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel {

// What every palette expansion shares: its own copy of the palette, padded with zero entries
// to 2^bits of the index so that any index selects a stored entry, and the output header.
class KEL_ApplyPaletteEngine : public KEL_ProcessLineToLineEngine {
public:
    explicit KEL_ApplyPaletteEngine(KEL_Manager& manager)
        : KEL_ProcessLineToLineEngine(manager), palette(manager) {}
    ~KEL_ApplyPaletteEngine() override = default;

    using KEL_ProcessLineToLineEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool check_src_condition(const KEL_Header* header) const;

protected:
    KEL_Header::KEL_Palette palette;
    std::uint16_t palette_channels = 0;
};

// 1-bit indices, most significant bit first, into palette values of type T.
template <class T>
class KEL_ApplyPalette1BitEngine final : public KEL_ApplyPaletteEngine {
public:
    explicit KEL_ApplyPalette1BitEngine(KEL_Manager& manager) : KEL_ApplyPaletteEngine(manager) {}
    ~KEL_ApplyPalette1BitEngine() override = default;

    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    const T* palette_values = nullptr;
    std::uint64_t full_bytes = 0;
    std::uint8_t rest_samples = 0;
};

// Indices of type I (8 or 16 bits) into palette values of type O.
template <class I, class O>
class KEL_ApplyPalette8xNBitsEngine final : public KEL_ApplyPaletteEngine {
public:
    explicit KEL_ApplyPalette8xNBitsEngine(KEL_Manager& manager)
        : KEL_ApplyPaletteEngine(manager) {}
    ~KEL_ApplyPalette8xNBitsEngine() override = default;

    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src, KEL_DstBuffer* dst) override;
    bool process(const unsigned char* src_row, unsigned char* dst_row) override;
    bool check_src_condition(const KEL_Header* header) const;

private:
    const O* palette_values = nullptr;
    std::uint64_t width = 0;
};

extern template class KEL_ApplyPalette1BitEngine<unsigned char>;
extern template class KEL_ApplyPalette1BitEngine<unsigned short>;
extern template class KEL_ApplyPalette8xNBitsEngine<unsigned char, unsigned char>;
extern template class KEL_ApplyPalette8xNBitsEngine<unsigned char, unsigned short>;
extern template class KEL_ApplyPalette8xNBitsEngine<unsigned short, unsigned char>;
extern template class KEL_ApplyPalette8xNBitsEngine<unsigned short, unsigned short>;

}  // namespace kel
