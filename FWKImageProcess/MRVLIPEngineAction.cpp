/*
 * Supplies what the processing steps share: a default that builds nothing, a test for tables that
 * would change nothing, and a dump that returns the chain untouched when no prefix is set.
 */
#include "FWKImageProcess/MRVLIPEngineAction.h"

#include "kel/src/core/dumptofile/public/kel_dumptofile.h"

kel::KEL_Engine* MRVLIPEngineAction::registerEngine_Manager(kel::KEL_Engine*, kel::KEL_Manager*) {
    return nullptr;
}

bool MRVLIPEngineAction::isLinear_withChannelNumber_withEntries(
    const std::vector<std::uint8_t>& data, std::uint16_t channels, std::uint16_t entries) {
    // Widened before multiplying: 65535 x 65535 would overflow int. Data beyond this size is
    // ignored.
    const std::uint64_t needed = std::uint64_t{channels} * entries;
    if (data.empty() || channels == 0 || data.size() < needed) return false;
    for (std::uint64_t c = 0; c < channels; ++c) {
        for (std::uint32_t j = 0; j < entries; ++j) {
            if (data[c * entries + j] != j) return false;
        }
    }
    return true;
}

kel::KEL_Engine* MRVLIPEngineAction::dump(kel::KEL_Engine* engine, kel::KEL_Manager& manager,
                                          const char* suffix) const {
    if (dumpFilePathPrefix().empty()) return engine;
    const std::string path = dumpFilePathPrefix() + suffix;
    return kel::KEL_DumpToFile(manager).engine(engine, path.c_str(), kel::KEL_DumpToFile::tiff);
}
