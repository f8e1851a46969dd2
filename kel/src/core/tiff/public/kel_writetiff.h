#pragma once

#include "kel/src/core/tiff/public/kel_writetiffoption.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"

namespace kel {

class KEL_Engine;
class KEL_OutputStorage;
class KEL_WriteTIFFStorage;

// Writes a chain as one TIFF page: the option's encode operation in front (bilevel coders get
// white-is-zero data), then the coded-strip writer. Each call with one page storage adds a page.
class KEL_WriteTIFF : public KEL_EngineCreator {
public:
    explicit KEL_WriteTIFF(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteTIFF() override = default;
    static KEL_WriteTIFF* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteTIFF>(manager);
    }

    // Without an option: 300 by 300 dpi, uncompressed, little endian.
    virtual KEL_Engine* engine(KEL_Engine* previous, KEL_OutputStorage* storage);
    virtual KEL_Engine* engine(KEL_Engine* previous, KEL_OutputStorage* storage,
                               const KEL_WriteTIFFOption& option);
    virtual KEL_Engine* engine(KEL_Engine* previous, KEL_WriteTIFFStorage* tiff_storage);
    virtual KEL_Engine* engine(KEL_Engine* previous, KEL_WriteTIFFStorage* tiff_storage,
                               const KEL_WriteTIFFOption& option);

    bool check_src_condition(const KEL_Header& header, const KEL_WriteTIFFOption& option) const;
    KEL_Engine* create_engine(KEL_Engine& previous, KEL_WriteTIFFStorage& tiff_storage,
                              KEL_WriteTIFFOption& option);

private:
    static void reset_page_attributes(KEL_WriteTIFFOption& option);
    KEL_Engine* white_is_zero(KEL_Engine& previous);
};

}  // namespace kel
