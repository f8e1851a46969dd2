// Frame erasing: a white frame round the page, and the same with a white band across its middle
// (the page cut in two halves, each framed, joined again).
#include <cstdio>

#include "FWKImageProcess/MRVLIPEngineAction.h"
#include "kel/src/core/align/public/kel_aligny.h"
#include "kel/src/core/crop/public/kel_crop.h"
#include "kel/src/core/paintframe/public/kel_paintframe.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/engine/public/kel_engine.h"

namespace {

// One value per possible sample; the paint takes as many as the image has.
constexpr unsigned int kWhite = 255;
constexpr std::size_t kWhiteSamples = 4;

void report(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

struct Frame {
    unsigned long top, bottom, left, right;
};

// Null when the colour or the paint step cannot be had.
kel::KEL_Engine* paintWhite(kel::KEL_Manager& manager, kel::KEL_Engine* engine, Frame f) {
    kel::KEL_Vector<unsigned int> white(manager);
    if (engine == nullptr || !white.assign(kWhiteSamples, kWhite)) return nullptr;
    return kel::KEL_PaintFrame(manager).engine(engine, f.top, f.bottom, f.left, f.right, white);
}

// Rows [y, y + height) of the page, framed.
kel::KEL_Engine* framedRows(kel::KEL_Manager& manager, kel::KEL_Engine* reader, std::uint64_t width,
                            std::uint64_t y, std::uint64_t height, Frame f) {
    kel::KEL_Engine* rows = kel::KEL_Crop(manager).engine(reader, 0, y, width, height);
    return rows != nullptr ? paintWhite(manager, rows, f) : nullptr;
}

}  // namespace

kel::KEL_Engine* MRVLIPEngineEraseFrame::registerEngine_Manager(kel::KEL_Engine* engine,
                                                                kel::KEL_Manager* manager) {
    if (engine == nullptr || manager == nullptr) return nullptr;
    kel::KEL_Engine* last =
        paintWhite(*manager, engine, {marginV(), marginV(), marginH(), marginH()});
    return last != nullptr ? dump(last, *manager, "_ip_eraseFr.tiff") : nullptr;
}

kel::KEL_Engine* MRVLIPEngineEraseFrameAndLines::registerEngine_Manager(kel::KEL_Engine* engine,
                                                                        kel::KEL_Manager* manager) {
    if (engine == nullptr || manager == nullptr) return nullptr;
    const kel::KEL_Header* header = engine->header();
    if (header == nullptr) {
        report("::Error: NULL header ");
        return nullptr;
    }
    const std::uint64_t width = header->width;
    const std::uint64_t height = header->height;
    kel::KEL_Vector<kel::KEL_Engine*> halves = engine->branch(2);
    kel::KEL_Engine* upper = halves.size() == 2
                                 ? framedRows(*manager, halves[0], width, 0, height / 2,
                                              {marginV(), innerMargin() / 2, marginH(), marginH()})
                                 : nullptr;
    if (upper == nullptr) {
        report("::Error: NULL engine0 ");
        return nullptr;
    }
    kel::KEL_Engine* lower =
        framedRows(*manager, halves[1], width, height / 2, height - height / 2,
                   {innerMargin() - innerMargin() / 2, marginV(), marginH(), marginH()});
    if (lower == nullptr) {
        report("::Error: NULL engine1 ");
        return nullptr;
    }
    halves[0] = upper;
    halves[1] = lower;
    kel::KEL_Engine* joined = kel::KEL_AlignY(*manager).engine(halves);
    return joined != nullptr ? dump(joined, *manager, "_ip_eraseFrLi.tiff") : nullptr;
}
