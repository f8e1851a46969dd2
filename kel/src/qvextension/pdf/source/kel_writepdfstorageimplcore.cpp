/*
 * Holds what the linearized and the plain PDF writer share: the states of a file and its pages,
 * the loop that moves library output to the storage, and the cleanup. initiate() stores the option
 * and calls the subclass's start_file(); a subclass's start_page() closes the page before it and
 * finishes in page_started_with(). From there state_ runs through page_started, page_data_ended
 * and page_ended, and end_file() completes the file only from page_ended. A failure while ending
 * data, a page or the file cancels the library task and leaves state_ at cancelled, which
 * end_file() reports as a failure. The task folder lives from start_file() until the task has
 * ended.
 */
#include "kel/src/qvextension/pdf/public/kel_writepdfstorageimplcore.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/manager/public/kel_manager.h"
#include "kel/src/framework/utility/public/kel_time.h"

namespace kel {

namespace {

// A creator of 255 is accepted, one of 256 is refused.
constexpr unsigned kCreatorLimit = 255;

// Replaces the system time for every storage in the process while it is not null. No lock guards
// it, so set it while no other thread is starting a file.
KEL_WritePDFStorageImplCore::Clock g_clock = nullptr;

// The user pointer holds the manager as a plain void pointer, so it must have been stored from a
// KEL_Manager pointer, as the constructor does, for this cast to be valid.
KEL_Manager& manager_of(FMTLIBPdfAllocator* allocator) {
    return *static_cast<KEL_Manager*>(allocator->user);
}

}  // namespace

// These three functions route the library's memory through the job's manager, so its limits and
// failures apply to the library too.
void* pdflib_kel_malloc(FMTLIBPdfAllocator* allocator, std::size_t size) {
    return manager_of(allocator).allocate(size);
}

// Takes one size in bytes, not a count and an element size as the standard calloc does.
void* pdflib_kel_calloc(FMTLIBPdfAllocator* allocator, std::size_t size) {
    return manager_of(allocator).callocate(size);
}

void pdflib_kel_free(FMTLIBPdfAllocator* allocator, void* block) {
    manager_of(allocator).deallocate(block);
}

void KEL_WritePDFStorageImplCore::clock(Clock source) { g_clock = source; }

// The subclasses hand the library the address of allocator_, so the table is a member and not a
// local of start_file().
KEL_WritePDFStorageImplCore::KEL_WritePDFStorageImplCore(KEL_Manager& manager)
    : KEL_WritePDFStorage(manager), option_(manager), task_folder_(manager) {
    allocator_ =
        FMTLIBPdfAllocator{&pdflib_kel_malloc, &pdflib_kel_calloc, &pdflib_kel_free, &manager};
}

// The result is false in every case, so a caller can report and return in one statement. The file
// and line recorded are those of this function; only the where text tells which caller failed.
bool KEL_WritePDFStorageImplCore::fail(unsigned int code, const char* where) {
    manager().status(code, where, __FILE__, __LINE__);
    return false;
}

bool KEL_WritePDFStorageImplCore::initiate(KEL_OutputStorage* output, const Option& option,
                                           bool owns) {
    if (!KEL_WritePDFStorage::initiate(output, owns)) return false;
    // The option must be in place before start_file(), which reads the folder, the creator and the
    // attributes from it. start_file() is called here because a virtual call in the constructor
    // would not reach the subclass.
    option_ = option;
    return start_file();
}

// The library names its work files by a fixed number inside the folder it is given, so every
// task gets a folder of its own.
bool KEL_WritePDFStorageImplCore::make_task_folder(const char* where) {
    char folder[PATH_MAX];
    // With "/tmp" the pattern is "/tmp/pdf-XXXXXX", 15 characters, and mkdtemp() replaces the six
    // X in place. snprintf() returns the length it wanted, so a result that reaches the buffer
    // size means the pattern was cut and must not be used.
    const int n = std::snprintf(folder, sizeof folder, "%s/pdf-XXXXXX", option_.temp_dir().c_str());
    if (n < 0 || n >= static_cast<int>(sizeof folder) || ::mkdtemp(folder) == nullptr ||
        !task_folder_.assign(folder)) {
        return fail(KEL_ERROR, where);
    }
    return true;
}

// Clearing the name makes a second call harmless: end_file() and terminate() both call this.
void KEL_WritePDFStorageImplCore::remove_task_folder() {
    if (task_folder_.empty()) return;
    // With an error code, remove_all() does not throw when the system refuses a removal, so a
    // leftover folder does not turn a finished file into a failure.
    std::error_code ignored;
    std::filesystem::remove_all(task_folder_.c_str(), ignored);
    task_folder_.clear();
}

// The record must arrive zeroed, because a standard field that is already set is taken for a
// duplicate. It receives pointers into option_ and into members of this object, not copies of the
// text.
bool KEL_WritePDFStorageImplCore::fill_file_param(FMTLIBPdfFileParam& file, const char* where) {
    if (option_.creator().size() > kCreatorLimit) return fail(KEL_ERROR, where);
    file.creator = option_.creator().c_str();
    custom_count_ = 0;
    for (const Option::Attribute& a : option_.attributes()) {
        const void** standard = a.has_name("%Title")      ? &file.title
                                : a.has_name("%Subject")  ? &file.subject
                                : a.has_name("%Keywords") ? &file.keywords
                                : a.has_name("%Author")   ? &file.author
                                                          : nullptr;
        if (standard != nullptr) {
            // A second %Title, for example, finds the field already filled and is refused rather
            // than replacing the first.
            if (*standard != nullptr) return fail(KEL_ERROR_INVALID_PARAM, where);
            *standard = a.value;
        } else {
            // Any other name becomes custom metadata. The attributes %Title, Dept and %Author give
            // a count of 1 and the list {&custom_[0], nullptr}.
            custom_[custom_count_] = FMTLIBPdfCustomMeta{a.name, a.value};
            custom_list_[custom_count_] = &custom_[custom_count_];
            ++custom_count_;
        }
    }
    // The list has no count beside it; the null pointer marks its end.
    custom_list_[custom_count_] = nullptr;
    file.customMeta = custom_count_ > 0 ? custom_list_ : nullptr;
    file.char_set = 11;
    get_time_info();
    if (!set_security_param()) return false;
    set_signature_param();
    file.time = &time_;
    file.sec_context = 0;
    file.sec_param = &security_;
    file.sig_param = &signature_;
    file.feature = 4;
    return true;
}

// The offset comes from the local record's own field: subtracting mktime() of the UTC record
// would count summer time twice.
bool KEL_WritePDFStorageImplCore::get_time_info() {
    ::tzset();
    long now = 0;
    if (g_clock != nullptr) {
        g_clock(&now);
    } else {
        KEL_Time::time(&now);
    }
    tm local{};
    tm utc{};
    if (KEL_Time::localtime(&now, &local) == nullptr) {
        manager().status(KEL_ERROR, "KEL_WritePDFStorageImplCore::get_time_info() - localtime",
                         __FILE__, __LINE__);
        return false;
    }
    if (KEL_Time::gmtime(&now, &utc) == nullptr) {
        manager().status(KEL_ERROR, "KEL_WritePDFStorageImplCore::get_time_info() - gmtime",
                         __FILE__, __LINE__);
        return false;
    }
    time_.time = static_cast<std::uint32_t>(now);
    // Seconds east of UTC become minutes: 19800 gives 330, and -12600 gives -210.
    time_.timezone = static_cast<std::int32_t>(local.tm_gmtoff / 60);
    return true;
}

bool KEL_WritePDFStorageImplCore::set_security_param() {
    security_.encrypt = 0;
    return true;
}

void KEL_WritePDFStorageImplCore::set_signature_param() { signature_ = FMTLIBPdfSigParam{}; }

// buffer_end() leaves a page at page_data_ended, and a caller may start the next page without
// ending this one. In other states nothing happens.
void KEL_WritePDFStorageImplCore::close_previous_page() {
    if (state_ == page_data_ended) end_page();
}

// Last step of a subclass's start_page(), taken only after the library has accepted the page. The
// input size the library named becomes the block size the caller works with.
bool KEL_WritePDFStorageImplCore::page_started_with(std::uint32_t input_size, int& block_size) {
    input_block_size_ = static_cast<int>(input_size);
    block_size = input_block_size_;
    state_ = page_started;
    ++page_serial_;
    return KEL_WritePDFStorage::start_page();
}

int KEL_WritePDFStorageImplCore::get_data() {
    // Reset first, because the plain writer's library call leaves both untouched; a zero length
    // then means there is nothing to write.
    pending_ = nullptr;
    pending_length_ = 0;
    return library_get_process_data(&pending_, &pending_length_);
}

// Follows the library's codes until one asks for neither conversion nor output, and returns that
// one. For example kConvert, then kOutputWaiting with 100 bytes, then another code makes one
// conversion, one write of 100 bytes and one get_data().
int KEL_WritePDFStorageImplCore::convert_get_data(unsigned char* output, int length, int code) {
    while (code == kConvert || code == kOutputWaiting) {
        if (code == kConvert) {
            void* block = nullptr;
            code = convert_data(&block, &length);
            output = static_cast<unsigned char*>(block);
            continue;
        }
        // A write that takes fewer bytes than offered ends the loop with kShortWrite in place of a
        // library code.
        if (length > 0 && write(output, length) != length) return kShortWrite;
        code = get_data();
        output = const_cast<unsigned char*>(pending_);
        length = static_cast<int>(pending_length_);
    }
    return code;
}

int KEL_WritePDFStorageImplCore::buffer_end(void** output, int* length) {
    if (state_ != page_started) {
        // A repeated call after the data has ended changes nothing. In other states there is no
        // page to finish, so the task is cancelled.
        if (state_ != page_data_ended) {
            library_cancel();
            state_ = cancelled;
        }
        return 0;
    }
    int r = library_buffer_end(output, length);
    // The loop starts without a block: kConvert fetches its own, and kOutputWaiting writes nothing
    // the first time and goes on to get_data().
    if (!failed(r)) r = convert_get_data(nullptr, 0, r);
    if (!failed(r)) {
        state_ = page_data_ended;
        return r;
    }
    library_cancel();
    state_ = cancelled;
    return r;
}

bool KEL_WritePDFStorageImplCore::end_page() {
    const int before = state_;
    bool ok = true;
    // A page already at page_ended skips this and is not cancelled below either, so ending it
    // twice does not reach the library twice.
    if (before == page_data_ended) {
        ok = !failed(library_page_end());
        if (ok) state_ = page_ended;
    }
    if ((before != page_data_ended && before != page_ended) || !ok) {
        library_cancel();
        state_ = cancelled;
    }
    // The base class closes its page even when the library failed; the order of the operands
    // ensures the call.
    return KEL_WritePDFStorage::end_page() && ok;
}

bool KEL_WritePDFStorageImplCore::end_file() {
    bool ok = true;
    if (state_ == page_ended) {
        const std::uint8_t* output = nullptr;
        std::uint32_t length = 0;
        int r = library_file_end(&output, &length);
        state_ = file_ending;
        if (!failed(r)) {
            // Unlike in buffer_end(), the library may hand over a first block with its code, so
            // that block enters the loop.
            r = convert_get_data(const_cast<unsigned char*>(output), static_cast<int>(length), r);
        }
        if (!failed(r)) {
            state_ = task_ready;
        } else {
            library_cancel();
            state_ = cancelled;
            ok = false;
        }
    } else if (state_ != no_task) {
        // No page ended, a page still open or an earlier failure: no complete file. A file that
        // a failure cancelled stays a failure however its task ends.
        const bool cancelled_by_failure = state_ == cancelled;
        ok = !failed(library_cancel()) && !cancelled_by_failure;
        state_ = cancelled;
    }
    // The task ends after success and after cancelling alike, and before its folder goes, since
    // the library's work files lie there.
    if (has_task() && failed(library_task_end())) ok = false;
    state_ = no_task;
    remove_task_folder();
    return ok;
}

bool KEL_WritePDFStorageImplCore::terminate() {
    bool ok = true;
    // A storage destroyed without an explicit end still finishes or cancels its file here.
    if (!closed() && !end_file()) {
        ok = fail(KEL_ERROR, "KEL_WritePDFStorageImplCore::terminate()");
    }
    if (has_task()) {
        library_task_end();
    }
    remove_task_folder();
    return KEL_WritePDFStorage::terminate() && ok;
}

}  // namespace kel
