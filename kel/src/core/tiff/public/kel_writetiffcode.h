#pragma once

#include "kel/src/core/tiff/public/kel_writetiffoption.h"
#include "kel/src/framework/engine/public/kel_enginecreator.h"
#include "kel/src/framework/engine/public/kel_storageengine.h"

namespace kel {

class KEL_Engine;
class KEL_OutputStorage;
class KEL_TIFFInfo;
class KEL_WriteTIFFStorage;

// The writer option of strips already in their final form; made from a page read from a file
// (from_info) its attributes are that page's and are written as they are.
class KEL_WriteTIFFCodeOption : public KEL_WriteTIFFOption {
public:
    explicit KEL_WriteTIFFCodeOption(KEL_Manager& manager);
    KEL_WriteTIFFCodeOption(KEL_Manager& manager, KEL_Encode* encode, unsigned int x_resolution,
                            unsigned int y_resolution, EndianType byte_order);
    KEL_WriteTIFFCodeOption(KEL_Manager& manager, const KEL_TIFFInfo& info);
    KEL_WriteTIFFCodeOption(const KEL_WriteTIFFCodeOption& other) = default;
    KEL_WriteTIFFCodeOption& operator=(const KEL_WriteTIFFCodeOption& other);
    // Leaves from_info as it is.
    KEL_WriteTIFFCodeOption& operator=(const KEL_WriteTIFFOption& other) {
        KEL_WriteTIFFOption::operator=(other);
        return *this;
    }
    ~KEL_WriteTIFFCodeOption() override = default;

    static KEL_WriteTIFFCodeOption* create(KEL_Manager& manager);
    static KEL_WriteTIFFCodeOption* create(KEL_Manager& manager, KEL_Encode* encode,
                                           unsigned int x_resolution, unsigned int y_resolution,
                                           EndianType byte_order);
    static KEL_WriteTIFFCodeOption* create(KEL_Manager& manager, const KEL_TIFFInfo& info);

    bool set_attributes(const KEL_Header& header) override;
    const KEL_EncodeType* encode_type() const override;

    bool from_info = false;
};

// Writes one TIFF page from one engine per strip, each delivering that strip's final bytes.
// The result is a sink that writes one strip each time it is pulled.
class KEL_WriteTIFFCode : public KEL_EngineCreator {
public:
    explicit KEL_WriteTIFFCode(KEL_Manager& manager) : KEL_EngineCreator(manager) {}
    ~KEL_WriteTIFFCode() override = default;
    static KEL_WriteTIFFCode* create(KEL_Manager& manager) {
        return kel_construct<KEL_WriteTIFFCode>(manager);
    }

    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& engines, KEL_OutputStorage* storage,
                               const KEL_WriteTIFFCodeOption& option);
    virtual KEL_Engine* engine(KEL_Engine* engine, KEL_OutputStorage* storage,
                               const KEL_WriteTIFFCodeOption& option);
    virtual KEL_Engine* engine(const KEL_Vector<KEL_Engine*>& engines,
                               KEL_WriteTIFFStorage* storage,
                               const KEL_WriteTIFFCodeOption& option);
    virtual KEL_Engine* engine(KEL_Engine* engine, KEL_WriteTIFFStorage* storage,
                               const KEL_WriteTIFFCodeOption& option);

    bool is_valid(const KEL_Vector<KEL_Engine*>& engines,
                  const KEL_WriteTIFFCodeOption& option) const;

private:
    // The strip as the file holds it: bit order reversed for FillOrder 2, 16-bit samples
    // big endian for an "MM" file. Null when a conversion could not be built.
    KEL_Engine* file_form(KEL_Engine* strip, KEL_WriteTIFFCodeOption& option,
                          KEL_TIFFImageFileHeader::EndianType file_order);
    KEL_Engine* sink(KEL_Engine* writer, KEL_WriteTIFFStorage* storage);
};

// The engine the job pulls: one 1-byte block of the writer per strip written.
class KEL_WriteTIFFCodeEngineDummy : public KEL_WriteEngine {
public:
    explicit KEL_WriteTIFFCodeEngineDummy(KEL_Manager& manager) : KEL_WriteEngine(manager) {}
    ~KEL_WriteTIFFCodeEngineDummy() override = default;

    bool execute() override;
    using KEL_WriteEngine::initiate;
    bool initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                  KEL_OutputStorage* storage) override;
};

}  // namespace kel
