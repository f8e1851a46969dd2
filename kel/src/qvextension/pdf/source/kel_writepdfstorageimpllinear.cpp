/*
 * Writes linearized PDF files through the library's L_PDF calls, one storage at a time in the
 * whole process. create() waits for the turn before it builds anything, and the object keeps the
 * turn until its destructor runs. start_file() opens the task and announces the page total;
 * start_page() translates the header and attributes into the library's page record. The short
 * functions at the end are the library calls that the shared core makes while it moves data and
 * ends pages and files.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimpllinear.h"

#include "kel/src/framework/base/public/kel_encodetype.h"
#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/base/public/kel_utility.h"
#include "kel/src/qvextension/pdf/public/kel_writepdfoption.h"

namespace kel {

namespace {

constexpr const char* kStartFile = "KEL_WritePDFStorageImplLinear::start_file()";
constexpr const char* kStartPage = "KEL_WritePDFStorageImplLinear::start_page()";
constexpr std::uint64_t kDimensionLimit = 65536;
constexpr std::uint32_t kResolutionLimit = 0x8000;

// Filler for pointer arguments of the library whose contents this code does not read.
int g_scratch[4];

}  // namespace

// Zero when the turn is free, one when it is taken. It is read and written only under mutex_, and
// sync_ wakes a waiter when it falls back to zero.
int KEL_WritePDFStorageImplLinear::flag_ = 0;
KEL_Mutex KEL_WritePDFStorageImplLinear::mutex_;
KEL_Synchronizer KEL_WritePDFStorageImplLinear::sync_;

// Checks the flag again after every wake, since another thread may have taken the turn in between.
// A thread that still holds a linearized storage must not create a second one: it would wait for
// itself.
void KEL_WritePDFStorageImplLinear::take_turn() {
    mutex_.lock();
    while (flag_ != 0) sync_.wait(mutex_);
    flag_ = 1;
    mutex_.unlock();
}

void KEL_WritePDFStorageImplLinear::give_turn() {
    mutex_.lock();
    flag_ = 0;
    sync_.notify();
    mutex_.unlock();
}

// The turn ends with the object, not with its file, so the next creation waits until this storage
// is destroyed.
KEL_WritePDFStorageImplLinear::~KEL_WritePDFStorageImplLinear() {
    if (holds_turn_) give_turn();
}

KEL_WritePDFStorageImplLinear* KEL_WritePDFStorageImplLinear::create(KEL_Manager& manager,
                                                                     KEL_OutputStorage* output,
                                                                     const Option& option,
                                                                     bool owns) {
    take_turn();
    auto* storage = kel_construct<KEL_WritePDFStorageImplLinear>(manager);
    if (storage == nullptr) {
        // No object exists whose destructor could give the turn back, so it is done by hand.
        give_turn();
        return nullptr;
    }
    // Set before initiate(), so that destroy() on the failure path below gives the turn back, and
    // does so once.
    storage->holds_turn_ = true;
    if (!storage->initiate(output, option, owns)) {
        storage->destroy();
        return nullptr;
    }
    storage->created(true);
    return storage;
}

// A failure at any step just returns: create() then destroys the storage, and that ends the task
// and removes the folder as far as they exist.
bool KEL_WritePDFStorageImplLinear::start_file() {
    const L_PDF_TaskParam task{&handle_place_, 0, &allocator_};
    if (failed(FmtLib_L_PDF_TaskInit(mode_, &task))) return fail(KEL_ERROR, kStartFile);
    // Copied only after the library succeeded, so a null task_ reliably means there is nothing to
    // cancel or end.
    task_ = handle_place_;
    // The folder must exist before the second init call, which passes its path to the library.
    if (!make_task_folder(kStartFile)) return false;
    if (failed(FmtLib_L_PDF_TaskInit2(mode_, task_, task_folder().c_str()))) {
        return fail(KEL_ERROR, kStartFile);
    }
    state_ = task_ready;
    // Zeroed first, because fill_file_param() takes a field that is already set for a duplicate
    // attribute.
    file_ = FileParam{};
    if (!fill_file_param(file_.pdf, kStartFile)) return false;
    if (option().total_page_num() == 0) return fail(KEL_ERROR_INVALID_PARAM, kStartFile);
    file_.linearized = 1;
    file_.page_num = option().total_page_num();
    if (failed(FmtLib_L_PDF_FileInit(mode_, task_, &file_))) return fail(KEL_ERROR, kStartFile);
    page_counter_ = 0;
    state_ = file_started;
    return true;
}

bool KEL_WritePDFStorageImplLinear::start_page(const KEL_Header* header,
                                               const KEL_PDFAttributes* attributes,
                                               int& block_size) {
    if (header == nullptr || attributes == nullptr) {
        return fail(KEL_ERROR_INVALID_PARAM, kStartPage);
    }
    // The previous page must be closed before its record and layer count are overwritten below.
    close_previous_page();
    // The layer count set for the next page applies to one page only and falls back to 1
    // afterwards. The record points at the member page_layers_, so the value stays in place after
    // this function returns.
    page_layers_ = next_page_layers_;
    next_page_layers_ = 1;
    page_ = L_PDF_PageParam{};
    page_.image_num = &page_layers_;
    // The first page gets number 1, as start_file() sets the counter to 0.
    page_.page_no = ++page_counter_;
    page_.rotate = static_cast<std::int32_t>(attributes->rotate_angle());
    page_.page_xdim = attributes->page_xdim();
    page_.page_ydim = attributes->page_ydim();
    page_.x_offset = attributes->x_offset();
    page_.y_offset = attributes->y_offset();
    // Tested on the wide values before they are narrowed; 65535 passes and 65536 is refused.
    if (header->width >= kDimensionLimit || header->height >= kDimensionLimit) {
        return fail(KEL_ERROR_NOT_SUPPORTED, kStartPage);
    }
    page_.width = static_cast<std::uint32_t>(header->width);
    page_.height = static_cast<std::uint32_t>(header->height);
    // Eight bits with three channels gives 2, eight bits with one channel gives 1, and one bit
    // gives 0. Eight bits with four channels is refused, though the plain writer takes it.
    if (header->bits == 8 && (header->channels == 3 || header->channels == 1)) {
        page_.colorSpace = header->channels == 3 ? 2 : 1;
    } else if (header->bits == 1) {
        page_.colorSpace = 0;
    } else {
        return fail(KEL_ERROR_NOT_SUPPORTED, kStartPage);
    }
    const KEL_EncodeType* code = header->encode_type();
    // An encoding without an entry yields -1 and is refused below. Flate is one of these, while
    // raw is accepted here and not by the plain writer.
    page_.compression = code == KEL_EncodeType::raw()       ? 0
                        : code == KEL_EncodeType::mh()      ? 3
                        : code == KEL_EncodeType::mmr()     ? 4
                        : code == KEL_EncodeType::jpeg()    ? 7
                        : code == KEL_EncodeType::qv_mrcs() ? 100
                                                            : -1;
    if (page_.compression < 0) return fail(KEL_ERROR_NOT_SUPPORTED, kStartPage);
    // 32767 is the highest resolution accepted in either direction.
    if (attributes->x_resolution() >= kResolutionLimit ||
        attributes->y_resolution() >= kResolutionLimit) {
        return fail(KEL_ERROR_NOT_SUPPORTED, kStartPage);
    }
    page_.xres = attributes->x_resolution();
    page_.yres = attributes->y_resolution();
    // Filled by the library with the input size it wants, which becomes the caller's block size.
    std::uint32_t input = 0;
    if (failed(FmtLib_L_PDF_PageInit(mode_, task_, &page_, &input, &g_scratch[0], &g_scratch[1]))) {
        return fail(KEL_ERROR_INVALID_PARAM, kStartPage);
    }
    return page_started_with(input, block_size);
}

int KEL_WritePDFStorageImplLinear::put_data(void* block, int length) {
    return FmtLib_L_PDF_PutOriginalData(mode_, task_, static_cast<const std::uint8_t*>(block),
                                        length, &g_scratch[0], &g_scratch[1]);
}

int KEL_WritePDFStorageImplLinear::convert_data(void** output, int* length) {
    // Locals bridge the types: the library fills a const pointer and an unsigned length, the core
    // expects a plain pointer and an int. If the library fills neither, the caller gets null and
    // 0.
    const std::uint8_t* data = nullptr;
    std::uint32_t n = 0;
    const int r = FmtLib_L_PDF_ConvertData(mode_, task_, nullptr, &data, &n);
    *output = const_cast<std::uint8_t*>(data);
    *length = static_cast<int>(n);
    return r;
}

// Fills the pending block and length, which the core's loop then writes to the output storage.
int KEL_WritePDFStorageImplLinear::library_get_process_data(const std::uint8_t** output,
                                                            std::uint32_t* length) {
    return FmtLib_L_PDF_GetProcessData(mode_, task_, nullptr, output, length);
}

int KEL_WritePDFStorageImplLinear::library_buffer_end(void* output, void* length) {
    return FmtLib_L_PDF_BufferEnd(mode_, task_, output, length);
}

int KEL_WritePDFStorageImplLinear::library_page_end() {
    std::int32_t record[4] = {-1, 0, 0, 0};
    return FmtLib_L_PDF_PageEnd(mode_, task_, &g_scratch[0], &g_scratch[1], record);
}

int KEL_WritePDFStorageImplLinear::library_file_end(const std::uint8_t** output,
                                                    std::uint32_t* length) {
    return FmtLib_L_PDF_FileEnd(mode_, task_, output, length);
}

// Without a task this counts as success, so cancelling after a failed first init adds no second
// error.
int KEL_WritePDFStorageImplLinear::library_cancel() {
    return task_ != nullptr ? FmtLib_L_PDF_Cancel(mode_, task_) : 0;
}

int KEL_WritePDFStorageImplLinear::library_task_end() {
    if (task_ == nullptr) return 0;
    const int r = FmtLib_L_PDF_TaskEnd(mode_, task_);
    // Forgotten even when the library reports a failure, so that no later call can end the same
    // task twice.
    task_ = nullptr;
    return r;
}

}  // namespace kel
