/*
 * Drives the library's KVD writer and copies the blocks it produces to the output storage.
 * initiate() starts the file; each page then goes through start_page(), its data,
 * start_thumbnail() with its data, and end_page(), with one PageBlock carrying the parameters from
 * image to thumbnail. state_ records how far the writer got, so that end_file() knows whether to
 * finish, cancel or just terminate it. terminate() ends the file and releases the writer, its
 * temporary files and the page block.
 */
#include "kel/src/qvextension/kvd/public/kel_writekvdstorageimpl.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <new>

#include "kel/src/framework/base/public/kel_header.h"
#include "kel/src/framework/base/public/kel_status.h"
#include "kel/src/framework/io/public/kel_objectcreator.h"

namespace kel {

namespace {

constexpr int kMaxPages = 999;
constexpr long kBlockSize = 0xffff;
// Enough for any 32-bit int: at most 11 characters and the terminating zero.
constexpr int kInstanceTextBytes = 16;
constexpr float kThumbnailDpi = 12.5f;

// Writers of one process name their temporary files by this number.
std::atomic<int> g_next_instance{1};

}  // namespace

KEL_WriteKVDStorageImpl::KEL_WriteKVDStorageImpl(KEL_Manager& manager)
    : KEL_WriteKVDStorage(manager), option_(manager), allocator_(manager), temp_folder_(manager) {}

KEL_WriteKVDStorageImpl* KEL_WriteKVDStorageImpl::create(KEL_Manager& manager,
                                                         KEL_OutputStorage* output,
                                                         const Option& option, bool owns) {
    return KEL_ObjectCreator<KEL_WriteKVDStorageImpl>::create(manager, output, option, owns);
}

bool KEL_WriteKVDStorageImpl::fail(unsigned int code, const char* where) {
    manager().status(code, where, __FILE__, __LINE__);
    return false;
}

bool KEL_WriteKVDStorageImpl::initiate(KEL_OutputStorage* output, const Option& option, bool owns) {
    if (!KEL_WriteMultiPageStorage::initiate(output, owns)) return false;
    // start_file() reads the options and moves in the output, so both the copy and the base
    // class's initiate() must come first.
    option_ = option;
    return start_file();
}

bool KEL_WriteKVDStorageImpl::make_writer() {
    auto* text = static_cast<char*>(manager().allocate(kInstanceTextBytes));
    if (text == nullptr) return false;
    // The atomic step gives each writer its own number, even when several threads create storages
    // at once.
    const int instance = g_next_instance.fetch_add(1);
    std::snprintf(text, kInstanceTextBytes, "%d", instance);
    instance_text_ = KEL_ObjectCreator<KEL_WrappedPointer<char>>::create(manager(), text);
    // Until the wrapper exists nothing else holds the text, so it has to be freed here.
    if (instance_text_ == nullptr) {
        manager().deallocate(text);
        return false;
    }
    void* memory = manager().allocate(sizeof(kvdlib::FmtLibKvd));
    if (memory == nullptr) return false;
    // Built in the manager's memory, so terminate() must call the destructor itself and then
    // deallocate; a plain delete would be wrong.
    writer_ = ::new (memory) kvdlib::FmtLibKvd(instance, allocator_);
    return true;
}

// Storage type 1 keeps the writer's files in a folder of its own inside temp_dir.
bool KEL_WriteKVDStorageImpl::make_temp_folder() {
    char folder[PATH_MAX];
    const int n = std::snprintf(folder, sizeof folder, "%s/kvd-XXXXXX", option_.temp_dir().c_str());
    // A path that did not fit is refused before mkdtemp(), which needs the complete XXXXXX ending
    // and replaces it in place with a unique name.
    if (n < 0 || n >= static_cast<int>(sizeof folder) || ::mkdtemp(folder) == nullptr) {
        return false;
    }
    return temp_folder_.assign(folder);
}

// Deletes the files by the names the writer gives them, such as data_w3.tmp and data_s3_0.tmp for
// instance 3. A file that does not exist is ignored. They must go first, because rmdir() only
// removes an empty folder. With memory storage the folder name is empty and nothing happens.
void KEL_WriteKVDStorageImpl::remove_temp_folder() {
    if (temp_folder_.empty()) return;
    static const char* const kNames[] = {"%s/data_w%s.tmp", "%s/data_i%s.tmp", "%s/data_t%s.tmp",
                                         "%s/data_s%s_0.tmp"};
    const char* instance = instance_text_ != nullptr ? instance_text_->get() : "";
    for (const char* pattern : kNames) {
        char path[PATH_MAX];
        const int n = std::snprintf(path, sizeof path, pattern, temp_folder_.c_str(), instance);
        if (n > 0 && n < static_cast<int>(sizeof path)) std::remove(path);
    }
    ::rmdir(temp_folder_.c_str());
    temp_folder_.clear();
}

bool KEL_WriteKVDStorageImpl::start_file() {
    const char* where = "KEL_WriteKVDStorageImpl::start_file()";
    // An output that cannot seek is still accepted if nothing has been written to it yet.
    if (!move_from_begin(0) && position() != 0) return fail(KEL_ERROR_INVALID_OPERATION, where);
    page_ = static_cast<PageBlock*>(manager().callocate(sizeof(PageBlock)));
    if (page_ == nullptr) return false;
    if (!make_writer()) return fail(KEL_ERROR_INVALID_OPERATION, where);
    if (writer_->initialize(kMaxPages, kBlockSize) != kvdlib::FmtLibKvd::kDone) {
        return fail(KEL_ERROR_INVALID_OPERATION, where);
    }
    // From here the writer is initialized but has no file, so if a later step fails end_file()
    // only has to terminate it.
    state_ = task_init;
    if (option_.storage_type() == Option::file &&
        (!make_temp_folder() || writer_->setDirectoryPath(temp_folder_.c_str()) != 0)) {
        return fail(KEL_ERROR_INVALID_OPERATION, where);
    }
    const auto& attributes = option_.attributes();
    if (!attributes.empty()) {
        // The library takes a plain array of its own entries, so this works only while Attribute
        // adds no data members to its base; otherwise the elements would be spaced differently.
        kvdlib::FMTLIBAttributeParam list{
            const_cast<kvdlib::FMTLIBAttributeEntry*>(
                static_cast<const kvdlib::FMTLIBAttributeEntry*>(attributes.data())),
            static_cast<std::uint32_t>(attributes.size())};
        if (writer_->setDocAttributes(&list, nullptr) != 0) {
            return fail(KEL_ERROR_INVALID_OPERATION, where);
        }
    }
    if (writer_->startFile(option_.same_size() ? 10 : 7, option_.page_reverse() ? 1 : 0,
                           option_.creator().c_str(), 0) != 0) {
        return fail(KEL_ERROR_INVALID_OPERATION, where);
    }
    state_ = file_init;
    return true;
}

// Shared by image and thumbnail. data_size is narrowed to int, which is why start_thumbnail()
// refuses anything above INT_MAX.
int KEL_WriteKVDStorageImpl::init_page() {
    PageBlock& p = *page_;
    return writer_->initPage(p.kind, p.size, p.rotate, p.offset, p.margin, p.zoom,
                             static_cast<int>(p.data_size), p.dims, p.channels, p.bits, p.colour,
                             p.compression, p.resolution, p.ocr_flag, p.ocr_file, p.ocr_code,
                             p.ocr_flag2, p.amf_mode);
}

bool KEL_WriteKVDStorageImpl::start_page(const KEL_Header* header,
                                         const KEL_WriteKVDOption* option) {
    const char* where = "KEL_WriteKVDStorageImpl::start_page()";
    if (header == nullptr || option == nullptr || !option->is_valid()) {
        return fail(KEL_ERROR_INVALID_PARAM, where);
    }
    if (writer_ == nullptr || page_ == nullptr) return fail(KEL_ERROR_INVALID_OPERATION, where);
    // The sizes are cast to int below, so larger ones are refused. Like an unsupported format,
    // this returns false without setting a status.
    if (header->width > INT_MAX || header->height > INT_MAX) return false;
    const KEL_EncodeType* code = header->encode_type();
    const bool mrc = code == KEL_EncodeType::qv_mrcs() || code == KEL_EncodeType::qv_mrct();
    PageBlock& p = *page_;
    // Clears what the previous page's thumbnail left in the block.
    p = PageBlock{};
    p.kind = 1;
    p.size[0] = static_cast<int>(option->page_xdim());
    p.size[1] = static_cast<int>(option->page_ydim());
    p.rotate = static_cast<int>(option->rotate_angle());
    p.offset[0] = option->x_offset();
    p.offset[1] = option->y_offset();
    p.margin[0] = option->x_margin();
    p.margin[1] = option->y_margin();
    p.zoom[0] = static_cast<float>(option->x_zoom());
    p.zoom[1] = static_cast<float>(option->y_zoom());
    p.resolution[0] = static_cast<float>(option->x_resolution());
    p.resolution[1] = static_cast<float>(option->y_resolution());
    p.data_size = mrc ? 1 : 0;
    p.dims[0] = static_cast<int>(header->width);
    p.dims[1] = static_cast<int>(header->height);
    p.channels = header->channels;
    p.bits = header->bits;
    // Only 8-bit data with 3 or 1 channels (JPEG or MRC) and 1-bit data with 1 channel (MH or MMR)
    // gets through. Everything else returns before init_page(), so the writer never sees a refused
    // page.
    if (header->bits == 8 && (header->channels == 3 || header->channels == 1)) {
        p.colour = header->channels == 3 ? 2 : 1;
        if (code == KEL_EncodeType::jpeg()) {
            p.compression = 7;
        } else if (mrc) {
            p.compression = 100;
        } else {
            return false;
        }
    } else if (header->bits == 1 && header->channels == 1) {
        p.colour = 0;
        if (code == KEL_EncodeType::mh()) {
            p.compression = 3;
        } else if (code == KEL_EncodeType::mmr()) {
            p.compression = 4;
        } else {
            return false;
        }
    } else {
        return false;
    }
    if (init_page() != kvdlib::FmtLibKvd::kDone) return fail(KEL_ERROR_INVALID_OPERATION, where);
    return KEL_WriteMultiPageStorage::start_page();
}

// Must follow start_page() for the same page: only the fields that differ are replaced, while
// rotation, offset, margin and zoom stay as the image set them.
bool KEL_WriteKVDStorageImpl::start_thumbnail(const KEL_Header* header) {
    const char* where = "KEL_WriteKVDStorageImpl::start_thumbnail()";
    if (header == nullptr) return fail(KEL_ERROR_INVALID_PARAM, where);
    if (writer_ == nullptr || page_ == nullptr) return fail(KEL_ERROR_INVALID_OPERATION, where);
    if (header->channels != 3 && header->channels != 1) return false;
    std::uint64_t row = 0;
    // row_bytes() fills in row before the product uses it. Rows of 18 bytes and a height of 4 give
    // 72 bytes.
    if (!header->row_bytes(row) || header->height > INT_MAX || header->width > INT_MAX ||
        row * header->height > INT_MAX) {
        return false;
    }
    PageBlock& p = *page_;
    p.kind = 2;
    p.data_size = static_cast<long long>(row * header->height);
    p.dims[0] = static_cast<int>(header->width);
    p.dims[1] = static_cast<int>(header->height);
    p.channels = header->channels;
    p.bits = header->bits;
    p.colour = header->channels == 3 ? 2 : 1;
    p.compression = 0;
    p.resolution[0] = p.resolution[1] = kThumbnailDpi;
    if (init_page() != kvdlib::FmtLibKvd::kDone) return fail(KEL_ERROR_INVALID_OPERATION, where);
    return true;
}

int KEL_WriteKVDStorageImpl::get_data(void*& data, long& length) {
    return writer_ != nullptr ? writer_->getData(data, length) : kvdlib::FmtLibKvd::kWrongState;
}

int KEL_WriteKVDStorageImpl::put_data(void* data, long length) {
    return writer_ != nullptr ? writer_->putData(data, length) : kvdlib::FmtLibKvd::kWrongState;
}

int KEL_WriteKVDStorageImpl::end_data() {
    return writer_ != nullptr ? writer_->endData() : kvdlib::FmtLibKvd::kWrongState;
}

long KEL_WriteKVDStorageImpl::get_input_buf_size() {
    return writer_ != nullptr ? writer_->getInputBufferSize() : 0;
}

// Writes a waiting block, asks for the next, and repeats until the writer returns another code,
// which becomes the result. The caller passes in the first block and its code. A short write ends
// the loop with kStoreReset.
int KEL_WriteKVDStorageImpl::convert_get_data(void* data, long length, int code) {
    while (code == kvdlib::FmtLibKvd::kOutputWaiting) {
        if (write(static_cast<const unsigned char*>(data), length) != length) {
            return kvdlib::FmtLibKvd::kStoreReset;
        }
        code = get_data(data, length);
    }
    return code;
}

int KEL_WriteKVDStorageImpl::get_write_data() {
    void* data = nullptr;
    long length = 0;
    const int code = get_data(data, length);
    return convert_get_data(data, length, code);
}

bool KEL_WriteKVDStorageImpl::end_page() {
    bool ok = writer_ != nullptr && writer_->endPage() == kvdlib::FmtLibKvd::kDone;
    // Codes below 0x10000000 count as success here, whereas write_document_end() insists on kDone.
    if (ok) ok = get_write_data() < 0x10000000;
    // Called even if the writer failed, so that the base class's page is closed in either case.
    const bool base = KEL_WriteMultiPageStorage::end_page();
    page_written_ = true;
    return base && ok;
}

// The tree, the trailer and the final version at offset 4.
bool KEL_WriteKVDStorageImpl::write_document_end() {
    if (writer_->endFile() != kvdlib::FmtLibKvd::kDone) return false;
    if (get_write_data() != kvdlib::FmtLibKvd::kDone) return false;
    // Asked for before terminate() ends the writer's work.
    const int version = writer_->getFinalFileVersion();
    if (writer_->terminate() != 0 || version < 7 || version > 12) return false;
    // Overwrites one byte near the start, so the output must be able to seek; moving back to the
    // end leaves the position after the document.
    if (!move_from_begin(4) || put(static_cast<unsigned char>(version)) < 0 || !move_from_end(0)) {
        return false;
    }
    // The size is known only now, so a document that is too long has already been written when it
    // is reported.
    return size() <= max_document_bytes;
}

bool KEL_WriteKVDStorageImpl::end_file() {
    if (state_ == task_init) {
        if (writer_->terminate() != 0) return false;
        state_ = task_end;
        return true;
    }
    if (state_ != file_init) return true;
    // Any error on the shared manager counts, including one set outside this storage; the document
    // is then cancelled, as it is when no page was written.
    const bool healthy = (manager().status().code() & KEL_ERROR) == 0;
    if (healthy && page_written_) {
        const bool ok = write_document_end();
        // Set even after a failure, so a second call returns true at once instead of ending the
        // file again.
        state_ = task_end;
        return ok;
    }
    const bool ok = writer_->cancel() == 0 && writer_->terminate() == 0;
    state_ = task_end;
    return ok;
}

bool KEL_WriteKVDStorageImpl::terminate() {
    bool ok = true;
    // Comes first because ending the file needs the writer, the temporary files and an open
    // output. A failure is remembered but does not stop the cleanup.
    if (!closed() && writer_ != nullptr && !end_file()) {
        ok = fail(KEL_ERROR_INVALID_OPERATION, "KEL_WriteKVDStorageImpl::terminate()");
    }
    if (page_ != nullptr) {
        manager().deallocate(page_);
        page_ = nullptr;
    }
    if (writer_ != nullptr) {
        writer_->~FmtLibKvd();
        manager().deallocate(writer_);
        writer_ = nullptr;
    }
    // Runs after the writer is destroyed and before instance_text_ goes, since the file names are
    // built from that text.
    remove_temp_folder();
    if (instance_text_ != nullptr) {
        instance_text_->destroy();
        instance_text_ = nullptr;
    }
    // The base call stands first so that it runs even when ok is already false.
    return KEL_WriteMultiPageStorage::terminate() && ok;
}

}  // namespace kel
