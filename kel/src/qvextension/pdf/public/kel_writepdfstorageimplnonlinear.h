/*
 * Fills in the library calls that the shared core leaves open, for files that are not linearized.
 * The file must be started before a page can be, and a page takes its data through put_data()
 * while convert_data() yields output. The core's state values give the order of these steps.
 */
#pragma once

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"

namespace kel {

// The plain PDF writer over the format library's FmtLibPdf task.
class KEL_WritePDFStorageImplNonLinear : public KEL_WritePDFStorageImplCore {
public:
    // Once this many pages are written, KEL_WritePDF::engine() returns null with a warning status,
    // and the file can still be closed normally.
    static constexpr std::uint16_t max_pages = 8191;

    explicit KEL_WritePDFStorageImplNonLinear(KEL_Manager& manager)
        : KEL_WritePDFStorageImplCore(manager) {}
    ~KEL_WritePDFStorageImplNonLinear() override = default;

    static KEL_WritePDFStorageImplNonLinear* create(KEL_Manager& manager, KEL_OutputStorage* output,
                                                    const Option& option, bool owns);

    bool terminate() override;
    using KEL_WritePDFStorageImplCore::start_page;
    // A width of 65535 is accepted and 65536 is refused as not supported. On success block_size is
    // positive.
    bool start_page(const KEL_Header* header, const KEL_PDFAttributes* attributes,
                    int& block_size) override;
    int put_data(void* block, int length) override;
    int convert_data(void** output, int* length) override;
    int buffer_end(void** output, int* length) override;
    // Refuses a creator of 256 characters; 255 still pass.
    bool start_file() override;

protected:
    // Depends on the pointer alone, not on state_.
    bool has_task() const override { return task_ != nullptr; }
    int library_get_process_data(const std::uint8_t** output, std::uint32_t* length) override;
    int library_buffer_end(void* output, void* length) override;
    int library_page_end() override;
    int library_file_end(const std::uint8_t** output, std::uint32_t* length) override;
    int library_cancel() override;
    int library_task_end() override;

private:
    // Colour model, compression and palette of the page record; false with the status.
    bool page_layout(const KEL_Header& header, const char* where);
    bool copy_palette(const KEL_Header& header, const char* where);
    void free_palette();

    FMTLIBPdfParam* handle_place_ = nullptr;
    FMTLIBPdfParam* task_ = nullptr;
    FMTLIBPdfPageParam page_{};
    std::uint8_t* palette_ = nullptr;
};

}  // namespace kel
