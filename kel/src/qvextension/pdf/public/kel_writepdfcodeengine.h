#pragma once

#include "kel/src/framework/engine/public/kel_storageengine.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

namespace kel {

class KEL_WritePDFStorage;
class KEL_WritePDFStorageImplCore;

// The sink of a PDF page: moves the page's coded blocks into the PDF storage and the bytes the
// format library makes into the storage's output. The page starts at initiation and ends at
// termination.
class KEL_WritePDFCodeEngine : public KEL_WriteEngine {
public:
    explicit KEL_WritePDFCodeEngine(KEL_Manager& manager) : KEL_WriteEngine(manager) {}
    ~KEL_WritePDFCodeEngine() override = default;

    bool terminate() override;
    // The whole page in one call; the next call answers false.
    bool execute() override;
    using KEL_WriteEngine::initiate;
    virtual bool initiate(const KEL_Header* header, KEL_SrcBuffer* src,
                          KEL_WritePDFStorage* storage, const KEL_PDFAttributes& attributes);

    bool check_src_condition(const KEL_Header* header) const;

private:
    bool failure(unsigned int code);

    KEL_WritePDFStorageImplCore* storage_ = nullptr;
    KEL_PDFAttributes attributes_;
    void* block_ = nullptr;
    int length_ = 0;
    bool holds_block_ = false;
    bool failed_ = false;
    unsigned page_ = 0;
};

}  // namespace kel
