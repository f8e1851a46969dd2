#pragma once

// Test only: CCITT engines built as the TIFF reader builds them (with strips), and a sink that
// keeps the size of every block it is given.

#include <vector>

#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_processengine.h"

namespace kel::ccitt_testing {

// Keeps each block of its input and its size.
class BlockRecorderEngine : public KEL_AnalyzeEngine {
public:
    explicit BlockRecorderEngine(KEL_Manager& manager) : KEL_AnalyzeEngine(manager) {}
    bool execute() override;

    std::vector<unsigned long>* sizes = nullptr;
    std::vector<unsigned char>* bytes = nullptr;
};

class TestCreator : public KEL_EngineCreator {
public:
    using KEL_EngineCreator::KEL_EngineCreator;

    // Engine over upstream, initiated with an option of its coding, strips and rows per strip.
    template <class Engine>
    KEL_Engine* strip_decoder(KEL_Engine* upstream, const typename Engine::OptionType& option,
                              const KEL_Vector<unsigned int>& strips, unsigned int rows_per_strip) {
        KEL_SrcBuffer* src = upstream->src_buffer();
        KEL_DstBuffer* dst = manager().dst_buffer();
        Engine* engine = build<Engine>([&](Engine& e) {
            return e.initiate(upstream->header(), src, dst, option, strips, rows_per_strip);
        });
        return add_engine(engine, src, dst);
    }

    // Runs the chain up to upstream into a recorder; false when it could not be appended.
    bool record(KEL_Engine* upstream, std::vector<unsigned long>& sizes,
                std::vector<unsigned char>& bytes);
};

}  // namespace kel::ccitt_testing
