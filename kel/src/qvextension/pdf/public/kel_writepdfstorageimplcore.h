#pragma once

#include <cstddef>
#include <cstdint>

#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_common.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_enc.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_maker.h"
#include "kel/src/qvextension/exlibs/fmtlib/fmtlib/fmtlib_pdf/fmtlib_pdf_signer.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfstorage.h"

namespace kel {

class KEL_Header;
class KEL_PDFAttributes;

// The format library's allocations, served by the job's manager (the record's user pointer).
void* pdflib_kel_malloc(FMTLIBPdfAllocator* allocator, std::size_t size);
void* pdflib_kel_calloc(FMTLIBPdfAllocator* allocator, std::size_t size);
void pdflib_kel_free(FMTLIBPdfAllocator* allocator, void* block);

// What both PDF writers share: the option, one format-library task, the page state and the
// time, security and signature records. The plain and the linearized writer supply the calls.
class KEL_WritePDFStorageImplCore : public KEL_WritePDFStorage {
public:
    enum State : int {
        no_task = 0,
        task_ready = 1,
        file_started = 2,
        page_started = 3,
        page_data_ended = 4,
        page_ended = 5,
        file_ending = 6,
        cancelled = 7
    };
    static constexpr int kOutputWaiting = 2;
    static constexpr int kConvert = 4;
    static constexpr int kInputWanted = 1;
    static constexpr int kShortWrite = 0x10001010;
    static bool failed(int code) { return (static_cast<unsigned>(code) & 0x10000000u) != 0; }

    // Where the creation time comes from; tests set a fixed instant, null restores the clock.
    using Clock = long (*)(long*);
    static void clock(Clock source);

    explicit KEL_WritePDFStorageImplCore(KEL_Manager& manager);
    ~KEL_WritePDFStorageImplCore() override = default;

    bool terminate() override;
    bool start_page() override { return KEL_WritePDFStorage::start_page(); }
    bool end_page() override;
    using KEL_WritePDFStorage::initiate;

    virtual bool start_page(const KEL_Header* header, const KEL_PDFAttributes* attributes,
                            int& block_size) = 0;
    virtual int get_data();
    virtual int put_data(void* block, int length) = 0;
    virtual int convert_data(void** output, int* length) = 0;
    virtual int buffer_end(void** output, int* length);
    virtual bool initiate(KEL_OutputStorage* output, const Option& option, bool owns);
    virtual bool start_file() = 0;
    virtual bool end_file();
    virtual int convert_get_data(unsigned char* output, int length, int code);
    virtual bool get_time_info();
    virtual bool set_security_param();
    virtual void set_signature_param();

    int state() const { return state_; }
    // Pages started so far: a sink ends its page only while that page is still the current one.
    unsigned page_serial() const { return page_serial_; }
    // Ended pages, counting one whose data is complete and whose sink has not let go yet.
    unsigned finished_pages() const { return n_pages() + (state_ == page_data_ended ? 1u : 0u); }
    const Option& option() const { return option_; }
    // The folder of this task's work files inside the option's temporary folder.
    const KEL_BasicString<char>& task_folder() const { return task_folder_; }

protected:
    // The format library's calls behind the shared protocol.
    virtual bool has_task() const = 0;
    virtual int library_get_process_data(const std::uint8_t** output, std::uint32_t* length) = 0;
    virtual int library_buffer_end(void* output, void* length) = 0;
    virtual int library_page_end() = 0;
    virtual int library_file_end(const std::uint8_t** output, std::uint32_t* length) = 0;
    virtual int library_cancel() = 0;
    virtual int library_task_end() = 0;

    bool fail(unsigned int code, const char* where);
    bool make_task_folder(const char* where);
    // Creator, attributes, time, security and signature of the file record; false (status
    // recorded) when one is refused.
    bool fill_file_param(FMTLIBPdfFileParam& file, const char* where);
    // Before a page starts: ends the previous page when its sink is still alive.
    void close_previous_page();
    // After the library started the page: state, block size and the base's page count.
    bool page_started_with(std::uint32_t input_size, int& block_size);

    int mode_ = 0;
    int state_ = no_task;
    int input_block_size_ = 0;
    FMTLIBPdfAllocator allocator_{};

private:
    void remove_task_folder();

    Option option_;
    FMTLIBTime time_{};
    FMTLIBPdfSecParam security_{};
    FMTLIBPdfSigParam signature_{};
    KEL_BasicString<char> task_folder_;
    unsigned page_serial_ = 0;
    int custom_count_ = 0;
    FMTLIBPdfCustomMeta custom_[Option::max_attributes]{};
    const void* custom_list_[Option::max_attributes + 1]{};
    const std::uint8_t* pending_ = nullptr;
    std::uint32_t pending_length_ = 0;
};

}  // namespace kel
