/*
 * Maps CIELab samples whose a* and b* are two's complement to the offset form, by putting a
 * three-channel lookup table behind the previous engine. The entry point reads the sample size
 * from that engine's header and picks the 8- or 16-bit instantiation, which fills a table, gives
 * it to a KEL_LutData and lets KEL_Lut build the engine.
 */
#include "kel/src/core/tiff/public/kel_transformtiffcielab.h"

#include <cstring>
#include <limits>

#include "kel/src/core/lut/public/kel_lut.h"
#include "kel/src/core/lut/public/kel_lutdata.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"
#include "kel/src/framework/manager/public/kel_manager.h"

namespace kel {

KEL_Engine* KEL_TransformTIFFCIELab::transform(KEL_Manager& manager, KEL_Engine* previous) {
    const KEL_Header* header = previous != nullptr ? previous->header() : nullptr;
    const unsigned bits = header != nullptr ? header->bits : 0;
    // A null engine, a missing header or another sample size falls through to null, and no status
    // is recorded here.
    if (bits == 16) {
        return KEL_TransformTIFFCIELab_T<unsigned short>::transform(manager, previous);
    }
    if (bits == 8) {
        return KEL_TransformTIFFCIELab_T<unsigned char>::transform(manager, previous);
    }
    return nullptr;
}

template <class T>
KEL_Engine* KEL_TransformTIFFCIELab_T<T>::transform(KEL_Manager& manager, KEL_Engine* previous) {
    // Widened before the addition: 65535 + 1 does not fit the 16-bit T.
    constexpr std::uint32_t entries = std::uint32_t{std::numeric_limits<T>::max()} + 1;
    constexpr std::uint32_t half = entries / 2;
    constexpr std::uint32_t size = 3 * entries * sizeof(T);
    KEL_LutData lut(manager);
    lut.bits = sizeof(T) * 8;
    lut.channels = 3;
    lut.entries = entries;
    lut.data_type = KEL_DataType::u_integer_id;
    auto* table = static_cast<T*>(manager.allocate(size));
    if (table == nullptr) {
        return nullptr;
    }
    // L* as it is; a* and b* from two's complement to the offset form.
    for (std::uint32_t i = 0; i < entries; ++i) {
        table[i] = static_cast<T>(i);
        // Adding half modulo entries flips the top bit: at 8 bits 0x80 becomes 0, 0 becomes 128
        // and 0x7F becomes 255.
        table[entries + i] = static_cast<T>((i + half) % entries);
        table[2 * entries + i] = static_cast<T>((i + half) % entries);
    }
    const bool valued = lut.value(reinterpret_cast<const unsigned char*>(table), size);
    manager.deallocate(table);
    if (!valued) {
        return nullptr;
    }
    return KEL_Lut(manager).engine(previous, lut, nullptr);
}

template class KEL_TransformTIFFCIELab_T<unsigned char>;
template class KEL_TransformTIFFCIELab_T<unsigned short>;

}  // namespace kel
