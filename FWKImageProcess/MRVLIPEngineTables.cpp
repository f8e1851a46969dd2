// The two table steps: exposure (on colour pages through YCbCr) and brightness and contrast.
#include <cstdio>
#include <limits>

#include "FWKImageProcess/MRVLIPEngineAction.h"
#include "kel/src/core/colorspace/public/kel_colorspace.h"
#include "kel/src/core/lut/public/kel_lut.h"
#include "kel/src/framework/base/public/kel_colortype.h"

namespace {

constexpr std::int32_t kColourPage = 1;

// The table in the library's record; a table whose length does not fit the descriptors is
// refused there (the refusal stays recorded in the run's manager) and reported here.
bool fillTable(kel::KEL_LutData& lut, std::uint16_t bits, std::uint16_t channels,
               std::uint16_t entries, const std::vector<std::uint8_t>& table) {
    lut.bits = bits;
    lut.channels = channels;
    lut.entries = entries;
    lut.data_type = kel::KEL_DataType::u_integer_id;
    const bool taken = table.size() <= std::numeric_limits<unsigned int>::max() &&
                       lut.value(table.data(), static_cast<unsigned int>(table.size()));
    if (!taken) {
        std::puts("::Error: lut_data.value");
        std::fflush(stdout);
    }
    return taken;
}

}  // namespace

kel::KEL_Engine* MRVLIPEngineExposure::registerEngine_Manager(kel::KEL_Engine* engine,
                                                              kel::KEL_Manager* manager) {
    if (engine == nullptr || manager == nullptr || exposureLutTableData().empty()) return engine;
    const bool linear =
        isLinear_withChannelNumber_withEntries(exposureLutTableData(), channelNumber(), entries());
    kel::KEL_LutData lut(*manager);
    // A refused table is still appended: the recorded refusal fails the steps after it.
    fillTable(lut, bitsPerChannel(), channelNumber(), entries(), exposureLutTableData());
    const bool colour = imageType() == kColourPage;
    kel::KEL_Engine* last = engine;
    if (colour) last = kel::KEL_ColorSpace(*manager).engine(last, kel::KEL_ColorType::ycbcr());
    if (last != nullptr && !linear) last = kel::KEL_Lut(*manager).engine(last, lut, nullptr);
    if (last != nullptr && colour) {
        last = kel::KEL_ColorSpace(*manager).engine(last, kel::KEL_ColorType::s_rgb());
    }
    return last != nullptr ? dump(last, *manager, "_ip_expo.tiff") : nullptr;
}

kel::KEL_Engine* MRVLIPEngineLUT::registerEngine_Manager(kel::KEL_Engine* engine,
                                                         kel::KEL_Manager* manager) {
    if (engine == nullptr || manager == nullptr || lutTableData().empty() ||
        isLinear_withChannelNumber_withEntries(lutTableData(), channelNumber(), entries())) {
        return engine;
    }
    kel::KEL_LutData lut(*manager);
    kel::KEL_Engine* last = engine;
    if (fillTable(lut, bitsPerChannel(), channelNumber(), entries(), lutTableData())) {
        last = kel::KEL_Lut(*manager).engine(last, lut, nullptr);
    }
    return last != nullptr ? dump(last, *manager, "_ip_lut.tiff") : nullptr;
}
