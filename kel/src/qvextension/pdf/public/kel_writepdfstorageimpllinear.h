#pragma once

#include "kel/src/framework/utility/public/kel_mutex.h"
#include "kel/src/framework/utility/public/kel_synchronizer.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_linearized_pdf/fmtlib_linearized_pdf.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"

namespace kel {

// The linearized PDF writer over the format library's FmtLib_L_PDF task. One exists per
// process at a time: a second creation waits until the first is destroyed.
class KEL_WritePDFStorageImplLinear : public KEL_WritePDFStorageImplCore {
public:
    explicit KEL_WritePDFStorageImplLinear(KEL_Manager& manager)
        : KEL_WritePDFStorageImplCore(manager) {}
    ~KEL_WritePDFStorageImplLinear() override;

    static KEL_WritePDFStorageImplLinear* create(KEL_Manager& manager, KEL_OutputStorage* output,
                                                 const Option& option, bool owns);

    using KEL_WritePDFStorageImplCore::start_page;
    bool start_page(const KEL_Header* header, const KEL_PDFAttributes* attributes,
                    int& block_size) override;
    int put_data(void* block, int length) override;
    int convert_data(void** output, int* length) override;
    bool start_file() override;

    // The number of layers of the page about to start, read by the library when its data ends.
    void first_page_layers(std::int32_t count) { next_page_layers_ = count; }

protected:
    bool has_task() const override { return task_ != nullptr; }
    int library_get_process_data(const std::uint8_t** output, std::uint32_t* length) override;
    int library_buffer_end(void* output, void* length) override;
    int library_page_end() override;
    int library_file_end(const std::uint8_t** output, std::uint32_t* length) override;
    int library_cancel() override;
    int library_task_end() override;

private:
    static void take_turn();
    static void give_turn();

    static int flag_;
    static KEL_Mutex mutex_;
    static KEL_Synchronizer sync_;

    L_PDF_Task* handle_place_ = nullptr;
    L_PDF_Task* task_ = nullptr;
    FileParam file_{};
    L_PDF_PageParam page_{};
    std::uint32_t page_counter_ = 0;
    std::int32_t next_page_layers_ = 1;
    std::int32_t page_layers_ = 1;  // the current page's, as the library leaves it
    bool holds_turn_ = false;
};

}  // namespace kel
